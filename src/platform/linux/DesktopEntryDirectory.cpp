#include "platform/linux/DesktopEntryDirectory.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>

namespace tolvi {

namespace {

QString entryPath(const QString &desktopId)
{
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')))
        return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                  desktopId + QStringLiteral(".desktop"));
}

struct DesktopFile
{
    QString name;
    QString localizedName;
    QString startupWmClass;
};

DesktopFile readDesktopFile(const QString &path)
{
    DesktopFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    const QString language = QLocale().name();                       // e.g. de_DE
    const QString shortLanguage = language.section(QLatin1Char('_'), 0, 0); // de
    bool inMainGroup = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Name"))
            result.name = value;
        else if (key == QStringLiteral("Name[%1]").arg(language)
                 || (result.localizedName.isEmpty()
                     && key == QStringLiteral("Name[%1]").arg(shortLanguage)))
            result.localizedName = value;
        else if (key == QLatin1String("StartupWMClass"))
            result.startupWmClass = value;
    }
    if (result.localizedName.isEmpty())
        result.localizedName = result.name;
    return result;
}

} // namespace

bool DesktopEntryDirectory::isInstalled(const QString &desktopId) const
{
    return !entryPath(desktopId).isEmpty();
}

std::optional<ApplicationDirectory::Entry>
DesktopEntryDirectory::entry(const QString &desktopId) const
{
    const QString path = entryPath(desktopId);
    if (path.isEmpty())
        return std::nullopt;
    return Entry{desktopId, readDesktopFile(path).localizedName};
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
            const DesktopFile desktop = readDesktopFile(dir.filePath(fileName));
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
