#pragma once

#include "rowkit/BackgroundReader.h"
#include "rowkit/Connection.h"
#include "rowkit/DatabaseObservation.h"
#include "rowkit/FullTextMerger.h"
#include "rowkit/QuietPeriod.h"
#include "rowkit/WalCheckpointer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace tolvi {

struct DatabasePoolConfiguration
{
    int maximumReaderCount = 5;
    std::chrono::milliseconds busyTimeout{10000};
    // The most memory each reader's page cache may hold, in KiB. SQLite also lets an
    // ORDER BY sort this much in memory before it spills sorted runs to temporary files,
    // so a list fetch whose rows hold megabytes of text must fit in it. The writer keeps
    // SQLite's small default: it sorts nothing large, and what its cache holds after a
    // large delete would stay allocated for the life of the process.
    int readerCacheSizeKiB = 65536;
    // The same for the readers of the background threads, which re-fetch observed lists
    // after commits. A commit empties every other connection's cache, so a large one would
    // only hold the pages of one fetch until the next; what they sort (lists for display)
    // is small.
    int backgroundReaderCacheSizeKiB = 8192;
    // The page size of a database file created by the pool (an existing file keeps its own).
    // Larger pages mean fewer reads when a list fetch starts from an emptied page cache, and
    // shorter overflow chains for long texts, at the price of writing more per small insert.
    int pageSize = 16384;
    // The write-ahead log is copied back into the database file on a thread of the pool's
    // own once it holds this many pages, instead of by the commit that filled it.
    int framesPerCheckpoint = 1000;
    // Once the pool has had no read or write for this long, every idle connection hands its
    // page cache back and `afterIdleRelease` runs (on the pool's thread): a large cache
    // serves a burst of searches and fetches, but is not held while nothing happens.
    std::chrono::milliseconds idleReleaseDelay{5000};
    std::function<void()> afterIdleRelease;
    // How the full-text indexes given to mergeFullTextInBackground() are merged.
    FullTextMerger::Pacing fullTextMerging;
};

// The reads and writes of a pool under way, and how many have ended: for housekeeping on
// threads of its own that gives way to them. Safe on any thread.
class PoolActivity
{
public:
    void begin() { m_underWay.fetch_add(1, std::memory_order_relaxed); }
    void end()
    {
        m_ended.fetch_add(1, std::memory_order_relaxed);
        m_underWay.fetch_sub(1, std::memory_order_relaxed);
    }
    bool isUnderWay() const { return m_underWay.load(std::memory_order_relaxed) > 0; }
    std::uint64_t endedCount() const { return m_ended.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_underWay{0};
    std::atomic<std::uint64_t> m_ended{0};
};

// One database file in WAL mode, reached through one writer connection and up to
// `maximumReaderCount` read-only reader connections.
//
// The pool belongs to the thread that made it (the GUI thread): writes and reads run
// synchronously on the caller's thread, the single writer serialises every transaction,
// and observations deliver their values later through that thread's event loop.
class DatabasePool
{
public:
    // Opens the writer (creating the file owner-only when missing), switches the file to WAL
    // and sets the writer's and the readers' pragmas. Throws DatabaseError naming the path
    // when the path is not a regular file (a link included) or the file cannot be opened, is
    // not a database, cannot be written, or refuses WAL.
    explicit DatabasePool(const QString &path, DatabasePoolConfiguration configuration = {});
    ~DatabasePool();
    DatabasePool(const DatabasePool &) = delete;
    DatabasePool &operator=(const DatabasePool &) = delete;

    const QString &path() const { return m_path; }

    // Told, once and through the event loop, when SQLite reports the file damaged
    // (SQLITE_CORRUPT or SQLITE_NOTADB) during a write or a read. The failing call still
    // throws to its caller.
    void setDamageHandler(std::function<void(const DatabaseError &)> handler);
    // Closes every connection, runs `between` (which may move or replace the file at the
    // path) and opens the file at the path again with the same settings; observations stay
    // registered. Readers and the writer must be idle. When `between` throws, the file is
    // opened again all the same and the exception passes on.
    void replaceFile(const std::function<void()> &between);
    // Rows of `table` deleted through the writer since the file was opened; reading it is
    // no database activity.
    std::uint64_t deletedRowCount(const std::string &table) const
    {
        return m_writer ? m_writer->deletedRowCount(table) : 0;
    }
    // Damage found by a reader of its own (a check of the whole file), handled like damage
    // found by the pool's own reads and writes: the damage handler is told, once.
    void reportDamage(const DatabaseError &error) { checkForDamage(error); }
    // The pragmas of every connection that writes to the file, for connections of its own
    // (freed pages are zeroed, as the writer's are).
    static void setUpWriting(Connection &connection);
    // The reads and writes of the pool, the background re-fetches included.
    std::shared_ptr<const PoolActivity> activity() const { return m_activity; }
    // Has every observation fetch again, as after a commit that changed all tables. Never
    // throws: when the file cannot be read, nothing is announced (damage is reported).
    void announceAllTablesChanged();
    // Turns off the merging of the FTS5 table `table` during writes and merges it on a
    // thread of the pool's own after the commits that change it instead, so no commit of
    // the writer pays for merging the segments of earlier ones. The setting is kept in the
    // file; the background merging lasts until the file is replaced (call again then).
    void mergeFullTextInBackground(const std::string &table);
    // Blocks until the background merges due so far are done (tests and benchmarks).
    void waitForFullTextMerges();
    // Has every idle connection hand its page cache back and runs `afterIdleRelease` now,
    // as the pool does by itself once it has been quiet for `idleReleaseDelay`: for a caller
    // that knows the burst of reads is over (the history panel was closed).
    void releaseIdleMemory();

    // Runs `work(Connection &)` inside one immediate transaction on the writer and commits;
    // any exception rolls the whole transaction back and propagates. Returns what `work`
    // returns.
    template <typename Work> auto write(Work &&work) -> std::invoke_result_t<Work, Connection &>;

    // Runs `work` on the writer outside any transaction (migrations manage their own).
    template <typename Work>
    auto writeWithoutTransaction(Work &&work) -> std::invoke_result_t<Work, Connection &>;

    // Runs `work` on an idle reader inside a deferred transaction, so all its statements
    // see the same committed state.
    template <typename Work> auto read(Work &&work) -> std::invoke_result_t<Work, Connection &>;

    // Observes the result of `fetch`: `onValue` receives the current value (at once, during
    // this call, read on a reader of this thread; or, with FirstValue::later, read in the
    // background and delivered through `context`'s event loop), and then, through that event
    // loop, the newest value after the committed transactions that changed a row of one of
    // `tables`. Re-fetches run on background connections, never inside the commit, so a
    // commit costs the writing thread nothing for its observers; commits that follow each
    // other quickly are seen together, and a value is dropped when a newer one is already on
    // its way, so values never arrive out of commit order. `fetch` must therefore be safe to
    // run on another thread. A failed fetch reports to `onError` and ends the observation.
    // An empty `tables` never fetches again. The returned handle stops the observation when
    // destroyed; values queued for delivery are then dropped.
    template <typename Value>
    [[nodiscard]] DatabaseObservation
    observe(std::vector<std::string> tables, std::function<Value(Connection &)> fetch,
            QObject *context, std::function<void(const Value &)> onValue,
            std::function<void(const DatabaseError &)> onError = {},
            FirstValue first = FirstValue::duringSubscribe);

    // observe() for a fetch that can hand over a value before it returns its own (the start
    // of a long list, read first): it calls the function it is given with that value, which
    // reaches `onValue` before the fetch's own value and is dropped like any value that a
    // newer one has overtaken. Values handed over while the first value is read during
    // subscribe() are dropped: the caller gets the whole value at once.
    template <typename Value> using EarlyValue = std::function<void(Value)>;
    template <typename Value>
    [[nodiscard]] DatabaseObservation
    observeWithEarlyValues(std::vector<std::string> tables,
                           std::function<Value(Connection &, const EarlyValue<Value> &)> fetch,
                           QObject *context, std::function<void(const Value &)> onValue,
                           std::function<void(const DatabaseError &)> onError = {},
                           FirstValue first = FirstValue::duringSubscribe);

    // Calls `onCommit` on the pool's thread right after every committed transaction that
    // changed a row of one of `tables`, for as long as the returned handle lives. It reads
    // nothing: it runs inside the writer's turn, so it may note or schedule work but not
    // write.
    [[nodiscard]] DatabaseObservation observeCommits(std::vector<std::string> tables,
                                                     std::function<void()> onCommit);

    // Blocks until the background re-fetches started so far have posted their values
    // (tests and benchmarks; the values still arrive through the event loop).
    void waitForObservations() { m_background->waitUntilIdle(); }

private:
    static constexpr int genericErrorCode = 1; // SQLITE_ERROR
    class WriterAccess;
    void open();
    void checkForDamage(const DatabaseError &error);
    Connection &acquireReader();
    void releaseReader(Connection &reader);
    void commitDidChange(const std::set<std::string> &tables);
    void scheduleRefetch(const std::shared_ptr<ObserverRegistration> &registration);
    // Queues `call` on the GUI thread; callable from any thread.
    static void postToMainThread(std::function<void()> call);

    QString m_path;
    DatabasePoolConfiguration m_configuration;
    std::unique_ptr<Connection> m_writer;
    bool m_writerBusy = false;
    std::vector<std::unique_ptr<Connection>> m_readers;
    std::vector<Connection *> m_idleReaders;
    std::shared_ptr<ObserverRegistry> m_observers;
    std::unique_ptr<WalCheckpointer> m_checkpointer; // after m_writer: detaches before it closes
    std::unique_ptr<FullTextMerger> m_merger;        // made by the first table to merge
    std::unique_ptr<QuietPeriod> m_quietPeriod;
    std::function<void(const DatabaseError &)> m_damageHandler;
    bool m_damageReported = false;
    std::shared_ptr<PoolActivity> m_activity = std::make_shared<PoolActivity>();
    std::unique_ptr<BackgroundReader> m_background; // last: its threads stop first
};

// Marks the writer busy for the scope: the writer is not re-entrant, since a nested
// transaction would commit or roll back its caller's work.
class DatabasePool::WriterAccess
{
public:
    explicit WriterAccess(DatabasePool &pool);
    ~WriterAccess()
    {
        m_pool.m_writerBusy = false;
        m_pool.m_activity->end();
        if (m_pool.m_quietPeriod)
            m_pool.m_quietPeriod->note();
    }
    Connection &connection() { return *m_pool.m_writer; }

private:
    DatabasePool &m_pool;
};

template <typename Work>
auto DatabasePool::write(Work &&work) -> std::invoke_result_t<Work, Connection &>
{
    WriterAccess access(*this);
    Connection &db = access.connection();
    db.cachedStatement("BEGIN IMMEDIATE TRANSACTION").execute();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work, Connection &>>) {
            work(db);
            db.cachedStatement("COMMIT TRANSACTION").execute();
        } else {
            auto result = work(db);
            db.cachedStatement("COMMIT TRANSACTION").execute();
            return result;
        }
    } catch (...) {
        if (db.isInsideTransaction()) {
            try {
                db.cachedStatement("ROLLBACK TRANSACTION").execute();
            } catch (...) {
                // The original failure is the one to report.
            }
        }
        try {
            throw;
        } catch (const DatabaseError &error) {
            checkForDamage(error);
            throw;
        }
    }
}

template <typename Work>
auto DatabasePool::writeWithoutTransaction(Work &&work) -> std::invoke_result_t<Work, Connection &>
{
    WriterAccess access(*this);
    return work(access.connection());
}

template <typename Work>
auto DatabasePool::read(Work &&work) -> std::invoke_result_t<Work, Connection &>
{
    Connection &db = acquireReader();
    m_activity->begin();
    struct Release
    {
        DatabasePool &pool;
        Connection &db;
        ~Release()
        {
            pool.m_activity->end();
            pool.releaseReader(db);
        }
    } release{*this, db};
    return BackgroundReader::readTransaction(
        db, [&](Connection &connection) -> std::invoke_result_t<Work, Connection &> {
            try {
                return work(connection);
            } catch (const DatabaseError &error) {
                checkForDamage(error);
                throw;
            }
        });
}

template <typename Value>
DatabaseObservation
DatabasePool::observe(std::vector<std::string> tables, std::function<Value(Connection &)> fetch,
                      QObject *context, std::function<void(const Value &)> onValue,
                      std::function<void(const DatabaseError &)> onError, FirstValue first)
{
    return observeWithEarlyValues<Value>(
        std::move(tables),
        [fetch = std::move(fetch)](Connection &db, const EarlyValue<Value> &) { return fetch(db); },
        context, std::move(onValue), std::move(onError), first);
}

template <typename Value>
DatabaseObservation DatabasePool::observeWithEarlyValues(
    std::vector<std::string> tables,
    std::function<Value(Connection &, const EarlyValue<Value> &)> fetch, QObject *context,
    std::function<void(const Value &)> onValue, std::function<void(const DatabaseError &)> onError,
    FirstValue first)
{
    QPointer<QObject> target(context ? context : QCoreApplication::instance());
    auto reportError = [onError](const DatabaseError &error) {
        if (onError)
            onError(error);
    };
    if (first == FirstValue::duringSubscribe) {
        std::optional<Value> initial;
        try {
            const EarlyValue<Value> dropped = [](Value) {};
            initial.emplace(read([&](Connection &db) { return fetch(db, dropped); }));
        } catch (const DatabaseError &error) {
            reportError(error);
            return {};
        } catch (const std::exception &error) {
            reportError(DatabaseError(genericErrorCode, error.what()));
            return {};
        }
        onValue(*initial);
        if (tables.empty())
            return {};
    }

    auto registration = std::make_shared<ObserverRegistration>();
    registration->tables = std::move(tables);
    std::weak_ptr<ObserverRegistration> weakRegistration = registration;

    // Both run on a background thread; what they hand over runs on the GUI thread, and only
    // while the observation is still active and its observer still exists.
    registration->fail = [weakRegistration, target, reportError](const DatabaseError &error) {
        if (auto live = weakRegistration.lock())
            live->fetchFailed = true; // no further fetches
        postToMainThread([weakRegistration, target, reportError, error] {
            const auto live = weakRegistration.lock();
            if (!live || !live->active)
                return;
            live->active = false;
            if (target)
                reportError(error);
        });
    };
    registration->refetch = [fetch, target, onValue, weakRegistration](Connection &db,
                                                                       std::uint64_t generation) {
        auto fail = [&](const DatabaseError &error) {
            if (auto live = weakRegistration.lock())
                live->fail(error);
        };
        // Posts a value of this fetch; delivered only while no newer fetch has posted.
        auto post = [&](Value value) {
            if (auto live = weakRegistration.lock())
                live->latestPosted = generation;
            postToMainThread(
                [weakRegistration, target, onValue, generation, value = std::move(value)] {
                    const auto live = weakRegistration.lock();
                    if (!live || !live->active || !target)
                        return;
                    if (generation < live->latestPosted)
                        return; // stale: a newer value is already queued behind this one
                    onValue(value);
                });
        };
        try {
            const EarlyValue<Value> early = post;
            post(BackgroundReader::readTransaction(
                db, [&](Connection &connection) { return fetch(connection, early); }));
        } catch (const DatabaseError &error) {
            fail(error);
        } catch (const std::exception &error) {
            fail(DatabaseError(genericErrorCode, error.what()));
        }
    };
    registration->onCommit = [this, weakRegistration] {
        if (auto live = weakRegistration.lock())
            scheduleRefetch(live);
    };
    if (!registration->tables.empty())
        m_observers->add(registration);
    if (first == FirstValue::later)
        scheduleRefetch(registration);
    return DatabaseObservation(m_observers, registration);
}

} // namespace tolvi
