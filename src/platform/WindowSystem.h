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
    // Brings the recorded window to the front; false when it is gone.
    virtual bool activate(const RunningApp &app) = 0;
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
