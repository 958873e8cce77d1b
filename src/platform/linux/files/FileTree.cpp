#include "platform/linux/files/FileTree.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tolvi::FileTree {
namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};

// Empties the directory open at `fd` (which it takes over). Works only through file
// descriptors and *at() calls with AT_SYMLINK_NOFOLLOW / O_NOFOLLOW, so swapping a
// sub-folder for a link while we work cannot send the removal elsewhere.
bool removeContents(int fd)
{
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return false;
    }
    // Names first, removal after: removing entries while reading the directory may skip some.
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }

    bool ok = true;
    const int dirFd = dirfd(dir.get());
    for (const std::string &name : names) {
        struct stat info;
        if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int child =
                openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !removeContents(child)) {
                ok = false;
                continue;
            }
            if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
                ok = false;
        } else if (unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            ok = false;
        }
    }
    return ok;
}

} // namespace

bool makePrivateDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    // Walk down from the root, creating each missing level.
    for (qsizetype slash = encoded.indexOf('/', 1);; slash = encoded.indexOf('/', slash + 1)) {
        const QByteArray level = slash < 0 ? encoded : encoded.left(slash);
        if (!level.isEmpty() && mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    struct stat info;
    return stat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool removeWithoutFollowingLinks(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (lstat(encoded.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return unlink(encoded.constData()) == 0 || errno == ENOENT; // a link goes as a link
    // O_NOFOLLOW: should the folder have become a link since the lstat, this fails.
    const int fd = open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool emptied = removeContents(fd);
    // rmdir does not follow a link in the last component either.
    return rmdir(encoded.constData()) == 0 && emptied;
}

} // namespace tolvi::FileTree
