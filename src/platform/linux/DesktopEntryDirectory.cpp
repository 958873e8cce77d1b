/*
 * Answers application lookups from desktop-entry files: by id through DesktopEntryFile::locate, or
 * by a window's WM_CLASS instance and class names by reading every *.desktop file in the XDG
 * application folders. Each entry found is reduced to its id, its localized name and whether its
 * categories include TerminalEmulator.
 */
#include "platform/linux/DesktopEntryDirectory.h"

#include "platform/linux/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tolvi {

namespace {

ApplicationDirectory::Entry entryOf(const QString &id, const DesktopEntryFile::Fields &fields)
{
    return {id, fields.localizedName,
            fields.categories.contains(QLatin1String("TerminalEmulator"))};
}

} // namespace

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
    return entryOf(desktopId, DesktopEntryFile::read(path));
}

std::optional<ApplicationDirectory::Entry>
DesktopEntryDirectory::lookupByWmClass(const QString &instanceName, const QString &className) const
{
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // The first file whose name matches the class or instance name; only a fallback, since a later
    // StartupWMClass match returns at once.
    std::optional<Entry> byFileName;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &fileName :
             dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable)) {
            // The id is the file name without ".desktop"; subfolders are not searched, as
            // entryList lists only this folder's files.
            const QString id = fileName.chopped(int(qstrlen(".desktop")));
            const DesktopEntryFile::Fields desktop = DesktopEntryFile::read(dir.filePath(fileName));
            const bool wmClassMatches =
                !desktop.startupWmClass.isEmpty()
                && (desktop.startupWmClass.compare(className, Qt::CaseInsensitive) == 0
                    || desktop.startupWmClass.compare(instanceName, Qt::CaseInsensitive) == 0);
            // A StartupWMClass equal to either name, ignoring case, wins over any file-name match.
            if (wmClassMatches)
                return entryOf(id, desktop);
            // The last dot-separated part, so a reverse-domain id such as org.example.Viewer
            // matches a class of "viewer".
            const QString basename = id.section(QLatin1Char('.'), -1);
            if (!byFileName
                && ((!className.isEmpty()
                     && (id.compare(className, Qt::CaseInsensitive) == 0
                         || basename.compare(className, Qt::CaseInsensitive) == 0))
                    || (!instanceName.isEmpty()
                        && (id.compare(instanceName, Qt::CaseInsensitive) == 0
                            || basename.compare(instanceName, Qt::CaseInsensitive) == 0))))
                byFileName = entryOf(id, desktop);
        }
    }
    // Empty when nothing matched; an empty class or instance name never matches by file name.
    return byFileName;
}

} // namespace tolvi
