#pragma once

#include "clipboard/MediaFolder.h"

#include <QDateTime>
#include <QSet>
#include <QString>

namespace tolvi {

class Trash;

// What the storages of copied media (the videos, the audio files) share: one media folder
// that takes copies of the user's files under fresh names, and gives them up to the Trash.
class CopiedMediaStorage
{
public:
    const QString &baseDirectory() const { return m_folder.baseDirectory(); }

    // Only a regular file within the size cap, and only while the disk stays free enough.
    bool admitsCopyOf(const QString &sourcePath) const { return m_folder.admitsCopyOf(sourcePath); }
    void deleteFile(const QString &relativePath) const { m_folder.deleteFile(relativePath); }
    void discardOwnFile(const QString &relativePath) const
    {
        m_folder.discardOwnFile(relativePath);
    }
    void deleteOrphans(const QSet<QString> &keeping,
                       const QDateTime &sparingChangedSince = {}) const
    {
        m_folder.deleteOrphans(keeping, {}, sparingChangedSince);
    }
    // Whether the folder holds any file, hidden ones and orphans included.
    bool holdsAnyFile() const { return m_folder.holdsAnything(); }

protected:
    CopiedMediaStorage(const QString &baseDirectory, const QString &folderName, Trash &trash);

    struct Copy
    {
        QString relativePath;
        QString absolutePath;
    };
    // Copies the file (regular files only) into the folder as <stem>.<its extension>, making
    // the folder again when it was removed while the program runs. Throws StorageError when
    // the copy fails.
    Copy copyIn(const QString &sourcePath, const QString &stem) const;

    const MediaFolder &folder() const { return m_folder; }

private:
    MediaFolder m_folder;
};

} // namespace tolvi
