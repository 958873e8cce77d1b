#include "rowkit/WalCheckpointer.h"

#include "rowkit/Connection.h"

#include <sqlite3.h>

namespace tolvi {

WalCheckpointer::WalCheckpointer(const QString &path, std::chrono::milliseconds busyTimeout,
                                 int framesPerCheckpoint)
    : m_connection(std::make_unique<Connection>(path, Connection::Mode::readWrite, busyTimeout))
    , m_framesPerCheckpoint(framesPerCheckpoint)
{
    // A connection learns that the file is in WAL mode from its first read; until then a
    // checkpoint through it quietly does nothing.
    m_connection->execute("SELECT count(*) FROM sqlite_master");
    m_thread = std::thread([this] { run(); });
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

void WalCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        m_requested = false;
        lock.unlock();
        // Passive: copies what it can without waiting for readers or the writer. Whatever
        // it could not copy is taken by the checkpoint after the next commit that signals,
        // or by the writer when it closes; a failure here loses nothing.
        sqlite3_wal_checkpoint_v2(m_connection->handle(), "main", SQLITE_CHECKPOINT_PASSIVE,
                                  nullptr, nullptr);
        lock.lock();
    }
}

} // namespace tolvi
