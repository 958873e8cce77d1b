#include "FeatureHistoryUI/HistoryListModel.h"

#include "FeatureHistoryUI/ClipboardListViewModel.h"
#include "platform/Clock.h"

#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>

namespace tolvi {

namespace {

struct DiffStep
{
    enum Kind { remove, insert, moveUp, moveDown } kind;
    int from = 0; // remove, moveUp, moveDown: the row taken
    int to = 0;   // insert, moveUp, moveDown: the row it ends on
    qint64 key = 0;
    int count = 1; // insert: how many rows are inserted at once
};

// The steps that turn `rows` into `target` (both lists of unique keys), at most `limit` of
// them; none when more are needed. Removals come first, bottom up; then the rows are walked
// top down, moving or inserting what is out of place.
std::optional<std::vector<DiffStep>> diffSteps(std::vector<qint64> rows,
                                               const std::vector<qint64> &target, int limit)
{
    const size_t common = std::min(rows.size(), target.size());
    size_t prefix = 0;
    while (prefix < common && rows[prefix] == target[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < common - prefix &&
           rows[rows.size() - 1 - suffix] == target[target.size() - 1 - suffix])
        ++suffix;
    const size_t targetEnd = target.size() - suffix;
    if (prefix == rows.size() && prefix < target.size()) {
        // Every row stays where it is and rows follow below them (the rest of a search
        // result under its first rows): one insertion, however many rows.
        return std::vector<DiffStep>{
            {DiffStep::insert, 0, int(prefix), 0, int(target.size() - prefix)}};
    }
    // Only the window between the common prefix and suffix differs; a key of the old window
    // cannot be in the new prefix or suffix, since keys are unique in both lists.
    const std::unordered_set<qint64> wanted(target.begin() + qsizetype(prefix),
                                            target.begin() + qsizetype(targetEnd));
    std::vector<DiffStep> steps;
    for (size_t i = rows.size() - suffix; i-- > prefix;) {
        if (!wanted.count(rows[i])) {
            steps.push_back({DiffStep::remove, int(i), 0, rows[i]});
            rows.erase(rows.begin() + qsizetype(i));
            if (int(steps.size()) > limit)
                return std::nullopt;
        }
    }
    size_t i = prefix;
    while (i < targetEnd) {
        if (i < rows.size() && rows[i] == target[i]) {
            ++i;
            continue;
        }
        const qint64 key = target[i];
        const size_t windowEnd = rows.size() - suffix;
        if (i + 1 < windowEnd && rows[i + 1] == key) {
            // The row here went down (an unpinned item going back among the recent ones).
            const auto at = std::find(target.begin() + qsizetype(i) + 1,
                                      target.begin() + qsizetype(targetEnd), rows[i]);
            // Rows still to be inserted above its place are not there yet: it goes as far
            // down as the rows go now, and later steps settle it.
            const size_t to = std::min(size_t(at - target.begin()), windowEnd - 1);
            steps.push_back({DiffStep::moveDown, int(i), int(to), rows[i]});
            std::rotate(rows.begin() + qsizetype(i), rows.begin() + qsizetype(i) + 1,
                        rows.begin() + qsizetype(to) + 1);
        } else {
            const auto at = std::find(rows.begin() + qsizetype(i) + 1,
                                      rows.begin() + qsizetype(windowEnd), key);
            if (at != rows.begin() + qsizetype(windowEnd)) {
                // Came up (a copy again of an older item, a pinned item).
                const size_t from = size_t(at - rows.begin());
                steps.push_back({DiffStep::moveUp, int(from), int(i), key});
                std::rotate(rows.begin() + qsizetype(i), at, at + 1);
            } else {
                steps.push_back({DiffStep::insert, 0, int(i), key});
                rows.insert(rows.begin() + qsizetype(i), key);
            }
            ++i;
        }
        if (int(steps.size()) > limit)
            return std::nullopt;
    }
    return steps;
}

} // namespace

HistoryListModel::HistoryListModel(ClipboardListViewModel &viewModel, const Clock &clock,
                                   QObject *parent)
    : QAbstractListModel(parent), m_viewModel(viewModel), m_clock(clock)
{
    apply(layoutOf(viewModel.items()), false);
    m_resetCount = 0;
    connect(&viewModel, &ClipboardListViewModel::itemsChanged, this,
            &HistoryListModel::itemsDidChange);
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_replaying)
        return m_replayRowCount;
    return int(m_items.size()) + (m_pinnedHeader ? 1 : 0) + (m_recentHeader ? 1 : 0);
}

int HistoryListModel::recentHeaderRow() const
{
    return m_recentHeader ? m_pinnedCount + 1 : -1;
}

int HistoryListModel::rowForItem(int itemIndex) const
{
    if (itemIndex < 0 || itemIndex >= m_items.size())
        return -1;
    int row = itemIndex;
    if (m_pinnedHeader)
        ++row;
    if (m_recentHeader && itemIndex >= m_pinnedCount)
        ++row;
    return row;
}

int HistoryListModel::itemForRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    if (m_pinnedHeader) {
        if (row == 0)
            return -1;
        --row;
    }
    if (m_recentHeader && row >= m_pinnedCount) {
        if (row == m_pinnedCount)
            return -1;
        --row;
    }
    return row;
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    // Between the steps of a diff the rows are in flux; views lay out only afterwards.
    if (!index.isValid() || m_replaying)
        return {};
    const int row = index.row();
    const int item = itemForRow(row);
    switch (role) {
    case SectionHeaderRole:
        if (item >= 0)
            return QString();
        return row == 0 && m_pinnedHeader ? pinnedHeader : recentHeader;
    case HistoryItemRole:
        return item >= 0 ? QVariant::fromValue(m_items.at(item)) : QVariant();
    case QuickPasteSlotRole:
        return item >= 0 && item < 9 ? item + 1 : 0;
    case ReferenceDateRole:
        return m_referenceDate;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (item < 0)
            return row == 0 && m_pinnedHeader ? pinnedHeader : recentHeader;
        return m_items.previewTitleAt(item);
    default:
        return {};
    }
}

void HistoryListModel::setReferenceDate(const QDateTime &date)
{
    if (date == m_referenceDate)
        return;
    m_referenceDate = date;
    if (const int rows = rowCount(); rows > 0 && !m_replaying)
        emit dataChanged(index(0), index(rows - 1), {ReferenceDateRole});
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers take no selection; items are selected by the view model, not by clicks.
    return itemForRow(index.row()) >= 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                        : Qt::ItemIsEnabled;
}

HistoryListModel::Layout HistoryListModel::layoutOf(const ClipboardItemList &items)
{
    Layout layout{items};
    while (layout.pinnedCount < items.size() && items.isPinnedAt(layout.pinnedCount))
        ++layout.pinnedCount;
    layout.pinnedHeader = layout.pinnedCount > 0;
    // No "Recent" header when every item is pinned.
    layout.recentHeader = layout.pinnedCount > 0 && layout.pinnedCount < items.size();
    return layout;
}

std::vector<qint64> HistoryListModel::keysOf(const Layout &layout)
{
    std::vector<qint64> keys;
    keys.reserve(size_t(layout.items.size()) + 2);
    if (layout.pinnedHeader)
        keys.push_back(pinnedHeaderKey);
    for (qsizetype i = 0; i < layout.items.size(); ++i) {
        if (layout.recentHeader && i == layout.pinnedCount)
            keys.push_back(recentHeaderKey);
        const std::optional<qint64> id = layout.items.idAt(i);
        keys.push_back(id ? *id : -3 - i);
    }
    return keys;
}

void HistoryListModel::itemsDidChange()
{
    apply(layoutOf(m_viewModel.items()),
          m_viewModel.lastItemsChange() == ClipboardListViewModel::ItemsChange::refresh);
}

namespace {

// Freeing a list of 100,000 items takes tens of milliseconds; the last reference to a list
// that is no longer shown is dropped on a worker thread instead of between two frames.
void releaseInBackground(ClipboardItemList &&list)
{
    if (list.size() < 1000 || !list.isDetached())
        return; // small, or still shared: dropping it here costs nothing
    // Only the worker holds it: were the GUI thread left with a reference of its own, it
    // would free the list itself whenever the worker happened to let go first.
    auto *held = new ClipboardItemList(std::move(list));
    QThreadPool::globalInstance()->start([held] { delete held; });
}

} // namespace

void HistoryListModel::apply(Layout layout, bool allowDiff)
{
    // Held until the end, so that the old rows are let go of after every other reference.
    ClipboardItemList previous = m_items;
    struct Release
    {
        ClipboardItemList &list;
        ~Release() { releaseInBackground(std::move(list)); }
    } release{previous};
    const QDateTime now = m_clock.now();
    auto adopt = [&] {
        m_items = std::move(layout.items);
        m_pinnedCount = layout.pinnedCount;
        m_pinnedHeader = layout.pinnedHeader;
        m_recentHeader = layout.recentHeader;
        m_referenceDate = now;
    };
    if (allowDiff && !m_items.isEmpty()) {
        // The keys of the rows shown are kept from the last diff; only the new list's are
        // worked out (at 100,000 items, each walk over the list costs milliseconds).
        if (!m_keys) {
            const Layout current{m_items, m_pinnedCount, m_pinnedHeader, m_recentHeader};
            m_keys = keysOf(current);
        }
        std::vector<qint64> newKeys = keysOf(layout);
        if (applyDiff(*m_keys, newKeys)) {
            m_keys = std::move(newKeys);
            adopt();
            // Slot numbers, ages and edited items (a refreshed copy time, a pin) change in
            // place; the view repaints what it shows.
            if (const int rows = rowCount(); rows > 0)
                emit dataChanged(index(0), index(rows - 1));
            return;
        }
    }
    beginResetModel();
    adopt();
    m_keys.reset(); // worked out when a refresh first needs them
    ++m_resetCount;
    endResetModel();
}

bool HistoryListModel::applyDiff(const std::vector<qint64> &oldKeys,
                                 const std::vector<qint64> &newKeys)
{
    const std::optional<std::vector<DiffStep>> steps =
        diffSteps(oldKeys, newKeys, maximumDiffOperations);
    if (!steps)
        return false;
    // Views ask only how many rows there are between the steps (data() answers nothing
    // then): the count is all that is followed, not a copy of every key.
    m_replayRowCount = int(oldKeys.size());
    m_replaying = true;
    for (const DiffStep &step : *steps) {
        switch (step.kind) {
        case DiffStep::remove:
            beginRemoveRows({}, step.from, step.from);
            --m_replayRowCount;
            endRemoveRows();
            break;
        case DiffStep::insert:
            beginInsertRows({}, step.to, step.to + step.count - 1);
            m_replayRowCount += step.count;
            endInsertRows();
            break;
        case DiffStep::moveUp:
            beginMoveRows({}, step.from, step.from, {}, step.to);
            endMoveRows();
            break;
        case DiffStep::moveDown:
            beginMoveRows({}, step.from, step.from, {}, step.to + 1);
            endMoveRows();
            break;
        }
    }
    m_replaying = false;
    return true;
}

} // namespace tolvi
