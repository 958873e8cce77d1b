#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolvi::RegularFile {

// Any X client can put a path on the clipboard, and a FIFO or a device named "photo.png"
// would block or have side effects when opened. Media code opens paths only through these,
// which refuse everything but regular files (symbolic links are followed).

bool isRegularFile(const QString &path);

// An open read-only descriptor of a regular file; closed when it goes.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor();
    Descriptor(Descriptor &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Invalid for anything that is not a regular file, checked before opening and again on the
// open descriptor, so a file swapped in between is refused too. Never blocks.
Descriptor open(const QString &path);

// The whole file; none when it is not a regular file, cannot be read, or is larger than
// `maximumSize` bytes (checked before anything is read, and again while reading).
std::optional<QByteArray> readAll(const QString &path, qint64 maximumSize = -1);

} // namespace tolvi::RegularFile
