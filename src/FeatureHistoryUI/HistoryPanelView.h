#pragma once

#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/TolviConfirmationSheet.h"
#include "models/ClipboardItem.h"
#include "rowkit/DatabaseObservation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QListView;

class QStackedWidget;

namespace tolvi {

class ClipboardListViewModel;
class Clock;
class ScheduledCall;
class Scheduler;
class HistoryItemRowDelegate;
class HistoryListModel;
class KindChip;
class PanelKeycap;
class EmptyStateView;
class PreviewPaneView;
class TolviThemeManager;

// The content of the history panel: a fixed 760 × 480 surface with the search row, the
// kind chips, the history list (or its empty state), the preview of the selected item and
// a footer with key hints and the settings button.
//
// It shows the shared list view model and edits it. It carries out the commands the panel
// window gives it (`perform`, `panelDidShow`, `panelDidHide`), and signals didPasteBack when
// the user pastes from it. The panel window builds a new one for every show.
class HistoryPanelView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 760;
    static constexpr int panelHeight = 480;
    static constexpr int focusDelayMs = 50;
    // How often the ages are brought up to date while nothing else changes: every second
    // while one of them counts seconds, else every minute.
    static constexpr int ageRefreshSecondsMs = 1000;
    static constexpr int ageRefreshMinutesMs = 60 * 1000;

    // Collaborators the view reaches besides the view model; the defaults are the program's.
    struct Services
    {
        TolviThemeManager &themeManager;
        const Clock &clock;
        // The panel shortcut's display text, none when no shortcut is set.
        std::function<std::optional<QString>()> panelShortcutText;
        // Raises a toast: success (true) or info (false), with its text and duration.
        std::function<void(bool success, const QString &text, double seconds)> toast;
        // The data folder the items' media paths are relative to.
        QString dataFolder;
        // The quick-paste shortcuts as one text ("Super+1–9"), none when they are not bound
        // alike: the footer names the modifiers once, the rows show only their digits.
        std::function<std::optional<QString>()> quickPasteText;
        // Brings the ages up to date while the panel is open; none: only the panel's own
        // changes do.
        Scheduler *scheduler = nullptr;
        static Services standard();
    };

    HistoryPanelView(ClipboardListViewModel &viewModel, std::function<void()> onOpenSettings,
                     QWidget *parent = nullptr);
    HistoryPanelView(ClipboardListViewModel &viewModel, std::function<void()> onOpenSettings,
                     Services services, QWidget *parent = nullptr);
    ~HistoryPanelView() override;

    // What the keys of the active panel ask of the view.
    enum class Command { navigateDown, navigateUp, filterNext, filterPrevious, confirm };
    void perform(Command command);
    // The panel was shown.
    void panelDidShow();
    // The panel was ordered out; with `resetState`, search, filter and selection go back to
    // where a first show finds them.
    void panelDidHide(bool resetState);

    // Whether the delete confirmation is open (the window must not hide while it is).
    bool hasOpenDialog() const;

    // The areas people read (the search row, the chips, the list or its empty state, and
    // the preview): the window keeps them opaque where nothing blurs what lies behind it.
    QList<QWidget *> readingSurfaces() const;

    // The parts, for the window, tests and pictures.
    QLineEdit *searchField() const { return m_searchField; }
    QListView *listView() const { return m_list; }
    HistoryListModel *listModel() const { return m_model; }
    HistoryItemRowDelegate *rowDelegate() const { return m_delegate; }
    PreviewPaneView *previewPane() const { return m_preview; }
    QWidget *emptyState() const;
    ThemedText *emptyStateText() const;
    SymbolButton *clearButton() const { return m_clearButton; }
    PanelKeycap *shortcutBadge() const { return m_shortcutBadge; }
    PanelKeycap *quickPasteKeycap() const { return m_quickPasteKeycap; }
    const std::vector<KindChip *> &chips() const { return m_chips; }
    SymbolButton *settingsButton() const { return m_settingsButton; }
    TolviConfirmationSheet *deleteConfirmation() const { return m_deleteConfirmation; }
    std::optional<ClipboardItem> pendingDeleteItem() const { return m_pendingDelete; }

    // The row actions of an item (what a click, the pin button and the delete button do).
    void activateItem(const ClipboardItem &item);
    void togglePin(const ClipboardItem &item);
    void requestDelete(const ClipboardItem &item);

signals:
    // An item is being pasted from the panel (by Return or a click); the window hides.
    void didPasteBack();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildSearchRow();
    QWidget *buildChipRow();
    QWidget *buildFooter();
    void focusSearchFieldSoon();
    void searchQueryDidChange();
    void filterDidChange();
    void itemsDidChange();
    void selectionDidChange(bool scroll);
    void updateSearchTrailing();
    void updateEmptyState();
    void updatePreview(const std::optional<ClipboardItem> &selected);
    // Takes the time now as the reference of every age shown (the rows and the preview's
    // "Copied" line), and plans the next refresh while the panel shows: a hidden panel is
    // refreshed when it shows again, and wakes nothing meanwhile.
    void refreshAges();
    void readWholeText(const std::optional<ClipboardItem> &selected);
    void confirmDelete();
    std::optional<ClipboardItem> itemAtRow(int row) const;

    ClipboardListViewModel &m_viewModel;
    std::function<void()> m_onOpenSettings;
    Services m_services;

    QWidget *m_leftColumn = nullptr;
    QLineEdit *m_searchField = nullptr;
    SymbolButton *m_clearButton = nullptr;
    PanelKeycap *m_shortcutBadge = nullptr;
    PanelKeycap *m_quickPasteKeycap = nullptr;
    QWidget *m_quickPasteHint = nullptr;
    std::vector<KindChip *> m_chips;
    QStackedWidget *m_listStack = nullptr;
    QListView *m_list = nullptr;
    HistoryListModel *m_model = nullptr;
    HistoryItemRowDelegate *m_delegate = nullptr;
    EmptyStateView *m_emptyState = nullptr;
    PreviewPaneView *m_preview = nullptr;
    SymbolButton *m_settingsButton = nullptr;
    QPointer<TolviConfirmationSheet> m_deleteConfirmation;
    std::optional<ClipboardItem> m_pendingDelete;
    bool m_firstDisplayDone = false;
    // The read of the whole text of the selected item, when only its start is shown.
    struct WholeTextKey
    {
        qint64 id = 0;
        QString contentHash;
        bool operator==(const WholeTextKey &) const = default;
    };
    std::optional<WholeTextKey> m_wholeTextOf;
    std::unique_ptr<ScheduledCall> m_ageRefresh;
    DatabaseObservation m_wholeTextRead;
};

} // namespace tolvi
