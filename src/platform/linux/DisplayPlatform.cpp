/*
 * Decides whether the program runs on Qt's xcb platform, and whether that can work here. The
 * constructor turns an Environment, either built from the process by current() or made by hand,
 * into flags and an error text. apply() and restoreEnvironment() set and clear QT_QPA_PLATFORM
 * around the application object, only when xcb is forced. unreachableDisplay() probes the X server
 * once, before Qt would. optionArgument pulls -platform and -display out of the launch arguments.
 */
#include "platform/linux/DisplayPlatform.h"

#include <QFile>

#include <optional>

#include <xcb/xcb.h>

namespace tolvi {

namespace {
const char platformVariable[] = "QT_QPA_PLATFORM";

// The value of one of Qt's options (-platform, -display), given as "-option value",
// "-option=value" or with two dashes; none when the option is not given.
std::optional<QString> optionArgument(const QStringList &arguments, QLatin1String name)
{
    const QString single = QLatin1Char('-') + name;
    const QString twice = QLatin1String("--") + name;
    // The search starts at 1 to skip the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == single || argument == twice)
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        // For example, "--display=:1" gives ":1".
        for (const QString &prefix : {single + u'=', twice + u'='})
            if (argument.startsWith(prefix))
                return argument.mid(prefix.size());
    }
    return std::nullopt;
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
    // Either signal alone marks the session as Wayland.
    m_wayland =
        environment.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
        !environment.waylandDisplay.isEmpty();
    // The option wins over the variable, as it does for Qt.
    const QString chosen = optionArgument(environment.arguments, QLatin1String("platform"))
                               .value_or(environment.qpaPlatform);
    // For example, QT_QPA_PLATFORM=wayland is a choice that rules out xcb, while "xcb" or any
    // value beginning with it keeps xcb.
    const bool userChose = !chosen.isEmpty();
    // An empty -display value falls through to DISPLAY, the same as an absent one.
    m_display = optionArgument(environment.arguments, QLatin1String("display")).value_or(QString());
    if (m_display.isEmpty())
        m_display = environment.x11Display;
    // With no choice, xcb is assumed on every session.
    m_usesXcb = !userChose || chosen.startsWith(QLatin1String("xcb"));
    m_forcesXcb = !userChose && m_wayland;
    // Qt's xcb platform ends the process with an abort when it has no display to open.
    if (m_usesXcb && m_display.isEmpty()) {
        m_error =
            m_forcesXcb
                ? QStringLiteral("Tolvi needs an X11 display, and this Wayland session offers "
                                 "none (DISPLAY is not set: is XWayland running?)")
                : QStringLiteral("Tolvi needs an X11 display, and DISPLAY is not set");
    }
}

QString DisplayPlatform::unreachableDisplay() const
{
    if (!m_usesXcb || m_display.isEmpty())
        return {};
    int screen = 0;
    // The screen number parsed from the display name is written into screen.
    xcb_connection_t *connection = xcb_connect(QFile::encodeName(m_display).constData(), &screen);
    int error = xcb_connection_has_error(connection);
    // A display name may name a screen the server does not have (":0.1" with one screen),
    // which Qt would meet with an abort.
    if (error == 0 && screen >= xcb_setup_roots_length(xcb_get_setup(connection)))
        error = XCB_CONN_CLOSED_INVALID_SCREEN;
    // The connection is closed before any message is built, whatever the outcome.
    xcb_disconnect(connection);
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        return QStringLiteral("Tolvi cannot connect to the X display %1: it has no screen %2 "
                              "(is DISPLAY right?)")
            .arg(m_display)
            .arg(screen);
    }
    if (error != 0) {
        return QStringLiteral("Tolvi cannot connect to the X display %1: it does not answer or "
                              "refuses the connection (is the X server running, and is DISPLAY "
                              "right?)")
            .arg(m_display);
    }
    return {};
}

void DisplayPlatform::apply() const
{
    if (m_forcesXcb)
        qputenv(platformVariable, "xcb");
}

void DisplayPlatform::restoreEnvironment() const
{
    // The variable is removed only when apply() set it, so a user's own value is never touched.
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
