#include "platform/linux/DisplayPlatform.h"

#include <QFile>

namespace tolvi {

namespace {
const char platformVariable[] = "QT_QPA_PLATFORM";

bool choosesPlatform(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform")
            || argument.startsWith(QLatin1String("-platform="))
            || argument.startsWith(QLatin1String("--platform=")))
            return true;
    }
    return false;
}
} // namespace

DisplayPlatform::Environment DisplayPlatform::Environment::current(int argc, char **argv)
{
    Environment environment{
        .sessionType = qEnvironmentVariable("XDG_SESSION_TYPE"),
        .waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY"),
        .x11Display = qEnvironmentVariable("DISPLAY"),
        .qpaPlatform = qEnvironmentVariable(platformVariable),
    };
    for (int i = 0; i < argc; ++i)
        environment.arguments.append(QFile::decodeName(argv[i]));
    return environment;
}

DisplayPlatform::DisplayPlatform(const Environment &environment)
{
    m_wayland = environment.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
                || !environment.waylandDisplay.isEmpty();
    const bool userChose = !environment.qpaPlatform.isEmpty() || choosesPlatform(environment.arguments);
    if (userChose)
        return;
    m_forcesXcb = m_wayland;
    if (environment.x11Display.isEmpty()) {
        m_error = m_wayland
                      ? QStringLiteral("Tolvi needs an X11 display, and this Wayland session offers "
                                       "none (DISPLAY is not set: is XWayland running?)")
                      : QStringLiteral("Tolvi needs an X11 display, and DISPLAY is not set");
    }
}

void DisplayPlatform::apply() const
{
    if (m_forcesXcb)
        qputenv(platformVariable, "xcb");
}

void DisplayPlatform::restoreEnvironment() const
{
    if (m_forcesXcb)
        qunsetenv(platformVariable);
}

QString DisplayPlatform::waylandNotice()
{
    return QStringLiteral("This is a Wayland session: Tolvi runs through XWayland, and its global "
                          "shortcuts and pasting into Wayland-native windows depend on the "
                          "compositor.");
}

} // namespace tolvi
