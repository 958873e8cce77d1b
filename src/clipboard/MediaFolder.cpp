#include "clipboard/MediaFolder.h"

#include "platform/Trash.h"
#include "platform/linux/files/FileTree.h"
#include "platform/linux/files/RegularFile.h"
#include "system/TolviLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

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
        // The status change time: set when the file was written or moved here, and not by
        // anything a copy brings along.
        if (sparingChangedSince.isValid() &&
            QFileInfo(folder + u'/' + entry).metadataChangeTime() >= sparingChangedSince)
            continue;
        if (!logService.isEmpty())
            TolviLog::debug(
                [&] {
                    return QStringLiteral("deleteOrphans: trashing ") + relative +
                           QStringLiteral(" (not in keep set)");
                },
                logService, LogCategories::clipboardStorage);
        m_trash->moveToTrash(folder + u'/' + entry);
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

void writeMediaFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StorageError(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        throw StorageError(QStringLiteral("cannot write %1: %2").arg(path, reason).toStdString());
    }
    if (!file.flush())
        throw StorageError(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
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
    QFile output(destination);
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
            output.remove();
            throw StorageError(reason.toStdString());
        }
        if (read == 0)
            break;
    }
    if (!output.flush()) {
        output.remove();
        throw StorageError(QStringLiteral("cannot write %1").arg(destination).toStdString());
    }
}

} // namespace tolvi
