#pragma once

#include "rowkit/Connection.h"
#include "rowkit/DatabaseObservation.h"
#include "rowkit/WalCheckpointer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <chrono>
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
    // The page size of a database file created by the pool (an existing file keeps its own).
    // Larger pages mean fewer reads when a list fetch starts from an emptied page cache, and
    // shorter overflow chains for long texts, at the price of writing more per small insert.
    int pageSize = 16384;
    // The write-ahead log is copied back into the database file on a thread of the pool's
    // own once it holds this many pages, instead of by the commit that filled it.
    int framesPerCheckpoint = 1000;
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
    // Opens the writer (creating the file when missing), switches the file to WAL and
    // sets the writer's and the readers' pragmas. Throws DatabaseError naming the path when
    // the file cannot be opened, is not a database, cannot be written, or refuses WAL.
    explicit DatabasePool(const QString &path, DatabasePoolConfiguration configuration = {});
    ~DatabasePool();
    DatabasePool(const DatabasePool &) = delete;
    DatabasePool &operator=(const DatabasePool &) = delete;

    const QString &path() const { return m_path; }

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

    // Observes the result of `fetch` (run on a reader): `onValue` receives the current
    // value at once, during this call, and then, through `context`'s event loop, the value
    // fetched right after every committed transaction that changed a row of one of
    // `tables`, in commit order. A failed fetch reports to `onError` and ends the
    // observation. An empty `tables` never fetches again. The returned handle stops the
    // observation when destroyed; values queued for delivery are then dropped.
    template <typename Value>
    [[nodiscard]] DatabaseObservation
    observe(std::vector<std::string> tables, std::function<Value(Connection &)> fetch,
            QObject *context, std::function<void(const Value &)> onValue,
            std::function<void(const DatabaseError &)> onError = {});

private:
    static constexpr int genericErrorCode = 1; // SQLITE_ERROR
    class WriterAccess;
    Connection &acquireReader();
    void releaseReader(Connection &reader);
    void commitDidChange(const std::set<std::string> &tables);
    static void post(QObject *context, std::function<void()> call);

    QString m_path;
    DatabasePoolConfiguration m_configuration;
    std::unique_ptr<Connection> m_writer;
    bool m_writerBusy = false;
    std::vector<std::unique_ptr<Connection>> m_readers;
    std::vector<Connection *> m_idleReaders;
    std::shared_ptr<ObserverRegistry> m_observers;
    std::unique_ptr<WalCheckpointer> m_checkpointer; // after m_writer: detaches before it closes
};

// Marks the writer busy for the scope: the writer is not re-entrant, since a nested
// transaction would commit or roll back its caller's work.
class DatabasePool::WriterAccess
{
public:
    explicit WriterAccess(DatabasePool &pool);
    ~WriterAccess() { m_pool.m_writerBusy = false; }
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
        throw;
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
    struct Release
    {
        DatabasePool &pool;
        Connection &db;
        ~Release() { pool.releaseReader(db); }
    } release{*this, db};
    db.cachedStatement("BEGIN DEFERRED TRANSACTION").execute();
    struct EndRead
    {
        Connection &db;
        ~EndRead()
        {
            // A read transaction changes nothing; ending it only releases the snapshot.
            if (db.isInsideTransaction()) {
                try {
                    db.cachedStatement("COMMIT TRANSACTION").execute();
                } catch (...) {
                }
            }
        }
    } end{db};
    return work(db);
}

template <typename Value>
DatabaseObservation
DatabasePool::observe(std::vector<std::string> tables, std::function<Value(Connection &)> fetch,
                      QObject *context, std::function<void(const Value &)> onValue,
                      std::function<void(const DatabaseError &)> onError)
{
    QPointer<QObject> target(context ? context : QCoreApplication::instance());
    auto reportError = [onError](const DatabaseError &error) {
        if (onError)
            onError(error);
    };
    std::optional<Value> initial;
    try {
        initial.emplace(read(fetch));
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

    auto registration = std::make_shared<ObserverRegistration>();
    registration->tables = std::move(tables);
    std::weak_ptr<ObserverRegistration> weakRegistration = registration;
    registration->onCommit = [this, fetch, target, onValue, reportError, weakRegistration] {
        // Fetch now, on the state this commit left; deliver through the event loop.
        auto deliver = [weakRegistration](auto call) {
            return [weakRegistration, call] {
                const auto live = weakRegistration.lock();
                if (live && live->active)
                    call(*live);
            };
        };
        auto fail = [&](const DatabaseError &error) {
            if (auto live = weakRegistration.lock())
                live->fetchFailed = true; // no further fetches
            post(target, deliver([reportError, error](ObserverRegistration &live) {
                     live.active = false;
                     reportError(error);
                 }));
        };
        try {
            Value value = read(fetch);
            post(target, deliver([onValue, value](ObserverRegistration &) { onValue(value); }));
        } catch (const DatabaseError &error) {
            fail(error);
        } catch (const std::exception &error) {
            fail(DatabaseError(genericErrorCode, error.what()));
        }
    };
    m_observers->add(registration);
    return DatabaseObservation(m_observers, registration);
}

} // namespace tolvi
