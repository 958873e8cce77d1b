/*
 * Decides demonstration mode from the launch arguments, then clears and seeds the demonstration
 * folder. reset must run before seedPreferences, because reset removes the whole folder,
 * preferences included.
 */
#include "database/DemoMode.h"

#include "platform/linux/files/FileTree.h"
#include "platform/linux/files/RegularFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tolvi {
namespace DemoMode {

bool isOn()
{
    return isOn(DataFolderEnvironment::current().arguments);
}

bool isOn(const QStringList &arguments)
{
    // A variant such as "--demo-data=1" does not switch the mode on.
    return arguments.contains(QLatin1String(argument), Qt::CaseSensitive);
}

void reset()
{
    reset(DataFolderEnvironment::current());
}

void reset(const DataFolderEnvironment &environment)
{
    if (!isOn(environment.arguments))
        return;
    // An empty path means no private folder could be found or made, so there is nothing to remove.
    const QString folder = DataFolder::path(true, environment);
    if (!folder.isEmpty())
        FileTree::removeWithoutFollowingLinks(folder); // nothing there is the usual case
}

QString preferencesPath()
{
    return preferencesPath(DataFolderEnvironment::current());
}

QString preferencesPath(const DataFolderEnvironment &environment)
{
    const QString folder = DataFolder::path(true, environment);
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/Preferences/defaults.json");
}

void seedPreferences(const QString &userPreferences, qint64 maximumSize)
{
    if (!isOn())
        return;
    const QString path = preferencesPath();
    if (path.isEmpty())
        return;
    const std::optional<QByteArray> values = RegularFile::readAll(userPreferences, maximumSize);
    if (!values)
        return;
    const QString folder = QFileInfo(path).absolutePath();
    // The preferences folder is made private before the file goes into it; any failure leaves the
    // preferences empty.
    if (!FileTree::makePrivateDirectory(folder))
        return;
    QSaveFile copy(path);
    if (!copy.open(QIODevice::WriteOnly))
        return;
    copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    copy.write(*values);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial copy.
    copy.commit();
}

} // namespace DemoMode
} // namespace tolvi
