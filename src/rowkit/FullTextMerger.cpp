#include "rowkit/FullTextMerger.h"

#include "rowkit/Connection.h"

#include <sqlite3.h>

#include <pthread.h>

#include <algorithm>

namespace tolvi {

namespace {

std::string quoted(const std::string &name)
{
    std::string result = "\"";
    for (const char c : name)
        result += c == '"' ? std::string("\"\"") : std::string(1, c);
    return result + '"';
}

} // namespace

FullTextMerger::FullTextMerger(std::unique_ptr<Connection> connection, Pacing pacing)
    : m_connection(std::move(connection)), m_pacing(pacing)
{
    m_thread = std::thread([this] { run(); });
    // Named from here, so the name is there as soon as the merger is.
    pthread_setname_np(m_thread.native_handle(), "tolvi-ftsmerge");
}

FullTextMerger::~FullTextMerger()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void FullTextMerger::add(const std::string &table)
{
    {
        const std::lock_guard lock(m_mutex);
        if (std::find(m_tables.begin(), m_tables.end(), table) == m_tables.end())
            m_tables.push_back(table);
        m_due.insert(table);
    }
    m_wake.notify_one();
}

void FullTextMerger::commitDidChange(const std::set<std::string> &tables)
{
    bool due = false;
    {
        const std::lock_guard lock(m_mutex);
        for (const std::string &table : m_tables) {
            // The index itself lives in the table's shadow table of segments.
            if (tables.count(table + "_data") > 0) {
                m_due.insert(table);
                due = true;
            }
        }
        if (due) {
            m_lastCommit = Clock::now();
            ++m_commitsWaiting;
        }
    }
    if (due)
        m_wake.notify_one();
}

void FullTextMerger::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return (m_due.empty() && !m_merging) || m_stopping; });
}

void FullTextMerger::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_due.empty() || m_stopping; });
        if (!waitForQuiet(lock))
            break;
        m_commitsWaiting = 0;
        const std::string table = *m_due.begin();
        m_merging = true;
        for (;;) {
            // A commit during the step makes the table due again, for the steps that follow.
            m_due.erase(table);
            lock.unlock();
            const bool more = mergeStep(table);
            lock.lock();
            // A commit meanwhile may begin a burst: the rest of the merge waits for its end.
            if (!more || m_stopping || m_commitsWaiting > 0)
                break;
            // Leaves the writer room between steps: one that found the index busy gets it
            // at its next try instead of at the end of the whole merge.
            m_wake.wait_for(lock, m_pacing.pause,
                            [this] { return m_stopping || m_commitsWaiting > 0; });
            if (m_stopping || m_commitsWaiting > 0)
                break;
        }
        m_merging = false;
        if (m_due.empty()) {
            // Merges come in bursts minutes apart: the pages this one read go back meanwhile.
            sqlite3_db_release_memory(m_connection->handle());
            m_idle.notify_all();
        }
    }
    m_idle.notify_all();
}

bool FullTextMerger::waitForQuiet(std::unique_lock<std::mutex> &lock)
{
    while (!m_stopping && m_commitsWaiting > 0 && m_commitsWaiting < m_pacing.commitsBeforeMerge) {
        const Clock::time_point quietFrom = m_lastCommit + m_pacing.quiet;
        if (Clock::now() >= quietFrom)
            break;
        // A commit meanwhile wakes the wait and moves the end of the quiet period.
        m_wake.wait_until(lock, quietFrom);
    }
    return !m_stopping;
}

bool FullTextMerger::mergeStep(const std::string &table)
{
    sqlite3 *db = m_connection->handle();
    const long long before = sqlite3_total_changes64(db);
    try {
        // A positive page count merges only segments that are due, as the index would during
        // its writes.
        m_connection->execute("INSERT INTO " + quoted(table) + "(" + quoted(table) +
                                  ", rank) VALUES('merge', ?)",
                              {m_pacing.pagesPerStep});
    } catch (const DatabaseError &) {
        return false;
    }
    // Fewer than two changes means the merge found nothing to do.
    return sqlite3_total_changes64(db) - before >= 2;
}

} // namespace tolvi
