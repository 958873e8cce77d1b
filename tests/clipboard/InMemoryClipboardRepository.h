/*
 * An in-memory ClipboardRepository for tests. It keeps rows in a list, gives each new row the next
 * id, refreshes an existing row with the same content hash instead of adding one, and orders rows
 * as the history shows them. The retention sweep prunes by age and count and never touches pinned
 * rows. Public switches make inserts, fetches or sweeps throw a DatabaseError with `failureCode`,
 * and counters and `lastSweep` record what callers asked for. The injected Clock supplies pin
 * times and the age cutoff, so tests control both.
 */
#pragma once

#include "database/ClipboardRepository.h"
#include "platform/Clock.h"

#include <algorithm>

namespace tolvi::test {

// The history store's rules in memory (duplicate refresh by content hash, history order,
// pruning), with switches that make a call fail as the database would.
class InMemoryClipboardRepository final : public ClipboardRepository
{
public:
    // The clock is held by reference and must outlive the repository.
    explicit InMemoryClipboardRepository(const Clock &clock) : m_clock(clock) {}

    // Makes both refreshDuplicate and insertOrBumpDuplicate throw before touching any row.
    bool failInserts = false;
    bool failFetches = false;
    bool failSweeps = false;
    int failureCode = 10; // SQLite's result code of the failures: an I/O error
    // Counts every insertOrBumpDuplicate call, including calls that then throw.
    int insertCalls = 0;

    // The subscribe function calls onValue once with the current fetchAll() result and ignores the
    // error handler and the FirstValue argument. With failFetches set, the throw escapes from the
    // subscription itself.
    ClipboardItemListPublisher observeAll() override
    {
        return ClipboardItemListPublisher([this](QObject *, auto onValue, auto, FirstValue) {
            onValue(fetchAll());
            return DatabaseObservation();
        });
    }
    // The query is ignored: a search yields the same list as observeAll.
    ClipboardItemListPublisher search(const QString &) override { return observeAll(); }

    // Picks the most recently copied row with the same hash, moves its copy time and source app to
    // the new item's, and returns a copy of the updated row. Every other field of the stored row,
    // including its id and pin state, stays as it was.
    std::optional<ClipboardItem> refreshDuplicate(const ClipboardItem &item) override
    {
        if (failInserts)
            throw failure();
        ClipboardItem *duplicate = nullptr;
        for (ClipboardItem &row : m_rows)
            if (row.contentHash == item.contentHash &&
                (!duplicate || row.lastCopiedAt > duplicate->lastCopiedAt))
                duplicate = &row;
        if (!duplicate)
            return std::nullopt;
        duplicate->lastCopiedAt = item.lastCopiedAt;
        duplicate->sourceBundleID = item.sourceBundleID;
        duplicate->sourceAppName = item.sourceAppName;
        return *duplicate;
    }

    ClipboardItem insertOrBumpDuplicate(const ClipboardItem &item) override
    {
        // Counted before the failure check, so a test can see that an insert was attempted even
        // when it failed.
        ++insertCalls;
        if (failInserts)
            throw failure();
        // A duplicate is returned as it now stands and no new id is used.
        if (std::optional<ClipboardItem> duplicate = refreshDuplicate(item))
            return *duplicate;
        ClipboardItem stored = item;
        // Ids start at 1 and are never reused, even after deletions.
        stored.id = ++m_lastId;
        // The caller gets the item as given, holding only the beginning of a long text. The row
        // kept here is built from the whole UTF-8 bytes, so a later fetchAll returns the full text
        // with textIsCut false.
        stored.wholeTextUtf8.reset();
        ClipboardItem row = stored;
        if (item.wholeTextUtf8) {
            // Kept whole, as the database keeps it; handed back as given, beginning only.
            row.textContent = QString::fromUtf8(*item.wholeTextUtf8);
            row.textIsCut = false;
        }
        m_rows.append(row);
        return stored;
    }

    void setPinned(qint64 id, bool pinned) override
    {
        for (ClipboardItem &row : m_rows)
            if (row.id == id) {
                row.isPinned = pinned;
                // Unpinning clears pinnedAt, so re-pinning takes a fresh time and moves the row to
                // the end of the pinned block.
                row.pinnedAt = pinned ? std::optional(m_clock.now()) : std::nullopt;
            }
    }
    void deleteItem(qint64 id) override
    {
        m_rows.removeIf([&](const ClipboardItem &row) { return row.id == id; });
    }
    void deleteAll(bool keepingPinned) override
    {
        // With keepingPinned false, every row goes; otherwise only unpinned rows.
        m_rows.removeIf([&](const ClipboardItem &row) { return !keepingPinned || !row.isPinned; });
    }

    void runRetentionSweep(qint64 maxCount, std::optional<double> maxAge) override
    {
        if (failSweeps)
            throw failure();
        // Recorded before any row is removed, so tests can check the arguments even when nothing
        // is pruned.
        lastSweep = {maxCount, maxAge};
        if (maxAge) {
            // maxAge is in seconds: 60 gives a limit of now minus 60000 ms, and unpinned rows
            // copied strictly before it are removed.
            const QDateTime limit = m_clock.now().addMSecs(qint64(*maxAge * -1000));
            m_rows.removeIf([&](const ClipboardItem &row) {
                return !row.isPinned && row.lastCopiedAt < limit;
            });
        }
        // A negative count means no count limit; the age pruning above has still run.
        if (maxCount < 0)
            return;
        QList<ClipboardItem> unpinned;
        for (const ClipboardItem &row : m_rows)
            if (!row.isPinned)
                unpinned.append(row);
        std::stable_sort(unpinned.begin(), unpinned.end(), [](const auto &a, const auto &b) {
            return a.lastCopiedAt > b.lastCopiedAt;
        });
        // Keeps the newest maxCount unpinned rows. For example, maxCount 2 with five unpinned rows
        // deletes the three oldest, and maxCount 0 deletes them all.
        for (qsizetype i = maxCount; i < unpinned.size(); ++i)
            deleteItem(*unpinned[i].id);
    }

    ClipboardItemList fetchAll() override
    {
        if (failFetches)
            throw failure();
        QList<ClipboardItem> list = m_rows;
        // Pinned rows come first, oldest pin first; unpinned rows follow, newest copy first. The
        // stable sort keeps insertion order among equal times.
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
            if (a.isPinned != b.isPinned)
                return a.isPinned;
            if (a.isPinned)
                return a.pinnedAt < b.pinnedAt;
            return a.lastCopiedAt > b.lastCopiedAt;
        });
        return list;
    }

    struct Sweep
    {
        qint64 maxCount = 0;
        std::optional<double> maxAge;
    };
    std::optional<Sweep> lastSweep;

private:
    DatabaseError failure() const
    {
        // Only code 10 gets the I/O message; any other code is reported as a malformed database.
        return DatabaseError(failureCode, failureCode == 10 ? "disk I/O error"
                                                            : "database disk image is malformed");
    }

    const Clock &m_clock;
    QList<ClipboardItem> m_rows;
    qint64 m_lastId = 0;
};

} // namespace tolvi::test
