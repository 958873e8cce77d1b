#include "rowkit/WalCheckpointer.h"

#include "rowkit/Connection.h"

#include <sqlite3.h>

#include <pthread.h>

namespace tolvi {

WalCheckpointer::WalCheckpointer(const QString &path, std::chrono::milliseconds busyTimeout,
                                 int framesPerCheckpoint)
    : m_connection(std::make_unique<Connection>(path, Connection::Mode::readWrite, busyTimeout))
    , m_framesPerCheckpoint(framesPerCheckpoint)
{
    // Replaces this connection's own checkpointing after its commits too.
    sqlite3_wal_hook(m_connection->handle(), &WalCheckpointer::ownCommitDone, this);
    m_thread = std::thread([this] { run(); });
    // Named from here, so the name is there as soon as the checkpointer is.
    pthread_setname_np(m_thread.native_handle(), "tolvi-ckpt");
}

bool WalCheckpointer::prepareConnection()
{
    if (m_prepared)
        return true;
    try {
        // A connection learns that the file is in WAL mode from its first read; until then a
        // checkpoint through it quietly does nothing. Read at the first checkpoint, not at
        // start: the schema and the page it reads are then held only by a program that writes.
        m_connection->execute("SELECT count(*) FROM sqlite_master");
        // As the writer: the log is synced when it is copied, not at every commit.
        m_connection->execute("PRAGMA synchronous = NORMAL");
    } catch (const DatabaseError &) {
        return false; // tried again at the next request; the writer copies the log meanwhile
    }
    m_prepared = true;
    return true;
}

WalCheckpointer::~WalCheckpointer()
{
    if (m_writer)
        sqlite3_wal_hook(m_writer, nullptr, nullptr);
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void WalCheckpointer::attach(Connection &writer)
{
    m_writer = writer.handle();
    // Replaces SQLite's own checkpointing hook on this connection.
    sqlite3_wal_hook(m_writer, &WalCheckpointer::logDidGrow, this);
}

int WalCheckpointer::logDidGrow(void *self, sqlite3 *, const char *, int frames)
{
    auto *checkpointer = static_cast<WalCheckpointer *>(self);
    if (frames >= checkpointer->m_framesPerCheckpoint) {
        {
            const std::lock_guard lock(checkpointer->m_mutex);
            checkpointer->m_requested = true;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

int WalCheckpointer::ownCommitDone(void *self, sqlite3 *, const char *, int frames)
{
    static_cast<WalCheckpointer *>(self)->m_framesAfterOwnCommit = frames;
    return SQLITE_OK;
}

void WalCheckpointer::run()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        m_requested = false;
        lock.unlock();
        if (!prepareConnection()) {
            lock.lock();
            continue;
        }
        bool copiedAll = copyLog();
        // Readers still reading from the log keep it from starting over; they are done
        // soon after a commit (the re-fetches of observed lists), so a few tries are made.
        for (auto delay = 10ms; copiedAll && delay <= 640ms; delay *= 2) {
            if (startLogOver())
                break;
            lock.lock();
            m_wake.wait_for(lock, delay, [this] { return m_stopping; });
            if (m_stopping)
                return;
            lock.unlock();
            copiedAll = copyLog(); // the frame of the try that did not start the log over
        }
        lock.lock();
    }
}

bool WalCheckpointer::copyLog()
{
    // Passive: copies what it can without waiting for readers or the writer. Whatever it
    // could not copy is taken by the checkpoint after the next commit that signals, or by
    // the writer when it closes; a failure here loses nothing.
    int logFrames = 0;
    int copiedFrames = 0;
    const int code = sqlite3_wal_checkpoint_v2(
        m_connection->handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
    return code == SQLITE_OK && logFrames > 0 && copiedFrames == logFrames;
}

bool WalCheckpointer::startLogOver()
{
    m_framesAfterOwnCommit = 0;
    try {
        // Writing the header field back unchanged is a commit of one page, and nothing else
        // reads or writes the field.
        m_connection->execute("BEGIN IMMEDIATE");
        const std::int64_t version = m_connection->integerValue("PRAGMA user_version");
        m_connection->execute("PRAGMA user_version = " + std::to_string(version));
        m_connection->execute("COMMIT");
    } catch (const DatabaseError &) {
        if (!sqlite3_get_autocommit(m_connection->handle()))
            sqlite3_exec(m_connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    // A log that started over holds this commit's one page alone.
    return m_framesAfterOwnCommit == 1;
}

} // namespace tolvi
