#include "clipboard/AudioStorage.h"

#include "database/DataFolder.h"

#include <QFileInfo>

namespace tolvi {

AudioStorage::AudioStorage(const QString &baseDirectory, Trash &trash)
    : m_folder(baseDirectory, folderName, trash)
{
}

AudioStorage AudioStorage::defaultForApplicationSupport(Trash &trash)
{
    return AudioStorage(DataFolder::path(), trash);
}

AudioStorage::StoredAudio AudioStorage::store(const QString &sourcePath) const
{
    m_folder.ensureExists(); // removed while the program runs: made again
    const QString fileName = newMediaFileStem() + u'.' + QFileInfo(sourcePath).suffix();
    const QString copyPath = m_folder.absolutePath(m_folder.relativePath(fileName));
    copyMediaFile(sourcePath, copyPath);
    return StoredAudio{m_folder.relativePath(fileName), QFileInfo(copyPath).size()};
}

} // namespace tolvi
