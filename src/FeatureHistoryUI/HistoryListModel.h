#pragma once

#include "FeatureHistoryUI/HistoryListRoles.h"
#include "database/ClipboardRepository.h"

#include <QAbstractListModel>
#include <QDateTime>

#include <optional>
#include <vector>

namespace tolvi {

class Clock;
class ClipboardListViewModel;

// The rows of the panel's history list: the view model's items, with a "Pinned" header row
// above the first item when items are pinned and a "Recent" header row above the first
// unpinned item after them. Views paint the rows with a delegate, never a widget per row.
//
// A new list from the view model is diffed with the rows shown, by item id: the usual
// changes (an item inserted at the top, one moved to the top, one removed, a pin moving an
// item between the sections) become row insertions, moves and removals, so an open list
// keeps its scroll position, hover and selection. A different search or filter, or a
// change of more than `maximumDiffOperations` steps, resets the model instead.
class HistoryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int maximumDiffOperations = 50;
    static inline const QString pinnedHeader = QStringLiteral("Pinned");
    static inline const QString recentHeader = QStringLiteral("Recent");

    // Shows the view model's current items at once, and follows them.
    HistoryListModel(ClipboardListViewModel &viewModel, const Clock &clock,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of the item at `itemIndex` of the view model's items; -1 when out of range.
    int rowForItem(int itemIndex) const;
    // The position in the view model's items of the item on `row`; -1 for a header row.
    int itemForRow(int row) const;
    // The rows a header sits on, -1 when there is none.
    int pinnedHeaderRow() const { return m_pinnedHeader ? 0 : -1; }
    int recentHeaderRow() const;
    // The time the rows' ages are told against; taken anew with every list and whenever the
    // panel says so. The rows repaint with it.
    QDateTime referenceDate() const { return m_referenceDate; }
    void setReferenceDate(const QDateTime &date);
    // How many list updates were applied as a reset (for tests and measurements).
    int resetCount() const { return m_resetCount; }

private:
    // The key of a row: the item's id, or one of these for headers and items without an id.
    static constexpr qint64 pinnedHeaderKey = -1;
    static constexpr qint64 recentHeaderKey = -2;

    struct Layout
    {
        ClipboardItemList items;
        int pinnedCount = 0;
        bool pinnedHeader = false;
        bool recentHeader = false;
    };
    static Layout layoutOf(const ClipboardItemList &items);
    static std::vector<qint64> keysOf(const Layout &layout);
    void itemsDidChange();
    void apply(Layout layout, bool allowDiff);
    bool applyDiff(const std::vector<qint64> &oldKeys, const std::vector<qint64> &newKeys);

    ClipboardListViewModel &m_viewModel;
    const Clock &m_clock;
    ClipboardItemList m_items;
    int m_pinnedCount = 0;
    bool m_pinnedHeader = false;
    bool m_recentHeader = false;
    QDateTime m_referenceDate;
    // The keys of the rows shown, once a refresh needed them.
    std::optional<std::vector<qint64>> m_keys;
    int m_resetCount = 0;
    // While a diff is replayed: how many rows the view sees at that step.
    int m_replayRowCount = 0;
    bool m_replaying = false;
};

} // namespace tolvi
