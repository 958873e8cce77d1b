#include "FeatureHistoryUI/HistorySearch.h"

#include "platform/Clock.h"
#include "system/TolviLog.h"

namespace tolvi {

namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

HistorySearch::HistorySearch(ClipboardRepository &repository, Scheduler &scheduler,
                             QObject *context, std::chrono::milliseconds debounce,
                             int firstPartSize, Listener onDelivered)
    : m_repository(repository)
    , m_scheduler(scheduler)
    , m_context(context)
    , m_debounceDelay(debounce)
    , m_firstPartSize(firstPartSize)
    , m_onDelivered(std::move(onDelivered))
{
    observeAllHistory();
    // The initial empty query goes through the debounce like any other.
    m_debounce = m_scheduler.after(m_debounceDelay, [this] { debouncedQuery(); });
}

HistorySearch::~HistorySearch() = default;

void HistorySearch::setQuery(const QString &query)
{
    m_query = query;
    m_debounce = m_scheduler.after(m_debounceDelay, [this] { debouncedQuery(); });
}

void HistorySearch::debouncedQuery()
{
    m_debounce.reset();
    if (m_passedQuery == m_query)
        return; // the debounced text did not change
    m_passedQuery = m_query;
    follow(m_query);
}

void HistorySearch::observeAllHistory()
{
    m_allFailed = false;
    const std::weak_ptr<bool> alive = m_alive;
    m_allObservation = m_repository.observeAllSummaries().subscribe(
        m_context,
        [this, alive](const ClipboardItemList &list) {
            if (alive.expired())
                return;
            m_allItems = list;
            if (m_source == Source::all)
                deliver(list);
        },
        [this, alive](const DatabaseError &error) {
            if (alive.expired())
                return;
            failed("observeAllSummaries", error);
            m_allFailed = true;
            m_allItems = ClipboardItemList{};
            if (m_source == Source::all)
                deliver({});
        },
        FirstValue::later);
}

void HistorySearch::follow(const QString &query)
{
    // Only the newest query is followed: the previous search ends here, and a value of it
    // still on its way is dropped by the generation check.
    ++m_searchGeneration;
    m_searchObservation.cancel();
    m_searchFailed = false;
    m_sourceChangedSinceTaken = true;
    if (isBlank(query)) {
        m_source = Source::all;
        if (m_allFailed)
            observeAllHistory();
        else if (m_allItems)
            deliver(*m_allItems);
        return;
    }
    m_source = Source::search;
    const std::weak_ptr<bool> alive = m_alive;
    const quint64 generation = m_searchGeneration;
    auto current = [this, alive, generation] {
        return !alive.expired() && m_searchGeneration == generation;
    };
    // The text as typed: the store's matching ignores the spaces around words.
    // The first rows are shown as soon as they are read; the whole list follows them.
    m_searchObservation = m_repository.searchSummariesInParts(query, m_firstPartSize)
                              .subscribe(
                                  m_context,
                                  [this, current, query](const SearchResultPart &part) {
                                      if (!current())
                                          return;
                                      m_listQuery = query;
                                      deliver(part.items, part.isWhole);
                                  },
                                  [this, current](const DatabaseError &error) {
                                      if (!current())
                                          return;
                                      failed("searchSummariesInParts", error);
                                      m_searchFailed = true;
                                      deliver({});
                                  },
                                  FirstValue::later);
}

void HistorySearch::deliver(const ClipboardItemList &list, bool isWhole)
{
    m_list = list;
    m_listIsWhole = isWhole;
    if (m_onDelivered(!m_sourceChangedSinceTaken))
        m_sourceChangedSinceTaken = false;
}

void HistorySearch::failed(const char *operation, const DatabaseError &error)
{
    // The list empties; the next query, filter change or show follows the store again.
    TolviLog::warning(
        [&] {
            return QString::fromLatin1(operation) + QStringLiteral(" failed: ") +
                   QString::fromUtf8(error.what());
        },
        QStringLiteral("HistorySearch"), LogCategories::clipboardStorage);
}

void HistorySearch::restartAfterFailure()
{
    if (m_allFailed)
        observeAllHistory();
    if (m_source == Source::search && m_searchFailed && m_passedQuery)
        follow(*m_passedQuery);
}

} // namespace tolvi
