#include "database/RowkitClipboardRepository.h"

#include "database/ClipboardItemRecord.h"
#include "database/DatabaseDate.h"
#include "database/HistoryFile.h"
#include "database/HistoryIndexes.h"
#include "platform/Clock.h"
#include "rowkit/FtsPattern.h"
#include "rowkit/ScopedCacheSize.h"
#include "rowkit/SuspendedTrigger.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace tolvi {
namespace {

#define HISTORY_ORDER "isPinned DESC, CASE WHEN isPinned THEN pinnedAt END ASC, lastCopiedAt DESC"

constexpr const char *fetchAllSQL = "SELECT * FROM clipboard_item ORDER BY " HISTORY_ORDER;
constexpr const char *fetchFirstSQL =
    "SELECT * FROM clipboard_item ORDER BY " HISTORY_ORDER " LIMIT ?";
constexpr const char *searchSQL = "SELECT clipboard_item.*\n"
                                  "FROM clipboard_item\n"
                                  "JOIN clipboard_item_fts ON clipboard_item.rowid = "
                                  "clipboard_item_fts.rowid\n"
                                  "WHERE clipboard_item_fts MATCH ?\n"
                                  "ORDER BY " HISTORY_ORDER;
// The columns of a summary: ?1 is how many characters of the text it keeps. The bytes of one
// character more are read (four bytes a character at most), so that the decoder, which cuts
// them at whole characters, sees whether there were more; bytes, since SQLite's text
// functions end a text at its first NUL, and a copied text may hold NULs (to substr, the
// bytes of the empty text are NULL). Reading the column once, and never counting the
// characters of a long text, keeps a summary of a text of megabytes about as cheap as that
// of a short one. Any use of a text in SQL still loads it whole (a copy of megabytes for a
// long one), so a text of more than a page (byteSize is its UTF-8 size; typeof() does not
// load it) is left out here, and the decoder reads its start from the stored bytes.
#define SUMMARY_COLUMNS                                                                            \
    "clipboard_item.id, clipboard_item.kind, "                                                     \
    "CASE WHEN clipboard_item.byteSize > 16384 AND typeof(clipboard_item.textContent) = "          \
    "'text' OR clipboard_item.textContent IS NULL THEN NULL ELSE "                                 \
    "CAST(coalesce(substr(CAST(clipboard_item.textContent AS BLOB), 1, (?1 + 1) * 4), x'') AS "    \
    "TEXT) END AS textContent, "                                                                   \
    "clipboard_item.byteSize > 16384 AND typeof(clipboard_item.textContent) = 'text' AS "          \
    "textIsLong, ?1 AS textKeptLength, clipboard_item.url, clipboard_item.imageRelativePath, "     \
    "clipboard_item.thumbnailRelativePath, clipboard_item.videoRelativePath, "                     \
    "clipboard_item.audioRelativePath, clipboard_item.previewTitle, "                              \
    "clipboard_item.sourceBundleID, clipboard_item.sourceAppName, clipboard_item.contentHash, "    \
    "clipboard_item.byteSize, clipboard_item.isPinned, clipboard_item.pinnedAt, "                  \
    "clipboard_item.createdAt, clipboard_item.lastCopiedAt"
constexpr const char *summariesSQL =
    "SELECT " SUMMARY_COLUMNS " FROM clipboard_item ORDER BY " HISTORY_ORDER;
constexpr const char *searchSummariesSQL = "SELECT " SUMMARY_COLUMNS "\n"
                                           "FROM clipboard_item\n"
                                           "JOIN clipboard_item_fts ON clipboard_item.rowid = "
                                           "clipboard_item_fts.rowid\n"
                                           "WHERE clipboard_item_fts MATCH ?2\n"
                                           "ORDER BY " HISTORY_ORDER;
// One item, as a summary: the start of a long text is read from its stored bytes.
constexpr const char *itemSQL = "SELECT " SUMMARY_COLUMNS " FROM clipboard_item WHERE id = ?2";
// One item whole. A text of more than a page is left out of the row here too, and the decoder
// reads it from its stored bytes a piece at a time: in the row it would be one copy of its
// UTF-8 bytes, whole, beside the UTF-16 text made from it.
constexpr const char *wholeItemSQL =
    "SELECT id, kind, "
    "CASE WHEN byteSize > 16384 AND typeof(textContent) = 'text' THEN NULL ELSE textContent "
    "END AS textContent, byteSize > 16384 AND typeof(textContent) = 'text' AS textIsLong, "
    "url, imageRelativePath, thumbnailRelativePath, videoRelativePath, audioRelativePath, "
    "previewTitle, sourceBundleID, sourceAppName, contentHash, byteSize, isPinned, pinnedAt, "
    "createdAt, lastCopiedAt FROM clipboard_item WHERE id = ?";
// The first ?3 matches in the history order, of kind ?4 unless that is null. The `+` keeps
// SQLite from looking the matches up by id and sorting them all: it walks the history
// order's index instead and stops after ?3 matches.
constexpr const char *searchHeadSQL = "SELECT " SUMMARY_COLUMNS "\n"
                                      "FROM clipboard_item\n"
                                      "WHERE +clipboard_item.id IN (SELECT rowid FROM "
                                      "clipboard_item_fts WHERE clipboard_item_fts MATCH ?2)\n"
                                      "  AND (?4 IS NULL OR clipboard_item.kind = ?4)\n"
                                      "ORDER BY " HISTORY_ORDER " LIMIT ?3";
// The same for a word that few items hold: the matches are looked up by id and sorted.
constexpr const char *searchHeadBySortSQL =
    "SELECT " SUMMARY_COLUMNS "\n"
    "FROM clipboard_item\n"
    "JOIN clipboard_item_fts ON clipboard_item.rowid = clipboard_item_fts.rowid\n"
    "WHERE clipboard_item_fts MATCH ?2 AND (?4 IS NULL OR clipboard_item.kind = ?4)\n"
    "ORDER BY " HISTORY_ORDER " LIMIT ?3";
constexpr const char *summaryByIdSQL =
    "SELECT " SUMMARY_COLUMNS " FROM clipboard_item WHERE id = ?2";
constexpr const char *firstSummariesSQL =
    "SELECT " SUMMARY_COLUMNS " FROM clipboard_item ORDER BY " HISTORY_ORDER " LIMIT ?2";
#undef SUMMARY_COLUMNS
// Only the id: reading the row whole would load (and decode) its text, which for a long
// one is megabytes for a look-up.
constexpr const char *duplicateSQL =
    "SELECT \"id\" FROM \"clipboard_item\" WHERE \"contentHash\" = ? "
    "ORDER BY \"lastCopiedAt\" DESC LIMIT 1";
// A repeated copy changes these three columns and no other: the text and the other indexed
// columns are left out, so the full-text index is not touched.
constexpr const char *bumpSQL = "UPDATE \"clipboard_item\" SET \"lastCopiedAt\" = ?, "
                                "\"sourceBundleID\" = ?, \"sourceAppName\" = ? WHERE \"id\" = ?";
constexpr const char *setPinnedSQL =
    "UPDATE clipboard_item SET isPinned = ?, pinnedAt = ? WHERE id = ?";
constexpr const char *deleteSQL = "DELETE FROM \"clipboard_item\" WHERE \"id\" = ?";
constexpr const char *deleteUnpinnedSQL = "DELETE FROM \"clipboard_item\" WHERE \"isPinned\" = 0";
constexpr const char *deleteEverythingSQL = "DELETE FROM \"clipboard_item\"";
constexpr const char *pruneByAgeSQL =
    "DELETE FROM clipboard_item WHERE isPinned = 0 AND lastCopiedAt < ?";
constexpr const char *pruneByCountSQL = "DELETE FROM clipboard_item\n"
                                        "WHERE isPinned = 0\n"
                                        "  AND id NOT IN (\n"
                                        "    SELECT id FROM clipboard_item\n"
                                        "    WHERE isPinned = 0\n"
                                        "    ORDER BY lastCopiedAt DESC\n"
                                        "    LIMIT ?\n"
                                        "  )";

// The first ?1 ids of the history order, of kind ?2 unless that is null.
constexpr const char *historyIdsSQL =
    "SELECT id FROM clipboard_item WHERE (?2 IS NULL OR kind = ?2) ORDER BY " HISTORY_ORDER
    " LIMIT ?1";
constexpr const char *itemMatchesSQL =
    "SELECT 1 FROM clipboard_item_fts WHERE clipboard_item_fts MATCH ?1 AND rowid = ?2";
constexpr const char *matchCountSQL =
    "SELECT count(*) FROM clipboard_item_fts WHERE clipboard_item_fts MATCH ?";

// The matches of ?1 in the history order, with what tells whether a list entry still shows
// the row (its pin and its last copy): the history order's index holds all of it, so no
// row of the table is read and nothing is sorted.
constexpr const char *searchOrderSQL =
    "SELECT id, isPinned, lastCopiedAt FROM clipboard_item\n"
    "WHERE +id IN (SELECT rowid FROM clipboard_item_fts WHERE clipboard_item_fts MATCH ?1)\n"
    "ORDER BY " HISTORY_ORDER;

#undef HISTORY_ORDER

constexpr const char *countAllSQL = "SELECT count(*) FROM clipboard_item";
// Only the rows that can keep files (read through their own index), and none of their texts.
const std::string mediaReferencesSQL =
    "SELECT kind, imageRelativePath, thumbnailRelativePath, videoRelativePath, "
    "audioRelativePath FROM clipboard_item WHERE " +
    std::string(AppDatabase::mediaRowsCondition);
constexpr const char *countUnpinnedSQL = "SELECT count(*) FROM clipboard_item WHERE isPinned = 0";
constexpr const char *countOlderUnpinnedSQL =
    "SELECT count(*) FROM clipboard_item WHERE isPinned = 0 AND lastCopiedAt < ?";
constexpr const char *fullTextDeleteTrigger = "__clipboard_item_fts_ad";
constexpr const char *rebuildFullTextSQL =
    "INSERT INTO \"clipboard_item_fts\"(\"clipboard_item_fts\") VALUES ('rebuild')";

// Room for the pages a sweep of a large history changes, so they are written to the log
// once rather than every time the writer's small cache pushes them out.
constexpr int sweepCacheKiB = 32 * 1024;
// What the scan for media references may keep cached.
constexpr int mediaScanCacheKiB = 1024;
// What a read of summaries (the whole history's or the first rows') or of one item may keep
// cached. It follows the history-order
// index and so sorts nothing, but every row whose text spills onto overflow pages has its
// whole chain read, since the columns after the text are stored at its end: with a large
// cache those pages (the size of every long text together) would stay in memory until the
// pool goes quiet, only to be thrown away by the next commit.
constexpr int summaryScanCacheKiB = 1024;
// What a read of one item, whole or its start, may keep cached: a long text's pages are read
// once (the columns after the text are stored at its end, so even the start of a text walks
// its whole chain), and in a cache of the reader's size they would stay in memory beside the
// text made of them.
constexpr int oneItemCacheKiB = 256;
// Below this many removed rows the full-text index is kept in step row by row.
constexpr qint64 bulkSweepRows = 1000;

// The entries of an observation's previous list, looked up alongside the rows of the
// next read. Both lists are in the history order and a commit changes few rows, so the
// entry of a row is nearly always at the cursor or a few entries below it (below a row
// that was removed or moved up); a row not found there is decoded.
class PreviousEntries
{
public:
    explicit PreviousEntries(const ClipboardItemList &list) : m_list(list) {}

    std::optional<qsizetype> find(const ClipboardItemList::StoredState &state)
    {
        constexpr qsizetype window = 8;
        const qsizetype end = std::min(m_list.size(), m_cursor + window);
        for (qsizetype i = m_cursor; i < end; ++i) {
            if (m_list.idAt(i) != state.id)
                continue;
            if (!m_list.entryHasState(i, state))
                return std::nullopt;
            m_cursor = i + 1;
            return i;
        }
        return std::nullopt;
    }

private:
    const ClipboardItemList &m_list;
    qsizetype m_cursor = 0;
};

// With `previous` (the last list read by the same statement), the entries of rows that did
// not change are taken over from it rather than decoded: after a copy, the new list shares
// all but one entry's texts with the one before, so a read allocates little more than its
// array, and the heap is not strewn with the texts of lists that were let go.
ClipboardItemList fetchItems(Connection &db, const char *sql, StatementArguments arguments,
                             qsizetype expectedCount = 0,
                             const ClipboardItemList *previous = nullptr)
{
    Statement &statement = db.cachedStatement(sql);
    const ClipboardItemRecord::Decoder decode(statement);
    ClipboardItemList items;
    if (expectedCount > 0)
        items.reserve(expectedCount);
    std::optional<PreviousEntries> reusable;
    if (previous && !previous->isEmpty())
        reusable.emplace(*previous);
    statement.bind(std::move(arguments));
    const StatementRun run(statement);
    while (statement.step()) {
        const Row row = statement.row();
        if (reusable) {
            if (const auto state = decode.storedState(row)) {
                if (const std::optional<qsizetype> index = reusable->find(*state)) {
                    items.appendEntryOf(*previous, *index);
                    continue;
                }
            }
        }
        items.append(decode(row));
    }
    return items;
}

// The instant `seconds` before `now`, held inside the dates the database can store. None
// for an age that is not a number: no item is older than that.
std::optional<QDateTime> cutoff(const QDateTime &now, double seconds)
{
    if (std::isnan(seconds))
        return std::nullopt;
    constexpr double limit = 400.0 * 365 * 86400 * 1000 * 30; // beyond year 0...9999 either way
    const double ms = std::clamp(seconds * 1000.0, -limit, limit);
    return now.addMSecs(-qint64(ms));
}

// The first `count` items matching `pattern` in the history order, of `kind` unless that
// is null. Collecting every match costs in proportion to how many items match: for a word
// that a large share of the history holds, the first matches are among the first rows of
// the history, and asking the full-text index about those rows one by one finds them at
// once instead. Only when the first rows tried show that fewer than one row in three
// matches is every match collected and the history order's index walked for them, or, when
// only a few items match, are those sorted.
ClipboardItemList searchHead(Connection &db, const std::string &pattern, int count,
                             const DatabaseValue &kind)
{
    // Each try costs about what collecting a few thousand matches does: below one match in
    // three rows, collecting costs less.
    constexpr int triedPerMatch = 3;
    constexpr int firstTries = 24; // enough rows to tell the share of matches
    const int tried = triedPerMatch * count;
    std::vector<qint64> ids;
    bool wholeHistorySeen = false;
    {
        Statement &order = db.cachedStatement(historyIdsSQL);
        Statement &matches = db.cachedStatement(itemMatchesSQL);
        const StatementRun run(order);
        order.bind({tried, kind});
        int seen = 0;
        while (qsizetype(ids.size()) < count) {
            if (!order.step()) {
                wholeHistorySeen = seen < tried;
                break;
            }
            ++seen;
            const qint64 id = order.row().int64(0);
            const StatementRun probe(matches);
            matches.bind({pattern, id});
            if (matches.step())
                ids.push_back(id);
            if (seen >= firstTries && qsizetype(ids.size()) * triedPerMatch < seen)
                break; // too few match: collecting them all costs less
        }
    }
    if (qsizetype(ids.size()) < count && !wholeHistorySeen) {
        // Few matches are sorted in less time than the history's index takes to walk.
        constexpr qint64 sortedPerMatch = 16;
        const bool few = db.integerValue(matchCountSQL, {pattern}) <= sortedPerMatch * count;
        return fetchItems(db, few ? searchHeadBySortSQL : searchHeadSQL,
                          {ClipboardRepository::summaryTextLength, pattern, count, kind}, count);
    }
    ClipboardItemList items;
    items.reserve(qsizetype(ids.size()));
    for (const qint64 id : ids)
        items.append(
            fetchItems(db, summaryByIdSQL, {ClipboardRepository::summaryTextLength, id}, 1));
    return items;
}

// Up to this many matches, a search reads and sorts their summaries; beyond, it takes them
// from the history's list (searchFromHistory).
constexpr qint64 sortedSearchLimit = 1000;

// The summaries of the items matching `pattern`, in the history order, with the entries of
// `history` (the newest list of the whole history's summaries) for the rows it still shows
// as stored: a result of tens of thousands of items then shares their texts with that list
// instead of holding a copy of each, and comes from the history order's index without the
// rows being read or sorted. A row `history` lacks (copied since), or shows as it was before
// a later copy or pin, is read. Pinned rows are always read: they are few.
//
// Both lists are in the history order, so one walk down `history` beside the matches finds
// every entry: the unpinned ones are ordered by their last copy, and an entry is looked for
// only among those copied at the same instant as the match.
ClipboardItemList searchFromHistory(Connection &db, const std::string &pattern,
                                    const ClipboardItemList &history, qsizetype matchCount)
{
    // The entries found in `history` are held as positions in it: four bytes each rather
    // than a copy of the entry (the list shares `history`, which the history's observers
    // hold anyway).
    ClipboardItemList items = ClipboardItemList::referencing(history);
    items.reserve(matchCount);
    qsizetype cursor = 0;
    while (cursor < history.size() && history.isPinnedAt(cursor))
        ++cursor;
    const auto placeInHistory = [&](qint64 id, const QDateTime &lastCopiedAt) -> qsizetype {
        while (cursor < history.size() && history.lastCopiedAtAt(cursor) > lastCopiedAt)
            ++cursor;
        for (qsizetype at = cursor;
             at < history.size() && history.lastCopiedAtAt(at) == lastCopiedAt; ++at) {
            if (history.idAt(at) == id)
                return at;
        }
        return -1;
    };
    Statement &order = db.cachedStatement(searchOrderSQL);
    const StatementRun run(order);
    order.bind({pattern});
    while (order.step()) {
        const Row row = order.row();
        const qint64 id = row.int64(0);
        const std::optional<QDateTime> lastCopiedAt = ClipboardItemRecord::storedDate(row.utf8(2));
        const qsizetype place =
            !row.boolean(1) && lastCopiedAt ? placeInHistory(id, *lastCopiedAt) : qsizetype(-1);
        if (place >= 0 && !history.isPinnedAt(place))
            items.appendEntryOf(history, place);
        else
            items.append(
                fetchItems(db, summaryByIdSQL, {ClipboardRepository::summaryTextLength, id}, 1));
    }
    return items;
}

// Runs `read`, a read that searches the full-text index. A read that meets a damaged index
// has the index rebuilt from the rows and reads again, on a snapshot taken after the
// rebuild: the user sees the matches rather than an empty result. Damage a rebuild cannot
// get past goes to the history's damage handler (on the GUI thread), as damage met by any
// other read does.
template <typename Read>
auto readMendingFullText(Connection &db, const std::weak_ptr<DatabasePool> &pool, Read &&read)
    -> std::invoke_result_t<Read &>
{
    const std::uint64_t rebuildsSeen = HistoryIndexes::fullTextRebuildCount();
    try {
        return read();
    } catch (const DatabaseError &error) {
        if (!HistoryFile::isDamage(error))
            throw;
        if (!HistoryIndexes::mendFullTextAfterSearchFailed(db.path(), error, rebuildsSeen)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [pool, error] {
                    if (const auto live = pool.lock())
                        live->reportDamage(error);
                },
                Qt::QueuedConnection);
            throw;
        }
    }
    if (db.isInsideTransaction())
        db.cachedStatement("COMMIT TRANSACTION").execute();
    db.cachedStatement("BEGIN DEFERRED TRANSACTION").execute();
    return read();
}

} // namespace

RowkitClipboardRepository::RowkitClipboardRepository(const AppDatabase &database)
    : RowkitClipboardRepository(database, Clock::system())
{
}

RowkitClipboardRepository::RowkitClipboardRepository(const AppDatabase &database,
                                                     const Clock &clock)
    : m_dbWriter(database.dbWriter())
    , m_clock(clock)
    , m_newestSummaries(std::make_shared<NewestSummaries>())
{
}

ClipboardItemListPublisher RowkitClipboardRepository::observe(std::string sql,
                                                              StatementArguments arguments,
                                                              int cacheKiB, bool searchesFullText,
                                                              std::shared_ptr<NewestSummaries> keep)
{
    std::weak_ptr<DatabasePool> weakPool = m_dbWriter;
    return ClipboardItemListPublisher([weakPool, sql = std::move(sql),
                                       arguments = std::move(arguments), cacheKiB, searchesFullText,
                                       keep](QObject *context,
                                             ClipboardItemListPublisher::OnValue onValue,
                                             ClipboardItemListPublisher::OnError onError,
                                             FirstValue first) -> DatabaseObservation {
        const auto pool = weakPool.lock();
        if (!pool)
            return {};
        // The first fetch is sized by counting the rows (the history-order index answers
        // that without touching a text), so a list of thousands of items is not grown
        // copy by copy; each re-fetch is sized like the one before it, since a commit
        // rarely changes the count by much. (The fetches of one observation never
        // overlap.)
        // The list read last is kept (shared with the one posted, so it costs nothing
        // while the observer holds that) for the next read to take its entries over.
        struct State
        {
            bool firstFetch = true;
            ClipboardItemList last;
        };
        auto state = std::make_shared<State>();
        return pool->observe<ClipboardItemList>(
            {ClipboardItem::databaseTableName},
            [sql, arguments, state, cacheKiB, weakPool, searchesFullText, keep](Connection &db) {
                std::optional<ScopedCacheSize> bounded;
                if (cacheKiB > 0)
                    bounded.emplace(db, cacheKiB);
                const qsizetype lastCount = state->last.size();
                const qsizetype expected = std::exchange(state->firstFetch, false)
                                               ? qsizetype(db.integerValue(countAllSQL))
                                               : lastCount + lastCount / 16 + 8;
                const auto fetch = [&] {
                    return fetchItems(db, sql.c_str(), arguments, expected, &state->last);
                };
                ClipboardItemList items =
                    searchesFullText ? readMendingFullText(db, weakPool, fetch) : fetch();
                state->last = items;
                if (keep)
                    keep->set(items);
                return items;
            },
            context, std::move(onValue), std::move(onError), first);
    });
}

ClipboardItemListPublisher RowkitClipboardRepository::observeAll()
{
    return observe(fetchAllSQL, {});
}

ClipboardItemListPublisher RowkitClipboardRepository::observeAllSummaries()
{
    return observe(summariesSQL, {summaryTextLength}, summaryScanCacheKiB, false,
                   m_newestSummaries);
}

ClipboardItemListPublisher RowkitClipboardRepository::search(const QString &query)
{
    return search(query, searchSQL, {});
}

ClipboardItemListPublisher RowkitClipboardRepository::searchSummaries(const QString &query)
{
    return search(query, searchSummariesSQL, {summaryTextLength});
}

SearchResultPublisher RowkitClipboardRepository::searchSummariesInParts(const QString &query,
                                                                        int firstCount)
{
    const std::optional<std::string> pattern = FtsPattern::matchingAllTokens(query);
    if (!pattern)
        return ClipboardRepository::searchSummariesInParts(query, firstCount); // one empty list
    std::weak_ptr<DatabasePool> weakPool = m_dbWriter;
    std::weak_ptr<NewestSummaries> weakHistory = m_newestSummaries;
    return SearchResultPublisher([weakPool, weakHistory, pattern = *pattern, firstCount](
                                     QObject *context, SearchResultPublisher::OnValue onValue,
                                     SearchResultPublisher::OnError onError,
                                     FirstValue first) -> DatabaseObservation {
        const auto pool = weakPool.lock();
        if (!pool)
            return {};
        // The fetches of one observation never overlap: plain state is enough.
        struct State
        {
            bool firstFetch = true;
        };
        auto state = std::make_shared<State>();
        return pool->observeWithEarlyValues<SearchResultPart>(
            {ClipboardItem::databaseTableName},
            [pattern, firstCount, state, weakHistory,
             weakPool](Connection &db, const DatabasePool::EarlyValue<SearchResultPart> &early) {
                // The rows tried, the index and the matches are read once: their pages are
                // not worth holding after the fetch.
                const ScopedCacheSize bounded(db, summaryScanCacheKiB);
                return readMendingFullText(db, weakPool, [&] {
                    if (std::exchange(state->firstFetch, false) && firstCount > 0) {
                        // One more than asked for tells whether there is more to read.
                        ClipboardItemList head =
                            searchHead(db, pattern, firstCount + 1, DatabaseValue());
                        if (head.size() <= firstCount)
                            return SearchResultPart{std::move(head), true};
                        head.resize(firstCount);
                        early(SearchResultPart{std::move(head), false});
                    }
                    const qint64 matchCount = db.integerValue(matchCountSQL, {pattern});
                    ClipboardItemList history;
                    if (const auto newest = weakHistory.lock();
                        newest && matchCount > sortedSearchLimit)
                        history = newest->get();
                    ClipboardItemList items =
                        history.isEmpty()
                            ? fetchItems(db, searchSummariesSQL, {summaryTextLength, pattern},
                                         qsizetype(matchCount))
                            : searchFromHistory(db, pattern, history, qsizetype(matchCount));
                    return SearchResultPart{std::move(items), true};
                });
            },
            context, std::move(onValue), std::move(onError), first);
    });
}

ClipboardItemList
RowkitClipboardRepository::searchFirstSummaries(const QString &query, int count,
                                                std::optional<ClipboardItemKind> kind)
{
    const std::optional<std::string> pattern = FtsPattern::matchingAllTokens(query);
    if (!pattern || count <= 0)
        return {};
    const DatabaseValue kindValue = kind ? DatabaseValue(rawValue(*kind)) : DatabaseValue();
    return m_dbWriter->read([&](Connection &db) {
        return readMendingFullText(db, std::weak_ptr<DatabasePool>(m_dbWriter),
                                   [&] { return searchHead(db, *pattern, count, kindValue); });
    });
}

namespace {

std::optional<ClipboardItem> fetchWholeItem(Connection &db, qint64 id)
{
    const ScopedCacheSize bounded(db, oneItemCacheKiB);
    const ClipboardItemList items = fetchItems(db, wholeItemSQL, {id}, 1);
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

} // namespace

std::optional<ClipboardItem> RowkitClipboardRepository::fetchItem(qint64 id, int textLength)
{
    if (textLength <= 0)
        return m_dbWriter->read([&](Connection &db) { return fetchWholeItem(db, id); });
    // The start of a long text is read from its stored bytes, so the start of a 50 MB text
    // costs what the start costs.
    const ClipboardItemList items = m_dbWriter->read([&](Connection &db) {
        const ScopedCacheSize bounded(db, oneItemCacheKiB);
        return fetchItems(db, itemSQL, {textLength, id}, 1);
    });
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

DatabaseObservation RowkitClipboardRepository::fetchItemLater(qint64 id, QObject *context,
                                                              OnFetchedItem onItem)
{
    return m_dbWriter->observe<std::optional<ClipboardItem>>(
        {}, [id](Connection &db) { return fetchWholeItem(db, id); }, context, onItem,
        [onItem](const DatabaseError &) { onItem(std::nullopt); }, FirstValue::later);
}

ClipboardItemList RowkitClipboardRepository::fetchFirstSummaries(int count)
{
    if (count <= 0)
        return {};
    return m_dbWriter->read([count](Connection &db) {
        const ScopedCacheSize bounded(db, summaryScanCacheKiB);
        return fetchItems(db, firstSummariesSQL, {summaryTextLength, count}, count);
    });
}

ClipboardItemListPublisher RowkitClipboardRepository::search(const QString &query, const char *sql,
                                                             StatementArguments arguments)
{
    const std::optional<std::string> pattern = FtsPattern::matchingAllTokens(query);
    if (!pattern) {
        // Nothing to look for: one empty list, and since nothing was read, no change can
        // make it different.
        return ClipboardItemListPublisher(
            [](QObject *context, ClipboardItemListPublisher::OnValue onValue,
               ClipboardItemListPublisher::OnError, FirstValue first) {
                if (first == FirstValue::duringSubscribe) {
                    onValue({});
                } else {
                    QMetaObject::invokeMethod(
                        context ? context : QCoreApplication::instance(),
                        [onValue] { onValue({}); }, Qt::QueuedConnection);
                }
                return DatabaseObservation();
            });
    }
    arguments.push_back(*pattern);
    return observe(sql, std::move(arguments), 0, true);
}

namespace {

// How many characters of a refreshed item's text are handed back: every text short enough to
// be read with its row comes back whole, as it was stored; of a longer one the beginning,
// as from a first copy.
constexpr int bumpedTextLength = 16384;

// The newest row with the item's hash, given the item's last copy time and source.
std::optional<ClipboardItem> bumpDuplicate(Connection &db, const ClipboardItem &item)
{
    Statement &lookup = db.cachedStatement(duplicateSQL);
    std::optional<qint64> id;
    {
        lookup.bind({item.contentHash});
        const StatementRun run(lookup);
        if (lookup.step())
            id = lookup.row().int64(0);
    }
    if (!id)
        return std::nullopt;
    db.cachedStatement(bumpSQL).execute({DatabaseDate::toText(item.lastCopiedAt),
                                         DatabaseValue(item.sourceBundleID),
                                         DatabaseValue(item.sourceAppName), *id});
    const ClipboardItemList stored = fetchItems(db, itemSQL, {bumpedTextLength, *id}, 1);
    if (stored.isEmpty())
        return std::nullopt; // (not possible inside the transaction)
    return stored.first();
}

} // namespace

std::optional<ClipboardItem> RowkitClipboardRepository::refreshDuplicate(const ClipboardItem &item)
{
    return m_dbWriter->write([&](Connection &db) { return bumpDuplicate(db, item); });
}

ClipboardItem RowkitClipboardRepository::insertOrBumpDuplicate(const ClipboardItem &item)
{
    return m_dbWriter->write([&](Connection &db) {
        if (std::optional<ClipboardItem> stored = bumpDuplicate(db, item))
            return *stored;
        ClipboardItem inserted = item;
        inserted.id = RowMapping::insert(db, ClipboardItem::databaseTableName,
                                         ClipboardItemRecord::columns(item));
        // A long text's bytes have been stored: what is handed back holds its beginning only,
        // as the lists do.
        inserted.wholeTextUtf8.reset();
        return inserted;
    });
}

void RowkitClipboardRepository::setPinned(qint64 id, bool pinned)
{
    const DatabaseValue pinnedAt =
        pinned ? DatabaseValue(DatabaseDate::toText(m_clock.now())) : DatabaseValue();
    m_dbWriter->write([&](Connection &db) {
        db.cachedStatement(setPinnedSQL).execute({pinned, pinnedAt, id});
    });
}

void RowkitClipboardRepository::deleteItem(qint64 id)
{
    m_dbWriter->write([&](Connection &db) { db.cachedStatement(deleteSQL).execute({id}); });
}

void RowkitClipboardRepository::deleteAll(bool keepingPinned)
{
    m_dbWriter->write([&](Connection &db) {
        db.cachedStatement(keepingPinned ? deleteUnpinnedSQL : deleteEverythingSQL).execute();
    });
}

// Whether a sweep removes so much of the history that indexing the rows that stay costs
// less than keeping the full-text index in step row by row: the delete trigger reads and
// tokenizes every removed text again to find its entries.
namespace {

// How many rows each statement of a sweep removes, counted through the indexes.
struct SweepCounts
{
    qint64 total = 0;
    qint64 tooOld = 0;
    qint64 beyondCount = 0;
    // Whether the sweep removes most of the rows, and many.
    bool removesMost() const
    {
        const qint64 removed = tooOld + beyondCount;
        return removed >= bulkSweepRows && removed > total - removed;
    }
};

SweepCounts sweepCounts(Connection &db, const std::optional<QString> &before, qint64 maxCount)
{
    SweepCounts counts;
    counts.total = db.integerValue(countAllSQL);
    const qint64 unpinned = db.integerValue(countUnpinnedSQL);
    counts.tooOld = before ? db.integerValue(countOlderUnpinnedSQL, {*before}) : 0;
    counts.beyondCount =
        maxCount >= 0 ? std::max<qint64>(0, unpinned - counts.tooOld - maxCount) : 0;
    return counts;
}

} // namespace

void RowkitClipboardRepository::runRetentionSweep(qint64 maxCount, std::optional<double> maxAge)
{
    const QDateTime now = m_clock.now();
    std::optional<QString> before;
    if (maxAge) {
        // Bound as the stored date text: a number would compare below every date.
        if (const auto instant = cutoff(now, *maxAge))
            before = DatabaseDate::toText(*instant);
    }
    m_dbWriter->write([&](Connection &db) {
        const ScopedCacheSize room(db, sweepCacheKiB);
        std::optional<SuspendedTrigger> rowByRowIndexing;
        const SweepCounts counts = sweepCounts(db, before, maxCount);
        if (counts.removesMost())
            rowByRowIndexing.emplace(db, fullTextDeleteTrigger);
        // A statement that removes nothing is not run: the count's statement reads every
        // row of a large history, with the write lock held, while copies wait.
        if (before && counts.tooOld > 0)
            db.cachedStatement(pruneByAgeSQL).execute({*before});
        if (counts.beyondCount > 0)
            db.cachedStatement(pruneByCountSQL).execute({maxCount});
        if (rowByRowIndexing) {
            db.execute(rebuildFullTextSQL);
            rowByRowIndexing->restore();
        }
    });
}

ClipboardItemList RowkitClipboardRepository::fetchAll()
{
    // Sized by counting first (the history-order index answers that without touching a text),
    // so the list is not moved entry by entry as it grows.
    return m_dbWriter->read([](Connection &db) {
        return fetchItems(db, fetchAllSQL, {}, qsizetype(db.integerValue(countAllSQL)));
    });
}

StoredMediaReferences RowkitClipboardRepository::fetchMediaReferences()
{
    return m_dbWriter->read([](Connection &db) {
        // Read through the partial index of the media rows; the pages of those rows are of
        // no use to the reads that follow, so they are not kept.
        const ScopedCacheSize small(db, mediaScanCacheKiB);
        StoredMediaReferences references;
        Statement &statement = db.cachedStatement(mediaReferencesSQL);
        const StatementRun run(statement);
        statement.bind({});
        auto optionalText = [](const Row &row, int column) {
            return row.isNull(column) ? std::nullopt : std::optional<QString>(row.text(column));
        };
        while (statement.step()) {
            const Row row = statement.row();
            const auto kind = clipboardItemKindFromRawValue(row.text(0));
            if (!kind)
                continue; // only the three media kinds were asked for
            references.add(ClipboardItem{.kind = *kind,
                                         .imageRelativePath = optionalText(row, 1),
                                         .thumbnailRelativePath = optionalText(row, 2),
                                         .videoRelativePath = optionalText(row, 3),
                                         .audioRelativePath = optionalText(row, 4)});
        }
        references.itemCount = db.integerValue(countAllSQL);
        return references;
    });
}

ClipboardItemList RowkitClipboardRepository::fetchFirst(int count)
{
    if (count <= 0)
        return {};
    return m_dbWriter->read(
        [count](Connection &db) { return fetchItems(db, fetchFirstSQL, {count}, count); });
}

} // namespace tolvi
