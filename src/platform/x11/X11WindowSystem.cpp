#include "platform/x11/X11WindowSystem.h"

#include "platform/x11/XcbSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>

namespace tolvi {

namespace {

// A window's ancestry is shallow; the bound guards against a tree that changes under us.
constexpr int maxWalkUp = 64;

QString utf8Property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type)
{
    const std::optional<QByteArray> value = xcb::property(connection, window, property, type);
    return value ? QString::fromUtf8(*value).remove(QChar(0)).trimmed() : QString();
}

// _KDE_NET_WM_DESKTOP_FILE holds an id, sometimes with the .desktop suffix or as a path.
QString desktopIdFromFileProperty(QString value)
{
    value = value.section(QLatin1Char('/'), -1);
    if (value.endsWith(QLatin1String(".desktop")))
        value.chop(int(qstrlen(".desktop")));
    return value;
}

} // namespace

X11WindowSystem::X11WindowSystem(const ApplicationDirectory &directory,
                                 xcb_connection_t *connection)
    : m_directory(directory), m_connection(connection)
{
}

xcb_connection_t *X11WindowSystem::connection() const
{
    return m_connection ? m_connection : xcb::qtConnection();
}

const X11WindowSystem::Atoms &X11WindowSystem::atoms() const
{
    if (!m_atoms) {
        xcb_connection_t *c = connection();
        m_atoms = Atoms{xcb::atom(c, "_NET_ACTIVE_WINDOW"),
                        xcb::atom(c, "_NET_SUPPORTING_WM_CHECK"),
                        xcb::atom(c, "WM_STATE"),
                        xcb::atom(c, "_GTK_APPLICATION_ID"),
                        xcb::atom(c, "_KDE_NET_WM_DESKTOP_FILE"),
                        xcb::atom(c, "_NET_WM_PID"),
                        xcb::atom(c, "UTF8_STRING")};
    }
    return *m_atoms;
}

// An EWMH window manager names a child window of its own on the root window, and that
// window names itself too; a stale property left by a window manager that has gone does not.
bool X11WindowSystem::hasWindowManager(xcb_connection_t *connection) const
{
    const xcb_window_t root = xcb::rootWindow(connection);
    const std::optional<quint32> check =
        xcb::cardinalProperty(connection, root, atoms().supportingWmCheck, XCB_ATOM_WINDOW);
    if (!check || *check == XCB_WINDOW_NONE)
        return false;
    const std::optional<quint32> self =
        xcb::cardinalProperty(connection, *check, atoms().supportingWmCheck, XCB_ATOM_WINDOW);
    return self && *self == *check;
}

xcb_window_t X11WindowSystem::frontmostWindow(xcb_connection_t *connection) const
{
    const xcb_window_t root = xcb::rootWindow(connection);
    if (hasWindowManager(connection)) {
        return xcb::cardinalProperty(connection, root, atoms().activeWindow, XCB_ATOM_WINDOW)
            .value_or(XCB_WINDOW_NONE);
    }
    const xcb::Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_WINDOW_NONE;
    // The focus may be on a child of the application's window; its top-level window is the
    // one with WM_STATE (or, before a window manager ever ran, with WM_CLASS).
    xcb_window_t window = focus->focus;
    for (int depth = 0; depth < maxWalkUp && window != root && window != XCB_WINDOW_NONE; ++depth) {
        if (xcb::property(connection, window, atoms().wmState) ||
            xcb::property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
            return window;
        const xcb::Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<RunningApp> X11WindowSystem::frontmostApp() const
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t window = frontmostWindow(c);
    if (window == XCB_WINDOW_NONE || xcb::isOwnWindow(c, window))
        return std::nullopt;

    QString instance;
    QString className;
    if (const std::optional<QByteArray> wmClass =
            xcb::property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        const QList<QByteArray> parts = wmClass->split('\0');
        instance = QString::fromLocal8Bit(parts.value(0));
        className = QString::fromLocal8Bit(parts.value(1));
    }

    RunningApp app;
    app.window = window;
    app.pid = xcb::cardinalProperty(c, window, atoms().wmPid, XCB_ATOM_CARDINAL).value_or(0);

    std::optional<ApplicationDirectory::Entry> entry;
    QString desktopId = utf8Property(c, window, atoms().gtkApplicationId, atoms().utf8String);
    if (desktopId.isEmpty())
        desktopId = desktopIdFromFileProperty(
            utf8Property(c, window, atoms().kdeDesktopFile, atoms().utf8String));
    if (!desktopId.isEmpty()) {
        entry = m_directory.entry(desktopId);
    } else {
        entry = entryForWmClass(instance, className);
        desktopId = entry ? entry->desktopId : className;
    }
    app.bundleId = desktopId;
    app.localizedName = entry && !entry->localizedName.isEmpty() ? entry->localizedName : className;
    return app;
}

std::optional<ApplicationDirectory::Entry>
X11WindowSystem::entryForWmClass(const QString &instance, const QString &className) const
{
    QString stamp;
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QFileInfo info(folder);
        stamp += folder + QLatin1Char('=') +
                 QString::number(info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1) +
                 QLatin1Char('\n');
    }
    if (stamp != m_cacheStamp) {
        m_wmClassCache.clear();
        m_cacheStamp = stamp;
    }
    const QString key = instance + QLatin1Char('\n') + className;
    auto it = m_wmClassCache.constFind(key);
    if (it == m_wmClassCache.constEnd())
        it = m_wmClassCache.insert(key, m_directory.lookupByWmClass(instance, className));
    return *it;
}

bool X11WindowSystem::activate(const RunningApp &app)
{
    xcb_connection_t *c = connection();
    if (!c || app.window == 0)
        return false;
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, app.window), nullptr));
    if (!attributes)
        return false; // the window is gone
    const xcb_window_t root = xcb::rootWindow(c);
    if (hasWindowManager(c)) {
        // Source 2 ("pager"): a request on the user's behalf, which window managers honour
        // without their focus-stealing checks. No event time is at hand here; EWMH allows
        // the current time.
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = app.window;
        message.type = atoms().activeWindow;
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(c, false, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    } else {
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false; // focus on an unmapped window is an X error
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, app.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, app.window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    return true;
}

} // namespace tolvi
