#include "platform/linux/DisplayPlatform.h"

#include <QFile>

#include <xcb/xcb.h>

namespace tolvi {

namespace {
const char platformVariable[] = "QT_QPA_PLATFORM";

bool choosesPlatform(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform") ||
            argument.startsWith(QLatin1String("-platform=")) ||
            argument.startsWith(QLatin1String("--platform=")))
            return true;
    }
    return false;
}

// Qt's -display option, when given.
QString displayArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if ((argument == QLatin1String("-display") || argument == QLatin1String("--display")) &&
            i + 1 < arguments.size())
            return arguments[i + 1];
        for (const QLatin1String prefix : {QLatin1String("-display="), QLatin1String("--display=")})
            if (argument.startsWith(prefix))
                return argument.mid(prefix.size());
    }
    return {};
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
    m_wayland =
        environment.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
        !environment.waylandDisplay.isEmpty();
    const bool userChose =
        !environment.qpaPlatform.isEmpty() || choosesPlatform(environment.arguments);
    m_display = displayArgument(environment.arguments);
    if (m_display.isEmpty())
        m_display = environment.x11Display;
    m_usesXcb = !userChose || environment.qpaPlatform.startsWith(QLatin1String("xcb"));
    if (userChose)
        return;
    m_forcesXcb = m_wayland;
    if (environment.x11Display.isEmpty()) {
        m_error = m_wayland ? QStringLiteral(
                                  "Tolvi needs an X11 display, and this Wayland session offers "
                                  "none (DISPLAY is not set: is XWayland running?)")
                            : QStringLiteral("Tolvi needs an X11 display, and DISPLAY is not set");
    }
}

QString DisplayPlatform::unreachableDisplay() const
{
    if (!m_usesXcb || m_display.isEmpty())
        return {};
    xcb_connection_t *connection = xcb_connect(QFile::encodeName(m_display).constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return {};
    return QStringLiteral("Tolvi cannot connect to the X display %1: it does not answer or "
                          "refuses the connection (is the X server running, and is DISPLAY "
                          "right?)")
        .arg(m_display);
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
