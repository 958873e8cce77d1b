#include "platform/linux/DesktopEntryFile.h"

#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>

namespace tolvi::DesktopEntryFile {

QString locate(const QString &desktopId)
{
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')))
        return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                  desktopId + QStringLiteral(".desktop"));
}

Fields read(const QString &path)
{
    Fields result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    const QString language = QLocale().name();                              // e.g. de_DE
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
        else if (key == QLatin1String("Icon") && result.icon.isEmpty())
            result.icon = value;
        else if (key == QLatin1String("Categories"))
            result.categories = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    if (result.localizedName.isEmpty())
        result.localizedName = result.name;
    return result;
}

} // namespace tolvi::DesktopEntryFile
