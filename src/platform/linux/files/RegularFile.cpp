/*
 * Opens and reads a path only when it names a regular file: open() checks with stat before opening
 * and with fstat on the descriptor after, so a file swapped in between is refused, and readAll()
 * reads through that descriptor in 64 KiB chunks under an optional size limit. Descriptor owns the
 * descriptor and closes it when destroyed or assigned over.
 */
#include "platform/linux/files/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi::RegularFile {

bool isRegularFile(const QString &path)
{
    // stat follows symbolic links, so a link to a regular file counts; an empty path is false
    // without a system call.
    struct stat status;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    // The self check keeps a self-move from closing the descriptor it keeps.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

Descriptor open(const QString &path)
{
    if (!isRegularFile(path))
        return {};
    // O_NONBLOCK: should a FIFO have been swapped in after the check, opening it does not
    // wait for a writer; the check below then refuses it.
    Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status;
    if (!file.isValid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return file;
}

std::optional<QByteArray> readAll(const QString &path, qint64 maximumSize)
{
    const Descriptor file = open(path);
    if (!file.isValid())
        return std::nullopt;
    struct stat status;
    QByteArray bytes;
    if (::fstat(file.get(), &status) != 0)
        return std::nullopt;
    // A negative maximumSize means no limit; with a limit of 9, a 10-byte file is refused before
    // any read.
    if (maximumSize >= 0 && status.st_size > maximumSize)
        return std::nullopt;
    if (status.st_size > 0)
        bytes.reserve(qsizetype(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            // A read interrupted by a signal is retried, not failed.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.append(buffer, qsizetype(count));
        if (maximumSize >= 0 && bytes.size() > maximumSize)
            return std::nullopt; // grew while being read
    }
    return bytes;
}

} // namespace tolvi::RegularFile
