#pragma once

#include <QString>
#include <QStringList>

namespace tolvi {

// Tolvi is an X11 program: its clipboard reader, key grabs and synthetic paste speak to an X
// server. In a Wayland session Qt would pick its Wayland platform, where none of them work,
// so Tolvi asks for the xcb platform there and runs through XWayland, unless the user chose a
// platform (QT_QPA_PLATFORM or -platform).
class DisplayPlatform
{
public:
    // What the process environment says; tests make one by hand.
    struct Environment
    {
        QString sessionType;    // XDG_SESSION_TYPE
        QString waylandDisplay; // WAYLAND_DISPLAY
        QString x11Display;     // DISPLAY
        QString qpaPlatform;    // QT_QPA_PLATFORM
        QStringList arguments;  // the launch arguments, program name first

        static Environment current(int argc, char **argv);
    };

    explicit DisplayPlatform(const Environment &environment);

    bool isWaylandSession() const { return m_wayland; }
    // True when Tolvi, not the user, decides the platform and it must be xcb.
    bool forcesXcb() const { return m_forcesXcb; }
    // Why Tolvi cannot start here (no X display to use); empty when it can.
    QString error() const { return m_error; }

    // When Tolvi is to run on an X display: an empty string when that display answers, else
    // why it cannot be used (a display that cannot be reached would otherwise end the
    // program in Qt's abort). Connects once, briefly.
    QString unreachableDisplay() const;

    // Before the application object: sets QT_QPA_PLATFORM=xcb when forcesXcb().
    void apply() const;
    // After it: takes the variable out again, so programs Tolvi starts choose for themselves.
    void restoreEnvironment() const;

    // Said once at launch in a Wayland session.
    static QString waylandNotice();

private:
    bool m_wayland = false;
    bool m_forcesXcb = false;
    bool m_usesXcb = false;
    QString m_display; // the display Qt will open: -display, else DISPLAY
    QString m_error;
};

} // namespace tolvi
