#include "platform/linux/files/WriterLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tolvi {

namespace {

// The lock file at the path, opened; -1 when it is not a regular file of the user's.
int openLockFile(const QByteArray &name)
{
    const int fd = ::open(name.constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the path still names the file the descriptor holds: a lock on a file that was
// removed or replaced meanwhile excludes nobody who opens the path now.
bool stillAtPath(int fd, const QByteArray &name)
{
    struct stat held;
    struct stat atPath;
    return ::fstat(fd, &held) == 0 && ::lstat(name.constData(), &atPath) == 0 &&
           held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}

} // namespace

WriterLock::~WriterLock()
{
    release();
}

WriterLock &WriterLock::operator=(WriterLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void WriterLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor drops the lock
    m_fd = -1;
}

WriterLock WriterLock::acquire(const QString &path, int timeoutMs)
{
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer waited;
    waited.start();
    std::chrono::milliseconds pause(1);
    for (;;) {
        const int fd = openLockFile(name);
        if (fd < 0)
            return {};
        int locked;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked == 0 && stillAtPath(fd, name))
            return WriterLock(fd);
        if (locked != 0 && errno != EWOULDBLOCK) {
            // A file system without advisory locks: writes still land whole (each one is a
            // rename), only two at the same moment are not kept apart.
            qWarning("Cannot lock %s: %s", name.constData(), std::strerror(errno));
            return WriterLock(fd);
        }
        ::close(fd);
        if (waited.elapsed() >= timeoutMs)
            return {};
        // A writer holds the lock for milliseconds: look again soon, then less often.
        std::this_thread::sleep_for(std::min(
            pause, std::chrono::milliseconds(std::max<qint64>(1, timeoutMs - waited.elapsed()))));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace tolvi
