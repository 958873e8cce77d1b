#include "FeatureHistoryUI/ClipboardListViewModel.h"

#include "clipboard/PasteBackCoordinator.h"
#include "platform/Clock.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace tolvi {

namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Every media path of `items`: what a clean-up must keep while those rows are stored.
QSet<QString> mediaPaths(const ClipboardItemList &items)
{
    QSet<QString> paths;
    for (const ClipboardItem &item : items) {
        for (const std::optional<QString> *path :
             {&item.imageRelativePath, &item.thumbnailRelativePath, &item.videoRelativePath,
              &item.audioRelativePath}) {
            if (*path && !(*path)->isEmpty())
                paths.insert(**path);
        }
    }
    return paths;
}

} // namespace

ClipboardListViewModel::ClipboardListViewModel(ClipboardRepository &repository,
                                               PasteBackCoordinator &pasteBackCoordinator,
                                               Pasteboard &pasteboard, ImageStorage imageStorage,
                                               VideoStorage videoStorage, AudioStorage audioStorage,
                                               Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_pasteBackCoordinator(pasteBackCoordinator)
    , m_pasteboard(pasteboard)
    , m_imageStorage(std::move(imageStorage))
    , m_videoStorage(std::move(videoStorage))
    , m_audioStorage(std::move(audioStorage))
    , m_scheduler(scheduler)
    , m_lastFilterSeen(m_selectedKindFilter)
{
    observeAllHistory();
    // The initial empty query goes through the debounce like any other.
    m_debounce = m_scheduler.after(searchDebounce, [this] { debouncedQuery(); });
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
    m_debounce = m_scheduler.after(searchDebounce, [this] { debouncedQuery(); });
}

void ClipboardListViewModel::setSelectedKindFilter(std::optional<ClipboardItemKind> kind)
{
    if (kind == m_selectedKindFilter)
        return;
    m_selectedKindFilter = kind;
    emit selectedKindFilterChanged();
    restartAfterFailure();
    // The filter narrows the list already delivered, on a later turn of the event loop.
    m_filterHop = m_scheduler.after(std::chrono::milliseconds(0), [this] {
        if (m_sourceList)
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
        std::optional<ClipboardItem> stored;
        try {
            stored = m_repository.fetchItem(*item.id, previewTextLength);
        } catch (const std::exception &) {
            return item; // the start of the text is better than nothing
        }
        if (!stored)
            return item;
        m_selectedText = SelectedText{*item.id, item.contentHash, stored->textContent,
                                      stored->textIsCut};
    }
    item.textContent = m_selectedText->text;
    item.textIsCut = m_selectedText->isCut;
    return item;
}

std::optional<ClipboardItem> ClipboardListViewModel::storedItem(const ClipboardItem &item) const
{
    if (!item.textIsCut)
        return item;
    if (!item.id)
        return std::nullopt;
    try {
        return m_repository.fetchItem(*item.id);
    } catch (const std::exception &) {
        return std::nullopt; // better no paste than half a text
    }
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
    restartAfterFailure();
}

void ClipboardListViewModel::resetFilters()
{
    setSearchQuery(QString());
    setSelectedKindFilter(std::nullopt);
    setSelectedIndex(0);
}

bool ClipboardListViewModel::copy(const ClipboardItem &item)
{
    const std::optional<ClipboardItem> stored = storedItem(item);
    return stored && m_pasteBackCoordinator.pasteboardWriter().write(*stored, m_pasteboard);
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
    ClipboardItemList first;
    try {
        first = m_repository.searchFirstSummaries(*m_itemsArePartOf, slot + 1, m_lastFilterSeen);
    } catch (const std::exception &) {
        return;
    }
    if (slot < first.size())
        pasteBack(first.at(slot), frontmostApp);
}

void ClipboardListViewModel::pasteBack(const ClipboardItem &item,
                                       const std::optional<RunningApp> &frontmostApp)
{
    if (const std::optional<ClipboardItem> stored = storedItem(item))
        m_pasteBackCoordinator.pasteBack(*stored, frontmostApp);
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

void ClipboardListViewModel::togglePin(const ClipboardItem &item)
{
    if (!item.id)
        return;
    try {
        m_repository.setPinned(*item.id, !item.isPinned);
    } catch (const std::exception &) {
        // Housekeeping: the list simply stays as it is.
    }
}

ClipboardItemList ClipboardListViewModel::fetchQuickAccessItems(int limit)
{
    try {
        return m_repository.fetchFirstSummaries(limit);
    } catch (const std::exception &) {
        return {};
    }
}

bool ClipboardListViewModel::deleteItem(const ClipboardItem &item)
{
    if (!item.id)
        return false;
    try {
        m_repository.deleteItem(*item.id);
    } catch (const std::exception &) {
        return false; // the row is still stored, and so must its media be
    }
    auto trash = [](const auto &storage, const std::optional<QString> &path) {
        if (path)
            storage.deleteFile(*path);
    };
    switch (item.kind) {
    case ClipboardItemKind::image:
        trash(m_imageStorage, item.imageRelativePath);
        trash(m_imageStorage, item.thumbnailRelativePath);
        break;
    case ClipboardItemKind::video:
        trash(m_videoStorage, item.videoRelativePath);
        trash(m_videoStorage, item.thumbnailRelativePath);
        break;
    case ClipboardItemKind::audio:
        trash(m_audioStorage, item.audioRelativePath);
        break;
    default:
        break; // no media
    }
    return true;
}

void ClipboardListViewModel::clearHistory()
{
    ClipboardItemList remaining;
    try {
        m_repository.deleteAll(true);
        // What is still stored after the removal, pinned items and anything a failed or
        // partial removal left: its media stay.
        remaining = m_repository.fetchAll();
    } catch (const std::exception &) {
        return;
    }
    const QSet<QString> keep = mediaPaths(remaining);
    m_imageStorage.deleteOrphans(keep);
    m_videoStorage.deleteOrphans(keep);
    m_audioStorage.deleteOrphans(keep);
}

void ClipboardListViewModel::debouncedQuery()
{
    m_debounce.reset();
    if (m_passedQuery == m_searchQuery)
        return; // the debounced text did not change
    m_passedQuery = m_searchQuery;
    followQuery(m_searchQuery);
}

void ClipboardListViewModel::observeAllHistory()
{
    m_allFailed = false;
    QPointer<ClipboardListViewModel> self(this);
    m_allObservation = m_repository.observeAllSummaries().subscribe(
        this,
        [self](const ClipboardItemList &list) {
            if (!self)
                return;
            self->m_allItems = list;
            if (self->m_source == Source::all)
                self->sourceDidDeliver(list);
        },
        [self](const DatabaseError &) {
            if (!self)
                return;
            self->m_allFailed = true;
            self->m_allItems = ClipboardItemList{};
            if (self->m_source == Source::all)
                self->sourceDidFail();
        },
        FirstValue::later);
}

void ClipboardListViewModel::followQuery(const QString &query)
{
    // Only the newest query is followed: the previous search ends here, and a value of it
    // still on its way is dropped by the generation check.
    ++m_searchGeneration;
    m_searchObservation.cancel();
    m_searchFailed = false;
    m_sourceChangedSinceUpdate = true;
    if (isBlank(query)) {
        m_source = Source::all;
        if (m_allFailed)
            observeAllHistory();
        else if (m_allItems)
            sourceDidDeliver(*m_allItems);
        return;
    }
    m_source = Source::search;
    QPointer<ClipboardListViewModel> self(this);
    const quint64 generation = m_searchGeneration;
    auto current = [self, generation] { return self && self->m_searchGeneration == generation; };
    // The text as typed: the store's matching ignores the spaces around words.
    // The first rows are shown as soon as they are read; the whole list follows them.
    m_searchObservation = m_repository.searchSummariesInParts(query, searchFirstPartSize).subscribe(
        this,
        [self, current, query](const SearchResultPart &part) {
            if (!current())
                return;
            self->m_sourceQuery = query;
            self->sourceDidDeliver(part.items, part.isWhole);
        },
        [self, current](const DatabaseError &) {
            if (!current())
                return;
            self->m_searchFailed = true;
            self->sourceDidFail();
        },
        FirstValue::later);
}

void ClipboardListViewModel::sourceDidDeliver(const ClipboardItemList &list, bool isWhole)
{
    m_sourceList = list;
    m_sourceIsWhole = isWhole;
    if (applyUpdate(!m_sourceChangedSinceUpdate))
        m_sourceChangedSinceUpdate = false;
}

void ClipboardListViewModel::sourceDidFail()
{
    // The list empties; the next query, filter change or show follows the store again.
    sourceDidDeliver({});
}

void ClipboardListViewModel::restartAfterFailure()
{
    if (m_allFailed)
        observeAllHistory();
    if (m_source == Source::search && m_searchFailed && m_passedQuery)
        followQuery(*m_passedQuery);
}

bool ClipboardListViewModel::applyUpdate(bool sameQuery)
{
    const std::optional<ClipboardItemKind> filter = m_selectedKindFilter;
    const ClipboardItemList &list = *m_sourceList;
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
    if (!m_sourceIsWhole && items.isEmpty())
        return false;
    m_items = std::move(items);
    if (m_sourceIsWhole)
        m_itemsArePartOf.reset();
    else
        m_itemsArePartOf = m_sourceQuery;
    const bool sameFilter = filter == m_lastFilterSeen;
    m_lastItemsChange = sameQuery && sameFilter ? ItemsChange::refresh : ItemsChange::newList;
    emit itemsChanged();
    if (sameFilter) {
        // Kept by position, moved up to the last row of a shorter list. A first part moves
        // it only for as long as it is shown: the whole list starts again from where the
        // selection was before the part.
        const int wanted = m_selectionBeforePart.value_or(m_selectedIndex);
        const int last = std::max(0, int(m_items.size()) - 1);
        if (m_sourceIsWhole)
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
