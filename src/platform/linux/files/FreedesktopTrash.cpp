#include "platform/linux/files/FreedesktopTrash.h"

#include <QFile>

namespace tolvi {

bool FreedesktopTrash::moveToTrash(const QString &path)
{
    // A symbolic link goes to the Trash itself; what it points to stays untouched.
    return !path.isEmpty() && QFile::moveToTrash(path);
}

} // namespace tolvi
