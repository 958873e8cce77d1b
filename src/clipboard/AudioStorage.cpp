/*
 * Copies audio files into the "Audio" folder under a fresh media file stem and reports each copy's
 * relative path and its byte size.
 */
#include "clipboard/AudioStorage.h"

#include "database/DataFolder.h"

#include <QFileInfo>

namespace tolvi {

AudioStorage::AudioStorage(const QString &baseDirectory, Trash &trash)
    : CopiedMediaStorage(baseDirectory, folderName, trash)
{
}

AudioStorage AudioStorage::defaultForApplicationSupport(Trash &trash)
{
    return AudioStorage(DataFolder::path(), trash);
}

AudioStorage::StoredAudio AudioStorage::store(const QString &sourcePath) const
{
    const Copy copy = copyIn(sourcePath, newMediaFileStem());
    // The size is read from the copy, not from the source.
    return StoredAudio{copy.relativePath, QFileInfo(copy.absolutePath).size()};
}

} // namespace tolvi
