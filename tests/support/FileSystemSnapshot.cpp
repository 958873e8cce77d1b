/*
 * Builds the snapshot text by walking the tree with QDirIterator and describing each entry from
 * lstat, so a symlink is described itself rather than through its target.
 */
#include "support/FileSystemSnapshot.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace tolvi::test {

std::string fileSystemSnapshot(const QString &root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info;
        // An entry that vanishes between listing and lstat is skipped.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // The root prefix is cut by length, so paths keep their leading slash. The mode is written
        // in octal, for example 100644 for a regular file with 0644 permissions.
        QString line = QStringLiteral("%1 %2 %3 %4.%5")
                           .arg(path.mid(root.size()))
                           .arg(info.st_mode, 0, 8)
                           .arg(info.st_size)
                           .arg(info.st_mtim.tv_sec)
                           .arg(info.st_mtim.tv_nsec);
        if (S_ISREG(info.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                line += u' ' + QString::fromLatin1(file.readAll().toHex());
        }
        lines.append(line);
    }
    // Sorting makes the text independent of the directory iteration order.
    lines.sort();
    return lines.join(u'\n').toStdString() + '\n';
}

} // namespace tolvi::test
