#pragma once

#include "clipboard/MediaFolder.h"

#include <QSet>
#include <QString>

namespace tolvi {

class Trash;

// The "Audio" folder: a copy of every audio file of the history, <UUID>.<source extension>.
class AudioStorage
{
public:
    struct StoredAudio
    {
        QString relativePath;
        qint64 byteSize = 0;
        bool operator==(const StoredAudio &) const = default;
    };

    static inline const QString folderName = QStringLiteral("Audio");

    AudioStorage(const QString &baseDirectory, Trash &trash);
    // On the data folder of this process (DataFolder::path()).
    static AudioStorage defaultForApplicationSupport(Trash &trash);

    const QString &baseDirectory() const { return m_folder.baseDirectory(); }
    QString audioDirectory() const { return m_folder.directory(); }

    // Copies the file (regular files only); throws StorageError when the copy fails.
    StoredAudio store(const QString &sourcePath) const;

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

private:
    MediaFolder m_folder;
};

} // namespace tolvi
