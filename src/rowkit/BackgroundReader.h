#pragma once

#include "rowkit/Connection.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvi {

// Read-only connections of their own, used by worker threads, for reads that must not hold
// up the GUI thread (the re-fetches of observations after a commit).
//
// Jobs run on up to `threadCount` threads; each job gets a connection no other job uses
// while it runs. The GUI thread's readers of the pool are never touched from here. The
// object itself is driven from the GUI thread; its threads are named "tolvi-db-read1", "2"...
class BackgroundReader
{
public:
    using Job = std::function<void(Connection &)>;

    BackgroundReader(QString path, std::chrono::milliseconds busyTimeout, int cacheSizeKiB,
                     int threadCount = 2);
    // Waits for the jobs already started; queued jobs that have not started are dropped.
    ~BackgroundReader();
    BackgroundReader(const BackgroundReader &) = delete;
    BackgroundReader &operator=(const BackgroundReader &) = delete;

    // Queues `job`; it runs once on a worker thread with a reader connection. A connection
    // that cannot be opened is reported to `onOpenFailure` on the worker thread instead.
    void run(Job job, std::function<void(const DatabaseError &)> onOpenFailure);

    // Blocks until every queued and running job has finished (tests and benchmarks, to see
    // the state that the re-fetches deliver).
    void waitUntilIdle();

    // Empties the page caches of the connections no job is using.
    void releaseIdleMemory();

    // Runs `work` inside one deferred read transaction on `db`, so its statements see one
    // committed state.
    template <typename Work> static decltype(auto) readTransaction(Connection &db, Work &&work)
    {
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

private:
    struct Queued
    {
        Job job;
        std::function<void(const DatabaseError &)> onOpenFailure;
    };
    void workerLoop();
    std::unique_ptr<Connection> takeConnection();

    const QString m_path;
    const std::chrono::milliseconds m_busyTimeout;
    const int m_cacheSizeKiB;
    const int m_threadCount;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Queued> m_queue;
    std::vector<std::unique_ptr<Connection>> m_connections; // idle ones
    std::vector<std::thread> m_threads;                     // started on first use
    int m_running = 0;
    bool m_stopping = false;
};

} // namespace tolvi
