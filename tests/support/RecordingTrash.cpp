/*
 * Moves each file by rename into the test's folder under a numbered name and records its original
 * path, so a test checks both the disk and the order of trashing.
 */
#include "support/RecordingTrash.h"

#include <QDir>
#include <QFileInfo>

namespace tolvi::test {

RecordingTrash::RecordingTrash(QString trashDirectory) : m_directory(std::move(trashDirectory))
{
    QDir().mkpath(m_directory);
}

bool RecordingTrash::moveToTrash(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    // The counter keeps same-named files apart: a second a.png becomes 2-a.png beside 1-a.png.
    const QString target = m_directory + QStringLiteral("/%1-").arg(++m_counter) + info.fileName();
    if (!QDir().rename(path, target))
        return false;
    trashed.append(path);
    return true;
}

QStringList RecordingTrash::trashedNames() const
{
    QStringList names;
    for (const QString &path : trashed)
        names.append(QFileInfo(path).fileName());
    names.sort();
    return names;
}

} // namespace tolvi::test
