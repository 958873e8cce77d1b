/*
 * Decides darkness from a theme name alone, by its lower-cased ending or by its separate words.
 */
#include "platform/linux/appearance/DesktopThemeName.h"

#include <QRegularExpression>

namespace tolvi::DesktopThemeName {

bool isDark(const QString &themeName)
{
    const QString name = themeName.trimmed().toLower();
    // This catches joined names such as "breezedark", which splitting on separators would not
    // find.
    if (name.endsWith(QLatin1String("dark")))
        return true;
    // Words are parted by "-", "_", "." or blanks.
    static const QRegularExpression separators(QStringLiteral("[-_.\\s]+"));
    const QStringList words = name.split(separators, Qt::SkipEmptyParts);
    for (const QString &word : words) {
        // Only whole words match, so "darkmatter" does not count.
        if (word == QLatin1String("dark") || word == QLatin1String("darker") ||
            word == QLatin1String("darkest"))
            return true;
    }
    return false;
}

} // namespace tolvi::DesktopThemeName
