#pragma once

#include "platform/SyntheticInput.h"

#include <QString>

#include <QList>

#include <optional>

namespace tolvi {

// An application window that was in front, identified the way the rest of the program
// speaks of applications: its desktop-entry id ("bundle identifier") and display name.
struct RunningApp
{
    quint32 window = 0;
    qint64 pid = 0;
    QString bundleId;
    QString localizedName;
    // The keys that paste into it: terminal emulators take other keys than Ctrl+V.
    PasteChord pasteChord = PasteChord::controlV;
    bool operator==(const RunningApp &) const = default;
};

class WindowSystem
{
public:
    virtual ~WindowSystem() = default;
    // The application in front, ignoring Tolvi's own windows; none when nothing is.
    virtual std::optional<RunningApp> frontmostApp() const = 0;
    // Asks for the recorded window to be brought to the front; false when it is gone. The
    // window manager may take its time over it, or not answer at all.
    virtual bool activate(const RunningApp &app) = 0;
    // Where the keyboard focus is now, seen from the recorded window: in it (on it or on a
    // window inside it), in another window, or in no window at all (between one window
    // going and the window manager choosing the next). A desktop that cannot tell answers
    // inWindow.
    enum class KeyboardFocus { inWindow, elsewhere, nowhere };
    virtual KeyboardFocus keyboardFocus(const RunningApp &app) const
    {
        Q_UNUSED(app);
        return KeyboardFocus::inWindow;
    }
    // Gives the recorded window the keyboard focus without the window manager: for a manager
    // that did not grant the activation. False when the window is gone or not on screen, or
    // when the manager would take the focus back at once (nothing is done then).
    virtual bool focusDirectly(const RunningApp &app)
    {
        Q_UNUSED(app);
        return false;
    }
    // The applications with a window on the desktop's task list, one entry per application
    // (its first window), identified exactly as frontmostApp() identifies them; Tolvi itself
    // is left out. In the order the desktop lists them.
    virtual QList<RunningApp> runningApps() const { return {}; }
    // Asks for one of the program's own top-level windows to become the active window on
    // behalf of the user input at `userTime` (the display's time stamp of that input; 0 for
    // none), so that focus-stealing prevention lets it take the keyboard. False when the
    // desktop offers no such request.
    virtual bool activateOwnWindow(quint64 window, quint32 userTime)
    {
        Q_UNUSED(window);
        Q_UNUSED(userTime);
        return false;
    }
};

} // namespace tolvi
