#pragma once

namespace tolvi::WindowManagerQuirks {

// True when the window manager gives the keyboard only to ordinary windows (neither
// utility windows nor transient ones) as they appear, and ignores a program's request to
// activate one of its windows: weston's window manager for XWayland does both, so a
// floating tool window never gets the keyboard there. Asked afresh on each call.
bool activatesOnlyOrdinaryWindows();

// True when the window manager takes back the keyboard focus a program gives a window
// itself (XSetInputFocus) and hands it only where it chose: weston's window manager for
// XWayland again, which resets the focus on every focus change it did not make. Asked afresh
// on each call.
bool undoesFocusGivenByPrograms();

} // namespace tolvi::WindowManagerQuirks
