#pragma once

#include "database/AppDatabase.h"
#include "database/ClipboardRepository.h"

#include <memory>

namespace tolvi {

class Clock;

// The history store on the history database. It keeps no state of its own: every call
// reads or writes the database, each write in one transaction.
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
    // that match, so it costs the same however many items match.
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
    // A positive `cacheKiB` bounds the reader's page cache while each fetch runs. A fetch
    // that `searchesFullText` mends a damaged full-text index and reads again.
    ClipboardItemListPublisher observe(std::string sql, StatementArguments arguments,
                                       int cacheKiB = 0, bool searchesFullText = false);
    ClipboardItemListPublisher search(const QString &query, const char *sql,
                                      StatementArguments arguments);

    std::shared_ptr<DatabasePool> m_dbWriter;
    const Clock &m_clock;
};

} // namespace tolvi
