#pragma once

#include "database/AppDatabase.h"
#include "database/ClipboardRepository.h"

#include <memory>
#include <mutex>

namespace tolvi {

class Clock;

// The history store on the history database. Every call reads or writes the database, each
// write in one transaction; all it keeps is the newest list of the whole history's
// summaries, shared with that list's observers, for searches to take their entries from.
class RowkitClipboardRepository final : public ClipboardRepository
{
public:
    explicit RowkitClipboardRepository(const AppDatabase &database);
    // `clock` gives "now" for pin times and the age limit.
    RowkitClipboardRepository(const AppDatabase &database, const Clock &clock);

    ClipboardItemListPublisher observeAll() override;
    ClipboardItemListPublisher search(const QString &query) override;
    ClipboardItemListPublisher observeAllSummaries() override;
    ClipboardItemListPublisher searchSummaries(const QString &query) override;
    // The first part is read through the history order's index, keeping only the items
    // that match, so it costs the same however many items match. The whole list of a word
    // that many items hold shares its entries with the newest list of observeAllSummaries(),
    // while one is observed: it holds little more than its own array.
    SearchResultPublisher searchSummariesInParts(const QString &query, int firstCount) override;
    ClipboardItemList searchFirstSummaries(const QString &query, int count,
                                           std::optional<ClipboardItemKind> kind) override;
    // With a `textLength`, only the start of the text is read from the file, however long
    // the text is.
    std::optional<ClipboardItem> fetchItem(qint64 id, int textLength = 0) override;
    DatabaseObservation fetchItemLater(qint64 id, QObject *context, OnFetchedItem onItem) override;
    ClipboardItemList fetchFirstSummaries(int count) override;
    ClipboardItem insertOrBumpDuplicate(const ClipboardItem &item) override;
    std::optional<ClipboardItem> refreshDuplicate(const ClipboardItem &item) override;
    void setPinned(qint64 id, bool pinned) override;
    void deleteItem(qint64 id) override;
    void deleteAll(bool keepingPinned) override;
    void runRetentionSweep(qint64 maxCount, std::optional<double> maxAge) override;
    ClipboardItemList fetchAll() override;
    // Reads only the head of the history: what the tray menu needs, without reading the
    // whole history.
    ClipboardItemList fetchFirst(int count) override;
    StoredMediaReferences fetchMediaReferences() override;

private:
    // The newest list of the whole history's summaries; set and read on the readers'
    // threads.
    class NewestSummaries
    {
    public:
        void set(const ClipboardItemList &list)
        {
            const std::lock_guard lock(m_mutex);
            m_list = list;
        }
        ClipboardItemList get() const
        {
            const std::lock_guard lock(m_mutex);
            return m_list;
        }

    private:
        mutable std::mutex m_mutex;
        ClipboardItemList m_list;
    };

    // A positive `cacheKiB` bounds the reader's page cache while each fetch runs. A fetch
    // that `searchesFullText` mends a damaged full-text index and reads again. `keep`
    // receives every list read.
    ClipboardItemListPublisher observe(std::string sql, StatementArguments arguments,
                                       int cacheKiB = 0, bool searchesFullText = false,
                                       std::shared_ptr<NewestSummaries> keep = nullptr);
    ClipboardItemListPublisher search(const QString &query, const char *sql,
                                      StatementArguments arguments);

    std::shared_ptr<DatabasePool> m_dbWriter;
    const Clock &m_clock;
    std::shared_ptr<NewestSummaries> m_newestSummaries;
};

} // namespace tolvi
