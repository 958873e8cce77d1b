#pragma once

#include "FeatureHistoryUI/HistoryItemActions.h"
#include "FeatureHistoryUI/HistorySearch.h"
#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/VideoStorage.h"
#include "database/ClipboardRepository.h"
#include "platform/WindowSystem.h"

#include <QObject>

#include <array>
#include <memory>
#include <optional>

namespace tolvi {

class Pasteboard;
class PasteBackCoordinator;
class ScheduledCall;
class Scheduler;

// The state and actions behind every view of the history list: the panel, the panel
// window, the tray menu, the quick-paste shortcuts and the settings' clear-history action.
//
// It follows the store live, narrows the history by a debounced full-text search and an
// optional kind filter, keeps a selection by position, and pastes, deletes or clears items.
// The list as shown, the selection and the filter are its own; the store's lists come from
// a HistorySearch, and what is done to an item goes through HistoryItemActions.
// Everything happens on the GUI thread; the store's reads run in the background and their
// newest results arrive through the event loop, so typing and copying never wait for a read.
class ClipboardListViewModel : public QObject
{
    Q_OBJECT
public:
    // How the last change of `items` came about, for views that animate or keep their
    // scroll position: a refresh of the same search and filter, or a different list.
    enum class ItemsChange { refresh, newList };

    // The filter cycle of the Left/Right commands, which is also the row of kind chips: all
    // kinds, then each kind in its chip's order (clipboardItemKindsInChipOrder).
    static constexpr std::array<std::optional<ClipboardItemKind>,
                                clipboardItemKindsInChipOrder.size() + 1>
        filterCycle = [] {
            std::array<std::optional<ClipboardItemKind>, clipboardItemKindsInChipOrder.size() + 1>
                cycle{};
            for (std::size_t i = 0; i < clipboardItemKindsInChipOrder.size(); ++i)
                cycle[i + 1] = clipboardItemKindsInChipOrder[i];
            return cycle;
        }();
    static constexpr std::chrono::milliseconds searchDebounce{150};
    // How many rows of a search result are shown before the whole result has been read:
    // more than the panel shows, so that the first screenful, the quick-paste slots and
    // the first moves of the selection never wait for the rest.
    static constexpr int searchFirstPartSize = 64;

    // Starts following the store at once; `items` stays empty until the first list arrives,
    // after the search debounce. `scheduler` runs the debounce and the hops to a later turn
    // of the event loop.
    ClipboardListViewModel(ClipboardRepository &repository,
                           PasteBackCoordinator &pasteBackCoordinator, Pasteboard &pasteboard,
                           ImageStorage imageStorage, VideoStorage videoStorage,
                           AudioStorage audioStorage, Scheduler &scheduler,
                           QObject *parent = nullptr);
    ~ClipboardListViewModel() override;

    // The list as shown: the live history or the search result, narrowed to the selected
    // kind, in the store's order (pinned items first).
    const ClipboardItemList &items() const { return m_items; }
    ItemsChange lastItemsChange() const { return m_lastItemsChange; }
    // False while `items` holds only the first rows of a search result whose whole list is
    // still being read: those rows are exactly how the whole list starts, and the rest is
    // added below them when it arrives.
    bool itemsAreComplete() const { return !m_itemsArePartOf.has_value(); }
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    std::optional<ClipboardItemKind> selectedKindFilter() const { return m_selectedKindFilter; }
    void setSelectedKindFilter(std::optional<ClipboardItemKind> kind);
    const std::optional<RunningApp> &frontmostAppBeforeShow() const
    {
        return m_frontmostAppBeforeShow;
    }

    ClipboardRepository &repository() const { return m_repository; }
    PasteBackCoordinator &pasteBackCoordinator() const { return m_pasteBackCoordinator; }

    // The item at the selection, none when the selection is out of range. The list holds
    // only the start of long texts; the selected item has up to `previewTextLength`
    // characters of its text, read when it is first asked for.
    std::optional<ClipboardItem> selectedItem() const;
    // Enough to fill the preview many times over, and read in a few milliseconds; the
    // preview reads a longer text whole in the background.
    static constexpr int previewTextLength = 256 * 1024;
    // The number of leading pinned items (where the "Recent" section starts).
    int pinnedCount() const;

    // The panel window calls this each time it shows the panel.
    void recordFrontmostApp(const std::optional<RunningApp> &app);
    // Search to "", filter to all kinds, selection to 0, in this order.
    void resetFilters();
    // Lets go of the selected item's text (up to a megabyte, kept for the preview); it is
    // read again when next asked for. For when no panel shows it.
    void releaseSelectedText() { m_selectedText.reset(); }
    // Writes the item to the clipboard; true when that succeeded.
    bool copy(const ClipboardItem &item);
    void pasteBackFromPanel(const ClipboardItem &item);
    void pasteBackSelected();
    // Pastes the item at `slot` of `items` (the list as the panel last filtered it) into
    // `frontmostApp`; nothing when the slot is out of range.
    void pasteBackSlot(int slot, const std::optional<RunningApp> &frontmostApp);
    void pasteBack(const ClipboardItem &item, const std::optional<RunningApp> &frontmostApp);
    // Selects the first row whose id equals the item's (two absent ids count as equal).
    void select(const ClipboardItem &item);
    void moveSelectionDown();
    void moveSelectionUp();
    void selectNextFilter();
    void selectPreviousFilter();
    // Pins an unpinned item, unpins a pinned one; true when the store took the change.
    bool togglePin(const ClipboardItem &item);
    // The first `limit` items of the whole history, ignoring search and filter, as the list
    // holds them (the start of long texts; pasteBack pastes them whole); none when the read
    // fails.
    ClipboardItemList fetchQuickAccessItems(int limit);
    // Removes the item's row, then moves its media to the Trash. A failed removal keeps
    // the media: the row that is still stored still shows them. True when the row is gone.
    bool deleteItem(const ClipboardItem &item);
    // Removes every unpinned row, then moves to the Trash the media files that no remaining
    // row references. When the removal or the read of what remains fails, no media file is
    // touched (the retention sweep's orphan pass cleans up later).
    void clearHistory();

signals:
    void itemsChanged();
    void selectedIndexChanged();
    void searchQueryChanged();
    void selectedKindFilterChanged();

private:
    // Takes the search's newest list; false when nothing was applied: a first part with no
    // row for the filter waits for the whole list.
    bool applyUpdate(bool sameQuery);
    void assignSelectedIndex(int index);

    ClipboardRepository &m_repository;
    PasteBackCoordinator &m_pasteBackCoordinator;
    Scheduler &m_scheduler;
    HistoryItemActions m_actions;

    ClipboardItemList m_items;
    ItemsChange m_lastItemsChange = ItemsChange::newList;
    int m_selectedIndex = 0;
    QString m_searchQuery;
    std::optional<ClipboardItemKind> m_selectedKindFilter;
    std::optional<RunningApp> m_frontmostAppBeforeShow;
    std::unique_ptr<ScheduledCall> m_filterHop;
    // The search whose first part `items` shows, until its whole list arrives.
    std::optional<QString> m_itemsArePartOf;
    // The selection as it was before a first part moved it up to that part's last row:
    // the whole list decides from this one, as if the part had never been shown.
    std::optional<int> m_selectionBeforePart;
    std::optional<ClipboardItemKind> m_lastFilterSeen;
    // The text of the item last selected whose list entry was cut, by id and content.
    struct SelectedText
    {
        qint64 id = 0;
        QString contentHash;
        std::optional<QString> text;
        bool isCut = false;
    };
    mutable std::optional<SelectedText> m_selectedText;
    // Last: it delivers into the members above, so it goes before them.
    HistorySearch m_search;
};

} // namespace tolvi
