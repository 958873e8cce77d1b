#include "FeatureHistoryUI/ClipboardListViewModel.h"

#include "platform/Clock.h"

#include <algorithm>

namespace tolvi {

ClipboardListViewModel::ClipboardListViewModel(ClipboardRepository &repository,
                                               PasteBackCoordinator &pasteBackCoordinator,
                                               Pasteboard &pasteboard, ImageStorage imageStorage,
                                               VideoStorage videoStorage, AudioStorage audioStorage,
                                               Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_pasteBackCoordinator(pasteBackCoordinator)
    , m_scheduler(scheduler)
    , m_actions(
          repository, pasteBackCoordinator, pasteboard,
          HistoryMedia(std::move(imageStorage), std::move(videoStorage), std::move(audioStorage)))
    , m_lastFilterSeen(m_selectedKindFilter)
    , m_search(repository, scheduler, this, searchDebounce, searchFirstPartSize,
               [this](bool sameQuery) { return applyUpdate(sameQuery); })
{
}

ClipboardListViewModel::~ClipboardListViewModel() = default;

void ClipboardListViewModel::setSelectedIndex(int index)
{
    // A selection the user chose stands: the whole list no longer restores an older one.
    m_selectionBeforePart.reset();
    assignSelectedIndex(index);
}

void ClipboardListViewModel::assignSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

void ClipboardListViewModel::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryChanged();
    m_search.setQuery(query);
}

void ClipboardListViewModel::setSelectedKindFilter(std::optional<ClipboardItemKind> kind)
{
    if (kind == m_selectedKindFilter)
        return;
    m_selectedKindFilter = kind;
    emit selectedKindFilterChanged();
    m_search.restartAfterFailure();
    // The filter narrows the list already delivered, on a later turn of the event loop.
    m_filterHop = m_scheduler.after(std::chrono::milliseconds(0), [this] {
        if (m_search.list())
            applyUpdate(false);
    });
}

std::optional<ClipboardItem> ClipboardListViewModel::selectedItem() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_items.size())
        return std::nullopt;
    ClipboardItem item = m_items.at(m_selectedIndex);
    if (!item.textIsCut || !item.id)
        return item;
    // The rest of the entry is as current as the list; only the text comes from the store.
    if (!m_selectedText || m_selectedText->id != *item.id ||
        m_selectedText->contentHash != item.contentHash) {
        const std::optional<ClipboardItem> stored = m_actions.read(*item.id, previewTextLength);
        if (!stored)
            return item; // the start of the text is better than nothing
        m_selectedText =
            SelectedText{*item.id, item.contentHash, stored->textContent, stored->textIsCut};
    }
    item.textContent = m_selectedText->text;
    item.textIsCut = m_selectedText->isCut;
    return item;
}

int ClipboardListViewModel::pinnedCount() const
{
    int count = 0;
    while (count < m_items.size() && m_items.isPinnedAt(count))
        ++count;
    return count;
}

void ClipboardListViewModel::recordFrontmostApp(const std::optional<RunningApp> &app)
{
    m_frontmostAppBeforeShow = app;
    // Each show is a chance to follow the store again after a failed read.
    m_search.restartAfterFailure();
}

void ClipboardListViewModel::resetFilters()
{
    setSearchQuery(QString());
    setSelectedKindFilter(std::nullopt);
    setSelectedIndex(0);
}

bool ClipboardListViewModel::copy(const ClipboardItem &item)
{
    return m_actions.copy(item);
}

void ClipboardListViewModel::pasteBackFromPanel(const ClipboardItem &item)
{
    pasteBack(item, m_frontmostAppBeforeShow);
}

void ClipboardListViewModel::pasteBackSelected()
{
    if (m_selectedIndex >= 0 && m_selectedIndex < m_items.size())
        pasteBack(m_items.at(m_selectedIndex), m_frontmostAppBeforeShow);
}

void ClipboardListViewModel::pasteBackSlot(int slot, const std::optional<RunningApp> &frontmostApp)
{
    if (slot < 0)
        return;
    if (slot < m_items.size()) {
        // A copy: the paste may change the history, and with it the list.
        const ClipboardItem item = m_items.at(slot);
        pasteBack(item, frontmostApp);
        return;
    }
    if (!m_itemsArePartOf)
        return;
    // The list shown is the start of a result that goes on: the slot's item is read from
    // the store, so the paste is what the whole list will show at that position.
    if (const std::optional<ClipboardItem> item =
            m_actions.searchResultAt(*m_itemsArePartOf, slot, m_lastFilterSeen))
        pasteBack(*item, frontmostApp);
}

void ClipboardListViewModel::pasteBack(const ClipboardItem &item,
                                       const std::optional<RunningApp> &frontmostApp)
{
    m_actions.pasteBack(item, frontmostApp);
}

void ClipboardListViewModel::select(const ClipboardItem &item)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.idAt(i) == item.id) {
            setSelectedIndex(int(i));
            return;
        }
    }
}

void ClipboardListViewModel::moveSelectionDown()
{
    if (m_items.isEmpty())
        return;
    const int next = m_selectedIndex + 1;
    if (next >= m_items.size() && m_itemsArePartOf)
        return; // the row after the last one shown is on its way, not the first row
    setSelectedIndex(next >= m_items.size() ? 0 : next);
}

void ClipboardListViewModel::moveSelectionUp()
{
    if (m_items.isEmpty())
        return;
    const int previous = m_selectedIndex - 1;
    if (previous < 0 && m_itemsArePartOf)
        return; // the last row of the result is not known yet
    setSelectedIndex(previous < 0 ? int(m_items.size()) - 1 : previous);
}

void ClipboardListViewModel::selectNextFilter()
{
    const auto at = std::find(filterCycle.begin(), filterCycle.end(), m_selectedKindFilter);
    const size_t index = at == filterCycle.end() ? 0 : size_t(at - filterCycle.begin());
    setSelectedKindFilter(filterCycle[(index + 1) % filterCycle.size()]);
}

void ClipboardListViewModel::selectPreviousFilter()
{
    const auto at = std::find(filterCycle.begin(), filterCycle.end(), m_selectedKindFilter);
    const size_t index = at == filterCycle.end() ? 0 : size_t(at - filterCycle.begin());
    setSelectedKindFilter(filterCycle[(index + filterCycle.size() - 1) % filterCycle.size()]);
}

bool ClipboardListViewModel::togglePin(const ClipboardItem &item)
{
    return m_actions.togglePin(item);
}

ClipboardItemList ClipboardListViewModel::fetchQuickAccessItems(int limit)
{
    return m_actions.firstItems(limit);
}

bool ClipboardListViewModel::deleteItem(const ClipboardItem &item)
{
    return m_actions.deleteItem(item);
}

void ClipboardListViewModel::clearHistory()
{
    m_actions.clearHistory();
}

bool ClipboardListViewModel::applyUpdate(bool sameQuery)
{
    const std::optional<ClipboardItemKind> filter = m_selectedKindFilter;
    const ClipboardItemList &list = *m_search.list();
    const bool isWhole = m_search.listIsWhole();
    ClipboardItemList items;
    if (filter) {
        // Positions in the source list's entries, not copies of them.
        items = ClipboardItemList::referencing(list);
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.kindAt(i) == *filter)
                items.appendEntryOf(list, i);
    } else {
        items = list;
    }
    // A first part without a row of the chosen kind tells nothing yet ("No matches" could
    // be wrong): the list stays as it is until the whole result is read.
    if (!isWhole && items.isEmpty())
        return false;
    m_items = std::move(items);
    if (isWhole)
        m_itemsArePartOf.reset();
    else
        m_itemsArePartOf = m_search.listQuery();
    const bool sameFilter = filter == m_lastFilterSeen;
    m_lastItemsChange = sameQuery && sameFilter ? ItemsChange::refresh : ItemsChange::newList;
    emit itemsChanged();
    if (sameFilter) {
        // Kept by position, moved up to the last row of a shorter list. A first part moves
        // it only for as long as it is shown: the whole list starts again from where the
        // selection was before the part.
        const int wanted = m_selectionBeforePart.value_or(m_selectedIndex);
        const int last = std::max(0, int(m_items.size()) - 1);
        if (isWhole)
            m_selectionBeforePart.reset();
        else if (wanted > last)
            m_selectionBeforePart = wanted;
        assignSelectedIndex(std::min(wanted, last));
    } else {
        m_lastFilterSeen = filter;
        m_selectionBeforePart.reset();
        assignSelectedIndex(0);
    }
    return true;
}

} // namespace tolvi
