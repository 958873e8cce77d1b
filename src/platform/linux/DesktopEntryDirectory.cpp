#include "platform/linux/DesktopEntryDirectory.h"

#include "platform/linux/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tolvi {

bool DesktopEntryDirectory::isInstalled(const QString &desktopId) const
{
    return !DesktopEntryFile::locate(desktopId).isEmpty();
}

std::optional<ApplicationDirectory::Entry>
DesktopEntryDirectory::entry(const QString &desktopId) const
{
    const QString path = DesktopEntryFile::locate(desktopId);
    if (path.isEmpty())
        return std::nullopt;
    return Entry{desktopId, DesktopEntryFile::read(path).localizedName};
}

std::optional<ApplicationDirectory::Entry>
DesktopEntryDirectory::lookupByWmClass(const QString &instanceName, const QString &className) const
{
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    std::optional<Entry> byFileName;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &fileName :
             dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable)) {
            const QString id = fileName.chopped(int(qstrlen(".desktop")));
            const DesktopEntryFile::Fields desktop = DesktopEntryFile::read(dir.filePath(fileName));
            const bool wmClassMatches =
                !desktop.startupWmClass.isEmpty()
                && (desktop.startupWmClass.compare(className, Qt::CaseInsensitive) == 0
                    || desktop.startupWmClass.compare(instanceName, Qt::CaseInsensitive) == 0);
            if (wmClassMatches)
                return Entry{id, desktop.localizedName};
            const QString basename = id.section(QLatin1Char('.'), -1);
            if (!byFileName
                && ((!className.isEmpty()
                     && (id.compare(className, Qt::CaseInsensitive) == 0
                         || basename.compare(className, Qt::CaseInsensitive) == 0))
                    || (!instanceName.isEmpty()
                        && (id.compare(instanceName, Qt::CaseInsensitive) == 0
                            || basename.compare(instanceName, Qt::CaseInsensitive) == 0))))
                byFileName = Entry{id, desktop.localizedName};
        }
    }
    return byFileName;
}

} // namespace tolvi
