#pragma once

#include "clipboard/CopiedMediaStorage.h"

#include <QString>

namespace tolvi {

class Trash;

// The "Audio" folder: a copy of every audio file of the history, <UUID>.<source extension>.
class AudioStorage : public CopiedMediaStorage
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

    QString audioDirectory() const { return folder().directory(); }

    // Copies the file (regular files only); throws StorageError when the copy fails.
    StoredAudio store(const QString &sourcePath) const;
};

} // namespace tolvi
