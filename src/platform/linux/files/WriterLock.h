#pragma once

#include <QString>

namespace tolvi {

// Exclusive right to write a shared file, held as an advisory lock (flock) on one lock file
// beside it. The kernel drops the lock when its holder ends, however it ends, so a writer
// that is killed leaves nothing a later writer has to judge stale or take over, and the lock
// file itself is never removed or renamed: there is only ever this one file. Held until the
// object goes or release() is called. Locks of two objects exclude each other also within
// one process.
class WriterLock
{
public:
    WriterLock() = default;
    ~WriterLock();
    WriterLock(WriterLock &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    WriterLock &operator=(WriterLock &&other) noexcept;
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

    // Waits up to `timeoutMs` for the lock on `path` (made, mode 0600, when missing). Only
    // the user's own regular file is used, never through a symbolic link; anything else at
    // the path is a lock that cannot be had. Not held on failure. On a file system without
    // advisory locks it is held at once, with a warning.
    static WriterLock acquire(const QString &path, int timeoutMs);

    bool isHeld() const { return m_fd >= 0; }
    void release();

private:
    explicit WriterLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace tolvi
