/*
 * Decides once per process which icon theme Qt looks icons up in. choose() weighs the platform
 * theme's name against GNOME's setting, and settle() applies the result to QIcon under
 * std::call_once. The GNOME setting is read through the GIO module, and only when choose() may use
 * it. So off GNOME, with a named platform theme, GSettings is never touched.
 */
#include "platform/linux/desktop/DesktopIconTheme.h"

#include "platform/linux/SessionBus.h"
#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/desktopgio/DesktopGio.h"

#include <QIcon>
#include <QStringList>

#include <mutex>

namespace tolvi::DesktopIconTheme {

std::optional<QString> gnomeSetting()
{
    const DesktopGio *gio = LoadableModule<DesktopGio>::standard().get();
    if (!gio || (gio->settingsBackendNeedsABus() && !SessionBus::exists()))
        return std::nullopt;
    // An empty schema folder and keyfile select the installed schemas and the default backend.
    return gio->gnomeIconTheme({}, {});
}

std::optional<QString> gnomeSetting(const QString &schemaFolder, const QString &keyfilePath)
{
    const DesktopGio *gio = LoadableModule<DesktopGio>::standard().get();
    if (!gio || schemaFolder.isEmpty())
        return std::nullopt;
    return gio->gnomeIconTheme(schemaFolder, keyfilePath);
}

bool isGnomeDesktop(const QString &currentDesktop)
{
    // Each colon-separated name is compared whole, so "ubuntu:GNOME" matches while "GNOME-Classic"
    // alone does not.
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString choose(const QString &platformThemeName, bool gnomeDesktop,
               const std::function<std::optional<QString>()> &gnome)
{
    // For example, off GNOME with platform "breeze", gnome() is not called and "breeze" wins. With
    // platform "hicolor", gnome() is asked, and its answer, if any, is used.
    const bool platformNamesOne =
        !platformThemeName.isEmpty() && platformThemeName != QLatin1String("hicolor");
    if (gnomeDesktop || !platformNamesOne) {
        if (const std::optional<QString> chosen = gnome())
            return *chosen;
    }
    return platformNamesOne ? platformThemeName : QStringLiteral("hicolor");
}

QString settle()
{
    static std::once_flag once;
    static QString theme;
    std::call_once(once, [] {
        theme =
            choose(QIcon::themeName(), isGnomeDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP")),
                   [] { return gnomeSetting(); });
        // The name is set only when it differs. The fallback is set only when none exists, so a
        // fallback the platform already set stays.
        if (QIcon::themeName() != theme)
            QIcon::setThemeName(theme);
        if (QIcon::fallbackThemeName().isEmpty())
            QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    });
    return theme;
}

} // namespace tolvi::DesktopIconTheme
