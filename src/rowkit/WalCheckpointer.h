#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace tolvi {

class Connection;

// Copies a database's write-ahead log back into the database file on a thread of its own,
// named "tolvi-ckpt"; the writer's commits only signal it.
//
// SQLite normally does this inside the commit that fills the log past its threshold, so one
// unlucky write (often a large delete) also pays for copying everything written before it.
// Attached to the writer, the checkpointer takes that work over: the commit only signals,
// and a separate connection copies what no reader still needs, never blocking the writer.
//
// Once the whole log is copied, the next commit starts it over from the beginning, and the
// first commit into a log that starts over waits until the log's new header is on the disk
// (an fdatasync, milliseconds to a hundred and more on a busy disk). The checkpointer makes
// that first commit itself, a change of nothing, so the writer's next commit only appends.
class WalCheckpointer
{
public:
    // Opens the checkpointer's own connection to `path` and starts its thread; the log is
    // copied once it holds at least `framesPerCheckpoint` pages. Throws DatabaseError when
    // the connection cannot be opened.
    WalCheckpointer(const QString &path, std::chrono::milliseconds busyTimeout,
                    int framesPerCheckpoint);
    // Detaches from the writer and stops the thread after the copy in progress.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Turns off the writer's own checkpoints and has its commits signal this one instead.
    // The writer must outlive the checkpointer.
    void attach(Connection &writer);

private:
    static int logDidGrow(void *self, sqlite3 *db, const char *database, int frames);
    static int ownCommitDone(void *self, sqlite3 *db, const char *database, int frames);
    void run();
    // Reads through the connection once, so that it knows the file is in WAL mode; whether
    // it is ready to copy the log.
    bool prepareConnection();
    // Copies what it can of the log into the database file; whether that was all of it.
    bool copyLog();
    // Commits a change of nothing through the checkpointer's connection; whether the log
    // started over with it (it cannot while a reader still reads from it).
    bool startLogOver();

    std::unique_ptr<Connection> m_connection;
    const int m_framesPerCheckpoint;
    sqlite3 *m_writer = nullptr;
    int m_framesAfterOwnCommit = 0; // only touched by the thread
    bool m_prepared = false;        // only touched by the thread
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tolvi
