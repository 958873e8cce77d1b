#include "clipboard/MediaFolder.h"

#include "platform/Trash.h"
#include "platform/linux/files/FileTree.h"
#include "platform/linux/files/RegularFile.h"
#include "system/TolviLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace tolvi {

MediaFolder::MediaFolder(QString baseDirectory, QString folderName, Trash &trash)
    : m_baseDirectory(std::move(baseDirectory))
    , m_folderName(std::move(folderName))
    , m_trash(&trash)
{
    ensureExists(); // a failure shows later, at the first write into it
}

bool MediaFolder::ensureExists() const
{
    const QString folder = directory();
    if (QFileInfo(folder).isDir())
        return true;
    // The history is private: a data folder made here is the owner's alone.
    if (!FileTree::makePrivateDirectory(m_baseDirectory))
        return false;
    return QDir().mkpath(folder);
}

bool MediaFolder::admitsCopyOf(const QString &source) const
{
    struct stat file;
    if (::stat(QFile::encodeName(source).constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return false;
    if (file.st_size > maximumCopySize)
        return false;
    struct statvfs disk;
    const QString folder = QFileInfo(directory()).isDir() ? directory() : m_baseDirectory;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return true; // unknown: the copy itself reports a full disk
    const double total = double(disk.f_blocks) * double(disk.f_frsize);
    const double freeAfter = double(disk.f_bavail) * double(disk.f_frsize) - double(file.st_size);
    return freeAfter >= total * minimumFreeShare;
}

void MediaFolder::deleteFile(const QString &relativePath) const
{
    const QString path = absolutePath(relativePath);
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        m_trash->moveToTrash(path);
}

void MediaFolder::discardOwnFile(const QString &relativePath) const
{
    QFile::remove(absolutePath(relativePath));
}

bool MediaFolder::isUnfinishedWrite(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return status.st_size == 0 || path.endsWith(partialSuffix);
}

void MediaFolder::deleteOrphans(const QSet<QString> &keeping, const QString &logService,
                                const QDateTime &sparingChangedSince) const
{
    const QString folder = directory();
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        if (!logService.isEmpty())
            TolviLog::warning(
                [&] {
                    return QStringLiteral("deleteOrphans: contentsOfDirectory failed for ") +
                           folder;
                },
                logService, LogCategories::clipboardStorage);
        return;
    }
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        const QString relative = relativePath(entry);
        if (keeping.contains(relative))
            continue;
        const QString path = folder + u'/' + entry;
        // The status change time: set when the file was written or moved here, and not by
        // anything a copy brings along. A file still being written keeps it recent.
        if (sparingChangedSince.isValid() &&
            QFileInfo(path).metadataChangeTime() >= sparingChangedSince)
            continue;
        if (isUnfinishedWrite(path)) {
            // An empty or half-written file of a copy that was never stored holds nothing
            // of the user's: removed, not put in the Trash (which a full disk, the usual
            // cause, would refuse as well).
            if (!logService.isEmpty())
                TolviLog::debug(
                    [&] {
                        return QStringLiteral("deleteOrphans: removing ") + relative +
                               QStringLiteral(" (an unfinished write)");
                    },
                    logService, LogCategories::clipboardStorage);
            QFile::remove(path);
            continue;
        }
        if (!logService.isEmpty())
            TolviLog::debug(
                [&] {
                    return QStringLiteral("deleteOrphans: trashing ") + relative +
                           QStringLiteral(" (not in keep set)");
                },
                logService, LogCategories::clipboardStorage);
        m_trash->moveToTrash(path);
    }
}

bool MediaFolder::holdsAnything() const
{
    return !QDir(directory())
                .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QString newMediaFileStem()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

namespace {

// The file a write fills before it is renamed to `path`, so that a write cut short never
// stands under the name of a finished one.
QString partialPathOf(const QString &path)
{
    return path + MediaFolder::partialSuffix;
}

// Removes the partial file after a failed write. Closed first, and removed by its name:
// QFile::remove() keeps a file whose buffered bytes could not be flushed on closing, which
// is just the file a full disk leaves.
void discardPartial(QFile &partial)
{
    const QString name = partial.fileName();
    partial.close();
    QFile::remove(name);
}

// Gives the finished partial file its own name; removes it and throws when that fails.
void finishPartial(QFile &partial, const QString &path)
{
    const QString written = partial.fileName();
    partial.close();
    if (partial.error() != QFileDevice::NoError) {
        const QString reason = partial.errorString();
        QFile::remove(written);
        throw StorageError(QStringLiteral("cannot write %1: %2").arg(path, reason).toStdString());
    }
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(written);
        throw StorageError(QStringLiteral("cannot write %1: %2").arg(path, reason).toStdString());
    }
}

} // namespace

void writeMediaFile(const QString &path, const QByteArray &bytes)
{
    QFile file(partialPathOf(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw StorageError(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    // What a full disk cut short is removed at once: no item will ever name it.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        discardPartial(file);
        throw StorageError(QStringLiteral("cannot write %1: %2").arg(path, reason).toStdString());
    }
    finishPartial(file, path);
}

void copyMediaFile(const QString &source, const QString &destination)
{
    const RegularFile::Descriptor descriptor = RegularFile::open(source);
    if (!descriptor.isValid())
        throw StorageError("cannot copy the copied file: not a readable regular file");
    QFile input;
    if (!input.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw StorageError(QStringLiteral("cannot read the copied file: %1")
                               .arg(input.errorString())
                               .toStdString());
    QFile output(partialPathOf(destination));
    if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw StorageError(QStringLiteral("cannot write %1: %2")
                               .arg(destination, output.errorString())
                               .toStdString());
    // Copied in pieces: a video is never held in memory whole.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(buffer.data(), buffer.size());
        if (read < 0 || (read > 0 && output.write(buffer.constData(), read) != read)) {
            const QString reason =
                read < 0
                    ? QStringLiteral("cannot read the copied file: ") + input.errorString()
                    : QStringLiteral("cannot write %1: %2").arg(destination, output.errorString());
            discardPartial(output);
            throw StorageError(reason.toStdString());
        }
        if (read == 0)
            break;
    }
    if (!output.flush()) {
        discardPartial(output);
        throw StorageError(QStringLiteral("cannot write %1").arg(destination).toStdString());
    }
    finishPartial(output, destination);
}

} // namespace tolvi
