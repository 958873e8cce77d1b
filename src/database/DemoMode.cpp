#include "database/DemoMode.h"

#include "platform/linux/files/FileTree.h"

namespace tolvi {
namespace DemoMode {

bool isOn()
{
    return isOn(DataFolderEnvironment::current().arguments);
}

bool isOn(const QStringList &arguments)
{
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

} // namespace DemoMode
} // namespace tolvi
