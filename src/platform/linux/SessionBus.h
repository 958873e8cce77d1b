#pragma once

// The D-Bus session bus of the desktop session, if there is one. Asked for a session bus
// that does not exist, libdbus starts one of its own ("autolaunch"), which outlives the
// program; Tolvi connects only to a bus that is already there.
namespace tolvi::SessionBus {

// True when the session has a bus: DBUS_SESSION_BUS_ADDRESS names one, or the standard
// socket $XDG_RUNTIME_DIR/bus exists.
bool exists();

// Called before the application object exists. Without a session bus, points
// DBUS_SESSION_BUS_ADDRESS at an address that fails at once, so that nothing in the process
// (Qt's accessibility bridge asks for the session bus as the event loop starts, the tray
// icon looks for a watcher on it) can auto-launch a bus. Returns true when it did.
bool keepFromAutolaunching();

// Takes that address back out of the environment, so that programs Tolvi starts (a browser
// for a link) see the session as it was. Qt keeps the failed connection it made, so later
// requests do not try again. Call once the event loop runs.
void restoreEnvironment();

} // namespace tolvi::SessionBus
