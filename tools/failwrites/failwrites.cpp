// Loaded with LD_PRELOAD by the end-to-end tests. While the file named by
// TOLVI_FAIL_WRITES_WHEN exists, every write to a file under TOLVI_FAIL_WRITES_UNDER fails
// with ENOSPC; all other writes go through unchanged.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

bool shouldFail(int fd)
{
    // Descriptors 0, 1 and 2 are never failed, so the program under test keeps its standard input,
    // output and error even while the trigger file exists.
    if (fd < 3)
        return false;
    const char *trigger = std::getenv("TOLVI_FAIL_WRITES_WHEN");
    const char *under = std::getenv("TOLVI_FAIL_WRITES_UNDER");
    // The trigger is checked on every call, so a test switches failures on and off by creating and
    // removing the file without restarting the process.
    if (!trigger || !under || ::access(trigger, F_OK) != 0)
        return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink does not terminate its result, hence the spare byte and the terminator below; a
    // descriptor whose link cannot be read is let through.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    // A plain prefix match: with TOLVI_FAIL_WRITES_UNDER=/tmp/a, a file in /tmp/ab also fails.
    return std::strncmp(target, under, std::strlen(under)) == 0;
}

template <typename Function> Function real(const char *name)
{
    // RTLD_NEXT finds the definition that would have run without this library, so each wrapper can
    // forward to it.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buffer, size_t count)
{
    // Looked up once, on the first call, and then kept.
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (shouldFail(fd)) {
        // Reported as a full disk, with nothing written.
        errno = ENOSPC;
        return -1;
    }
    return next(fd, buffer, count);
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (shouldFail(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    if (shouldFail(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec *vector, int count)
{
    static const auto next = real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (shouldFail(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, vector, count);
}

} // extern "C"
