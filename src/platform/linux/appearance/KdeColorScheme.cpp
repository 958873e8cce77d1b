/*
 * Reports whether KDE's kdeglobals asks for a dark look and signals when that changes.
 * forDesktop() creates a reader only on KDE; the constructor watches the file's folder and reads
 * once. reload() emits changed() only when the answer differs. preferenceOf() parses the file's
 * text line by line.
 */
#include "platform/linux/appearance/KdeColorScheme.h"

#include "platform/linux/appearance/DesktopThemeName.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace tolvi {

std::unique_ptr<KdeColorScheme> KdeColorScheme::forDesktop(QObject *parent)
{
    // XDG_CURRENT_DESKTOP may list several desktops, such as "KDE:GNOME"; an entry equal to KDE,
    // in any letter case, counts.
    const QStringList desktops = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"))
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return nullptr;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<KdeColorScheme>(folder + QStringLiteral("/kdeglobals"), parent);
}

KdeColorScheme::KdeColorScheme(const QString &path, QObject *parent)
    : DesktopThemeSetting(parent), m_path(path)
{
    // KDE replaces the file by renaming a new one over it: the folder is watched too, and
    // the file is watched again after each change.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(folder))
        m_watcher.addPath(folder);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &KdeColorScheme::reload);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &KdeColorScheme::reload);
    m_prefersDark = read();
}

std::optional<bool> KdeColorScheme::read()
{
    // A file renamed into place is new to the watcher, so its watch is added again on each read.
    if (QFileInfo::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return preferenceOf(file.readAll());
}

void KdeColorScheme::reload()
{
    const std::optional<bool> preference = read();
    // A missing or unreadable file gives nothing, which also counts as a change from a known
    // answer.
    if (preference == m_prefersDark)
        return;
    m_prefersDark = preference;
    emit changed();
}

std::optional<bool> KdeColorScheme::preferenceOf(const QByteArray &kdeglobals)
{
    QString group;
    std::optional<QString> windowBackground;
    std::optional<QString> schemeName;
    for (const QByteArray &rawLine : kdeglobals.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // For "[Colors:Window]" the group becomes "Colors:Window"; keys are matched only
            // within their group.
            group = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without '=', or that start with it, are skipped; a later duplicate key overrides
        // an earlier one.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (group == QLatin1String("Colors:Window") && key == QLatin1String("BackgroundNormal"))
            windowBackground = value;
        else if (group == QLatin1String("General") && key == QLatin1String("ColorScheme"))
            schemeName = value;
    }
    // The window background wins over the scheme name. For example, "49,54,59" has lightness
    // (59+49)/2/255 ≈ 0.21, below 0.5, so the answer is dark.
    if (windowBackground) {
        const QStringList parts = windowBackground->split(QLatin1Char(','));
        if (parts.size() >= 3) {
            bool okR = false, okG = false, okB = false;
            const QColor colour(parts[0].trimmed().toInt(&okR), parts[1].trimmed().toInt(&okG),
                                parts[2].trimmed().toInt(&okB));
            if (okR && okG && okB && colour.isValid())
                return colour.lightnessF() < 0.5;
        }
    }
    // The scheme name decides when the colour is absent or not three integers, such as with
    // "BreezeDark".
    if (schemeName && !schemeName->isEmpty())
        return DesktopThemeName::isDark(*schemeName);
    return std::nullopt;
}

} // namespace tolvi
