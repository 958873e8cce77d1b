#include "clipboard/MediaFolder.h"

#include "platform/Trash.h"
#include "platform/linux/RegularFile.h"
#include "system/TolviLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace tolvi {

MediaFolder::MediaFolder(QString baseDirectory, QString folderName, Trash &trash)
    : m_baseDirectory(std::move(baseDirectory))
    , m_folderName(std::move(folderName))
    , m_trash(&trash)
{
    // The history is private: a data folder made here is the owner's alone.
    if (!QFileInfo::exists(m_baseDirectory) && QDir().mkpath(m_baseDirectory))
        QFile::setPermissions(m_baseDirectory,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(directory()); // a failure shows later, at the first write into it
}

void MediaFolder::deleteFile(const QString &relativePath) const
{
    const QString path = absolutePath(relativePath);
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        m_trash->moveToTrash(path);
}

void MediaFolder::deleteOrphans(const QSet<QString> &keeping, const QString &logService) const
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
        throw StorageError(QStringLiteral("cannot copy %1: not a readable regular file")
                               .arg(source)
                               .toStdString());
    QFile input;
    if (!input.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw StorageError(
            QStringLiteral("cannot copy %1: %2").arg(source, input.errorString()).toStdString());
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
            const QString reason = read < 0 ? input.errorString() : output.errorString();
            output.remove();
            throw StorageError(
                QStringLiteral("cannot copy %1: %2").arg(source, reason).toStdString());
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
