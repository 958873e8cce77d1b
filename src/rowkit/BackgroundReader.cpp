/*
 * Runs queued jobs on worker threads that start only as needed, up to the configured count, and
 * hands each job a read-only connection taken from an idle list or opened fresh. run() appends to
 * the queue under the mutex and may start a thread. workerLoop() pops a job, counts it in
 * m_running, runs it and puts the connection back. waitUntilIdle() sleeps until a worker reports
 * an empty queue with nothing running. The destructor empties the queue and joins every thread.
 */
#include "rowkit/BackgroundReader.h"

#include <sqlite3.h>

#include <pthread.h>

#include <string>

namespace tolvi {

// A threadCount of zero or less is raised to 1, so run() can always start at least one thread.
BackgroundReader::BackgroundReader(QString path, std::chrono::milliseconds busyTimeout,
                                   int cacheSizeKiB, int threadCount)
    : m_path(std::move(path))
    , m_busyTimeout(busyTimeout)
    , m_cacheSizeKiB(cacheSizeKiB)
    , m_threadCount(std::max(1, threadCount))
{
}

BackgroundReader::~BackgroundReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Workers see m_stopping when they next wake and return; jobs already running finish
        // before the joins below return.
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void BackgroundReader::run(Job job, std::function<void(const DatabaseError &)> onOpenFailure)
{
    {
        std::lock_guard lock(m_mutex);
        // Once destruction has begun, a job is dropped without a call to onOpenFailure.
        if (m_stopping)
            return;
        m_queue.push_back({std::move(job), std::move(onOpenFailure)});
        // A thread is started only when every one started so far is busy.
        const int idleThreads = int(m_threads.size()) - m_running;
        // For example, with one thread started that is running one job and one job now queued: 0
        // idle < 1 queued and 1 < 2 threads, so a second thread starts.
        if (idleThreads < int(m_queue.size()) && int(m_threads.size()) < m_threadCount) {
            const std::string name = "tolvi-db-read" + std::to_string(m_threads.size() + 1);
            m_threads.emplace_back([this] { workerLoop(); });
            // Named from here, so the name is there as soon as the thread is.
            pthread_setname_np(m_threads.back().native_handle(), name.c_str());
        }
    }
    m_wake.notify_one();
}

void BackgroundReader::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
}

void BackgroundReader::releaseIdleMemory()
{
    std::lock_guard lock(m_mutex);
    for (const std::unique_ptr<Connection> &connection : m_connections)
        sqlite3_db_release_memory(connection->handle());
}

std::unique_ptr<Connection> BackgroundReader::takeConnection()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_connections.empty()) {
            std::unique_ptr<Connection> connection = std::move(m_connections.back());
            m_connections.pop_back();
            return connection;
        }
    }
    auto connection =
        std::make_unique<Connection>(m_path, Connection::Mode::readOnly, m_busyTimeout);
    connection->execute("PRAGMA foreign_keys = ON");
    // A negative size counts KiB rather than pages.
    connection->execute("PRAGMA cache_size = " + std::to_string(-m_cacheSizeKiB));
    return connection;
}

void BackgroundReader::workerLoop()
{
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(m_mutex);
            // A stop request wins over jobs still queued.
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
            // The pop and this count change under one lock, so waitUntilIdle() never sees an empty
            // queue with zero running while a job is on its way to a worker.
            ++m_running;
        }
        std::unique_ptr<Connection> connection;
        try {
            connection = takeConnection();
        } catch (const DatabaseError &error) {
            if (next.onOpenFailure)
                next.onOpenFailure(error);
        }
        // When the open failed, the job is skipped, but m_running is still decremented below.
        if (connection) {
            next.job(*connection);
            // A job that left a transaction open would hand a stale snapshot to the next.
            if (connection->isInsideTransaction())
                connection.reset();
        }
        {
            std::lock_guard lock(m_mutex);
            // A connection closed for an open transaction is not returned, and the next job opens
            // a fresh one.
            if (connection)
                m_connections.push_back(std::move(connection));
            --m_running;
            if (m_queue.empty() && m_running == 0)
                m_idle.notify_all();
        }
    }
}

} // namespace tolvi
