#pragma once

#include "database/ClipboardRepository.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolvi {

class ScheduledCall;
class Scheduler;

// The list behind the history views, as the store delivers it: the whole history while the
// query is blank, else the full-text search for it, first its leading rows and then the
// whole result. Queries are debounced; only the newest is followed. A failed read delivers
// an empty list, and the next query or restart follows the store again.
//
// Lives on the GUI thread. The store's reads run in the background; their results arrive
// through the event loop and are handed to the listener, which says whether it took them.
class HistorySearch
{
public:
    // Called with each list delivered (see `list`); `sameQuery` is true when it answers the
    // query of the list the listener last took. False when the listener took nothing: the
    // next list is then still a new one for it.
    using Listener = std::function<bool(bool sameQuery)>;

    // Starts following the whole history at once; the first list arrives after the debounce.
    // `context` is the QObject whose lifetime bounds the observations.
    HistorySearch(ClipboardRepository &repository, Scheduler &scheduler, QObject *context,
                  std::chrono::milliseconds debounce, int firstPartSize, Listener onDelivered);
    ~HistorySearch();
    HistorySearch(const HistorySearch &) = delete;
    HistorySearch &operator=(const HistorySearch &) = delete;

    // The query as typed; followed once it has not changed for the debounce.
    void setQuery(const QString &query);
    // Follows the store again after a failed read; nothing when no read failed.
    void restartAfterFailure();

    // The newest list delivered, none before the first.
    const std::optional<ClipboardItemList> &list() const { return m_list; }
    // False while `list` holds only the first rows of a search result.
    bool listIsWhole() const { return m_listIsWhole; }
    // The search that `list` answers, when it is a search result.
    const QString &listQuery() const { return m_listQuery; }

private:
    enum class Source { none, all, search };
    void debouncedQuery();
    void observeAllHistory();
    void follow(const QString &query);
    void deliver(const ClipboardItemList &list, bool isWhole = true);
    void failed(const char *operation, const DatabaseError &error);

    ClipboardRepository &m_repository;
    Scheduler &m_scheduler;
    QObject *m_context;
    std::chrono::milliseconds m_debounceDelay;
    int m_firstPartSize;
    Listener m_onDelivered;

    QString m_query;
    std::unique_ptr<ScheduledCall> m_debounce;
    std::optional<QString> m_passedQuery; // the last debounced query passed on
    Source m_source = Source::none;       // what the passed query follows
    // The whole history is observed for as long as the search lives, so that clearing a
    // search shows the history at once; a search is observed while it is the passed query.
    DatabaseObservation m_allObservation;
    std::optional<ClipboardItemList> m_allItems; // the newest whole history, once read
    bool m_allFailed = false;
    DatabaseObservation m_searchObservation;
    quint64 m_searchGeneration = 0;
    bool m_searchFailed = false;
    std::optional<ClipboardItemList> m_list;
    bool m_listIsWhole = true;
    QString m_listQuery;
    bool m_sourceChangedSinceTaken = true;
    // Whether this object is still alive, for the callbacks of the observations.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tolvi
