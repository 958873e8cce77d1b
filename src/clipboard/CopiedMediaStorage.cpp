#include "clipboard/CopiedMediaStorage.h"

#include <QFileInfo>

namespace tolvi {

CopiedMediaStorage::CopiedMediaStorage(const QString &baseDirectory, const QString &folderName,
                                       Trash &trash)
    : m_folder(baseDirectory, folderName, trash)
{
}

CopiedMediaStorage::Copy CopiedMediaStorage::copyIn(const QString &sourcePath,
                                                    const QString &stem) const
{
    m_folder.ensureExists(); // removed while the program runs: made again
    // The extension keeps its spelling: talk.MOV is stored as <UUID>.MOV.
    const QString relativePath =
        m_folder.relativePath(stem + u'.' + QFileInfo(sourcePath).suffix());
    const QString absolutePath = m_folder.absolutePath(relativePath);
    copyMediaFile(sourcePath, absolutePath);
    return Copy{relativePath, absolutePath};
}

} // namespace tolvi
