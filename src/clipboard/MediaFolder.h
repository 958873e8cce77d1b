#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <stdexcept>

namespace tolvi {

class Trash;

// A storage could not write or copy a media file; carries the file system's reason.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One media folder ("Images", "Videos", "Audio") inside the data folder, and the
// housekeeping the three storages share. Files leave it only through the Trash.
class MediaFolder
{
public:
    MediaFolder(QString baseDirectory, QString folderName, Trash &trash);

    const QString &baseDirectory() const { return m_baseDirectory; }
    const QString &folderName() const { return m_folderName; }
    QString directory() const { return m_baseDirectory + u'/' + m_folderName; }
    // "<folder>/<fileName>": the form stored in items and in keep sets.
    QString relativePath(const QString &fileName) const { return m_folderName + u'/' + fileName; }
    QString absolutePath(const QString &relativePath) const
    {
        return m_baseDirectory + u'/' + relativePath;
    }

    // Moves base directory + relative path to the Trash; every failure is ignored.
    void deleteFile(const QString &relativePath) const;
    // Removes a file this program has just written and no item names (a second copy of
    // media kept already): it never held anything of the user's, so it does not go to the
    // Trash. Every failure is ignored.
    void discardOwnFile(const QString &relativePath) const;

    // Moves every direct entry of the folder, hidden ones included, whose relative path is
    // not in the keep set to the Trash; an unfinished write among them (see
    // isUnfinishedWrite) is removed instead. With a log service, says so through the log; a
    // folder that cannot be listed is then a warning, else silently skipped. An entry that
    // came into the folder (or changed) at `sparingChangedSince` or later is left alone.
    void deleteOrphans(const QSet<QString> &keeping, const QString &logService = {},
                       const QDateTime &sparingChangedSince = {}) const;

    // A media file is written under its name plus this, and takes its name only once it is
    // complete.
    static inline const QString partialSuffix = QStringLiteral(".partial");
    // Whether the file at the path is one the program began and never finished: a regular
    // file that is empty or still carries the partial suffix (left by a kill or a power cut
    // during the write, or by an older version on a full disk).
    static bool isUnfinishedWrite(const QString &path);

    // Whether the folder has any entry, hidden ones included; one that is missing has none.
    bool holdsAnything() const;

    Trash &trash() const { return *m_trash; }

    // Makes the folder again (with a private data folder above it) when it was removed while
    // the program runs. True when it is a folder afterwards.
    bool ensureExists() const;

    // Whether a copy of the file at `source` may be taken into this folder: only a regular
    // file of at most `maximumCopySize` bytes, and only while the disk keeps at least
    // `minimumFreeShare` of its space free after the copy.
    bool admitsCopyOf(const QString &source) const;
    static constexpr qint64 maximumCopySize = qint64(1) << 30; // 1 GiB
    static constexpr double minimumFreeShare = 0.05;

private:
    QString m_baseDirectory;
    QString m_folderName;
    Trash *m_trash;
};

// A fresh upper-case UUID, the stem of every stored media file name.
QString newMediaFileStem();

// Writes the bytes to the path: into the partial file first, renamed to the path once
// complete. Throws StorageError, after removing what it wrote. Messages name our own files
// only, never the copied file or its content.
void writeMediaFile(const QString &path, const QByteArray &bytes);

// Copies a regular file, by way of the partial file as writeMediaFile() writes; anything
// else (a FIFO, a device, a folder, a vanished file) is refused without being opened, since
// opening a FIFO would block the poll forever. Throws StorageError, after removing what it
// wrote.
void copyMediaFile(const QString &source, const QString &destination);

} // namespace tolvi
