#pragma once

#include <QtGlobal>

class QWidget;

namespace tolvi::desktopWindows {

// What the program asks of the window manager for its own windows, and what it asks about
// others. Each does nothing (answers false) off X11.

// Asks for `window`, one of the program's own top-level windows, to become the active window
// on the user's behalf, so that a window opened from the tray does not stay behind the
// application in front.
void requestActivation(QWidget &window);

// What the window manager offers for a dialog of the program's: moving it, and closing it
// when `closable`; never minimising, maximising or resizing. Asked with _MOTIF_WM_HINTS, and
// under a manager that keeps minimise for dialogs whatever those say (openbox), by making the
// window a toolbar window. Before the window is mapped, which is when the manager reads it.
void offerOnlyMoveAndClose(QWidget &window, bool closable);

// Puts one of the program's own windows on every workspace (virtual desktop), as the windows
// that belong to no one workspace are: the history panel, the toast. Before the window is
// mapped, which is when the manager reads it.
void showOnAllWorkspaces(QWidget &window);

// Whether the X11 window is a dock (a panel, a tray) or the desktop: never a place to paste
// into.
bool isDockOrDesktop(quint32 window);

} // namespace tolvi::desktopWindows
