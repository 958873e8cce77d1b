#include "database/HistoryRepair.h"

#include "database/HistoryFile.h"
#include "rowkit/Connection.h"
#include "rowkit/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi::HistoryRepair {
namespace {

const QString repairedSuffix = QStringLiteral(".repaired");
// Why the history was repaired, kept from before the swap until the user was told, so a kill
// in between still has the next start tell.
const QString noteSuffix = QStringLiteral(".repaired-note");
const QString companions[] = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                              QStringLiteral("-journal")};

[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw std::runtime_error(QStringLiteral("%1 %2: %3")
                                 .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
}

bool lexists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isRegularFile(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

void removeWithCompanions(const QString &path)
{
    for (const QString &suffix : companions)
        ::unlink(QFile::encodeName(path + suffix).constData());
    ::unlink(QFile::encodeName(path).constData());
}

// The items of the history at `path`; nothing when it cannot be read as one.
std::optional<qint64> itemCount(const QString &path)
{
    if (!lexists(path))
        return 0;
    try {
        Connection db(path, Connection::Mode::readOnly, std::chrono::milliseconds(2000));
        return db.integerValue("SELECT count(*) FROM clipboard_item");
    } catch (const DatabaseError &) {
        return std::nullopt;
    }
}

// Names in the folder of `path` that begin with its file name and `suffix`.
QStringList siblings(const QString &path, const QString &suffix)
{
    const QFileInfo entry(path);
    return QDir(entry.absolutePath())
        .entryList({entry.fileName() + suffix + u'*'},
                   QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The main file of the damaged history set aside last, or empty.
QString newestSetAside(const QString &path)
{
    QString newest;
    QDateTime newestAt;
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const QString &name : siblings(path, QStringLiteral(".damaged-"))) {
        if (name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")))
            continue;
        const QString candidate = folder.filePath(name);
        if (!isRegularFile(candidate))
            continue;
        // Setting aside is a rename, which stamps the change time, not the write time.
        const QDateTime at = QFileInfo(candidate).metadataChangeTime();
        if (newest.isEmpty() || at > newestAt) {
            newest = candidate;
            newestAt = at;
        }
    }
    return newest;
}

// Builds a replacement from the damaged history at `damaged` and renames it to
// `<path>.repaired` once it is whole and on disk.
int buildReplacement(const QString &path, const QString &damaged, const Builder &build)
{
    const QString fresh = newScratchFile(path, QStringLiteral("repair"));
    int saved = 0;
    try {
        saved = build(damaged, fresh);
        syncFile(fresh);
    } catch (...) {
        removeWithCompanions(fresh);
        throw;
    }
    // Closed cleanly, the fresh history has no log left beside it; one that still holds pages
    // would be lost by the rename.
    if (QFileInfo(fresh + QStringLiteral("-wal")).size() > 0) {
        removeWithCompanions(fresh);
        errno = EIO;
        fail(QStringLiteral("could not complete the repaired history"), fresh);
    }
    for (const QString &suffix : companions)
        ::unlink(QFile::encodeName(fresh + suffix).constData());
    const QString repaired = path + repairedSuffix;
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(repaired).constData()) !=
        0) {
        const int error = errno;
        removeWithCompanions(fresh);
        errno = error;
        fail(QStringLiteral("could not complete the repaired history"), repaired);
    }
    syncFolderOf(path);
    return saved;
}

// Puts the complete replacement in place of whatever history file is at `path`, which a
// caller has set aside or found empty.
void putRepairedInPlace(const QString &path)
{
    const QString repaired = path + repairedSuffix;
    // A log beside the path belongs to the file that was there, never to the replacement.
    for (const QString &suffix : companions)
        ::unlink(QFile::encodeName(path + suffix).constData());
    if (::rename(QFile::encodeName(repaired).constData(), QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("could not put the repaired history in place at"), path);
    syncFolderOf(path);
}

} // namespace

void told(const QString &path)
{
    QFile::remove(path + noteSuffix);
}

QString keptCopyPath(const QString &path)
{
    return path + QStringLiteral(".restoring");
}

QString newScratchFile(const QString &path, const QString &kind)
{
    QByteArray name = QFile::encodeName(path + u'.' + kind + QStringLiteral("-XXXXXX"));
    // Created new (never through a link) and owner-only.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("could not make a file in"), QFileInfo(path).absolutePath());
    ::close(fd);
    return QFile::decodeName(name);
}

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        fail(QStringLiteral("could not open"), path);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    if (synced != 0)
        fail(QStringLiteral("could not write to disk"), path);
}

void syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a new link fails the same way on anything at `to`.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

QString blockerAt(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("something that is not a file");
    if (info.st_uid != geteuid())
        return QStringLiteral("a file of another user");
    return {};
}

HistoryRecovery replaceDamaged(const QString &path, const QString &reason, const QDateTime &now,
                               const Builder &build)
{
    // Until the replacement is complete, the damaged file stays the history.
    const int saved = buildReplacement(path, path, build);
    {
        QFile note(path + noteSuffix);
        if (note.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            note.write(reason.toUtf8());
            note.close();
        }
    }
    const QString aside = HistoryFile::setAside(path, now);
    syncFolderOf(path);
    putRepairedInPlace(path);
    return HistoryRecovery{aside, reason, saved};
}

std::optional<HistoryRecovery> finishInterrupted(const QString &path, const QDateTime &now,
                                                 const Builder &build)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    // Partial copies: their source is still where it was.
    for (const QString &kind : {QStringLiteral(".repair-"), QStringLiteral(".restoring-")}) {
        for (const QString &name : siblings(path, kind)) {
            if (isRegularFile(folder.filePath(name)))
                QFile::remove(folder.filePath(name));
        }
    }
    const QStringList scratchFolders = folder.entryList(
        {QStringLiteral(".salvage-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);

    std::optional<HistoryRecovery> done;
    const QString kept = keptCopyPath(path);
    if (isRegularFile(path + repairedSuffix)) {
        // The replacement was complete: set the damaged file aside if it is still there.
        QString aside;
        if (lexists(path) || lexists(path + QStringLiteral("-wal")))
            aside = HistoryFile::setAside(path, now);
        else
            aside = newestSetAside(path);
        putRepairedInPlace(path);
        done = HistoryRecovery{aside,
                               QStringLiteral("Tolvi was ended while it repaired it; the repair "
                                              "was finished at this start"),
                               int(itemCount(path).value_or(0))};
    } else if (isRegularFile(path + noteSuffix)) {
        // Repaired, but ended before the user was told.
        QFile note(path + noteSuffix);
        QString reason;
        if (note.open(QIODevice::ReadOnly))
            reason = QString::fromUtf8(note.read(4096));
        done = HistoryRecovery{newestSetAside(path), reason, int(itemCount(path).value_or(0))};
    } else if (isRegularFile(kept)) {
        // A history that vanished while a program ran, kept until it was back in place.
        const std::optional<qint64> there = itemCount(path);
        if (!lexists(path) || there == 0) {
            for (const QString &suffix : companions)
                ::unlink(QFile::encodeName(path + suffix).constData());
            if (::rename(QFile::encodeName(kept).constData(),
                         QFile::encodeName(path).constData()) != 0)
                fail(QStringLiteral("could not put the kept history back at"), path);
            syncFolderOf(path);
            done = HistoryRecovery{kept,
                                   {},
                                   int(itemCount(path).value_or(0)),
                                   HistoryRecovery::Kind::keptCopyRestored};
        }
    } else if (!scratchFolders.isEmpty() && itemCount(path) == 0) {
        // An empty history beside the scratch copies of a repair that never finished: the
        // rows are still in the file that repair set aside.
        const QString aside = newestSetAside(path);
        if (!aside.isEmpty() && itemCount(aside).value_or(1) != 0) {
            const int saved = buildReplacement(path, aside, build);
            putRepairedInPlace(path);
            done = HistoryRecovery{aside,
                                   QStringLiteral("an earlier repair was interrupted before it "
                                                  "had saved the items; they were saved now"),
                                   saved};
        }
    }
    for (const QString &name : scratchFolders)
        QDir(folder.filePath(name)).removeRecursively();
    return done;
}

} // namespace tolvi::HistoryRepair
