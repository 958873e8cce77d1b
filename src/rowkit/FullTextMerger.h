#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tolvi {

class Connection;

// Merges the segments of full-text (FTS5) indexes on a thread of its own, named
// "tolvi-ftsmerge"; the writer only tells it which tables grew.
//
// An FTS5 index grows by one small segment per commit and normally merges its segments a
// little during the writes themselves; every few dozen commits one of them merges hundreds
// of pages of older segments, which takes a short insert from under a millisecond to 30 or
// 40 ms on the writing thread. With that merging turned off for the table, the writer only
// adds its segment, and this thread does the same merging after the commit, in small steps
// of a few milliseconds, each its own transaction, with a pause between them: a write that
// arrives meanwhile waits for one step at most.
//
// A commit through another connection empties the writer's page cache, so merging after every
// commit would make each following write read its pages again. Merging waits until the writer
// has been quiet for a moment instead, or until a few commits have added their segments, so
// that a burst of copies keeps the writer's cache and the index never holds many segments.
class FullTextMerger
{
public:
    struct Pacing
    {
        int pagesPerStep = 64;                 // a few milliseconds of merging
        std::chrono::milliseconds pause{20};   // between the steps of one merge
        std::chrono::milliseconds quiet{2000}; // without a commit before merging
        int commitsBeforeMerge = 8;            // merge anyway after this many
    };
    // `connection` is the merger's own read-write connection to the database, set up like
    // the writer's (its freed pages are zeroed too).
    FullTextMerger(std::unique_ptr<Connection> connection, Pacing pacing);
    // Stops the thread after the step in progress.
    ~FullTextMerger();
    FullTextMerger(const FullTextMerger &) = delete;
    FullTextMerger &operator=(const FullTextMerger &) = delete;

    // Merges `table`, an FTS5 table whose merging during writes is off, after every commit
    // that changes it, and once now for what is due already.
    void add(const std::string &table);
    // Told after every commit of the writer, with the tables whose rows it changed.
    void commitDidChange(const std::set<std::string> &tables);
    // Blocks until no merge is due or under way (tests).
    void waitUntilIdle();

private:
    void run();
    // One step of merging `table`; whether more is due. A failure (a busy writer past the
    // timeout, a missing table) ends this merge: the next commit starts it again, and an
    // index that is merged later only answers a little slower meanwhile.
    bool mergeStep(const std::string &table);

    using Clock = std::chrono::steady_clock;
    // Waits while the writer is in the middle of a burst; false when stopping.
    bool waitForQuiet(std::unique_lock<std::mutex> &lock);

    std::unique_ptr<Connection> m_connection;
    const Pacing m_pacing;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::string> m_tables;
    std::set<std::string> m_due;
    bool m_merging = false;
    Clock::time_point m_lastCommit;
    int m_commitsWaiting = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tolvi
