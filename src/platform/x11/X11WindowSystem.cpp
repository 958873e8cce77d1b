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

QString utf8Text(const std::optional<QByteArray> &value)
{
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

xcb_window_t X11WindowSystem::focusedTopLevelWindow(xcb_connection_t *connection) const
{
    const xcb_window_t root = xcb::rootWindow(connection);
    const auto focus =
        xcb::reply(connection, xcb_get_input_focus_reply, xcb_get_input_focus(connection));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_WINDOW_NONE;
    // The focus may be on a child of the application's window; its top-level window is the
    // one with WM_STATE (or, before a window manager ever ran, with WM_CLASS).
    xcb_window_t window = focus->focus;
    for (int depth = 0; depth < maxWalkUp && window != root && window != XCB_WINDOW_NONE; ++depth) {
        if (xcb::property(connection, window, atoms().wmState) ||
            xcb::property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
            return window;
        const auto tree =
            xcb::reply(connection, xcb_query_tree_reply, xcb_query_tree(connection, window));
        if (!tree)
            return XCB_WINDOW_NONE;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

// Every question is asked before the first answer is awaited: a poll that saw a copy asks
// this once, and each round trip to the display counts.
std::optional<RunningApp> X11WindowSystem::frontmostApp() const
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const Atoms &a = atoms();
    const xcb_window_t root = xcb::rootWindow(c);

    const auto checkCookie = xcb::requestProperty(c, root, a.supportingWmCheck, XCB_ATOM_WINDOW);
    const auto activeCookie = xcb::requestProperty(c, root, a.activeWindow, XCB_ATOM_WINDOW);
    const std::optional<quint32> check =
        xcb::firstCardinal(xcb::takeProperty(c, checkCookie, XCB_ATOM_WINDOW));
    xcb_window_t window = xcb::firstCardinal(xcb::takeProperty(c, activeCookie, XCB_ATOM_WINDOW))
                              .value_or(XCB_WINDOW_NONE);

    struct Cookies
    {
        xcb_get_property_cookie_t wmClass, pid, gtkId, kdeFile;
    };
    const auto request = [&](xcb_window_t w) {
        return Cookies{xcb::requestProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                       xcb::requestProperty(c, w, a.wmPid, XCB_ATOM_CARDINAL),
                       xcb::requestProperty(c, w, a.gtkApplicationId, a.utf8String),
                       xcb::requestProperty(c, w, a.kdeDesktopFile, a.utf8String)};
    };
    // An EWMH window manager names a child window of its own on the root window, and that
    // window names itself too; a stale property left by a manager that has gone does not.
    bool managed = false;
    std::optional<Cookies> cookies;
    if (check && *check != XCB_WINDOW_NONE) {
        const auto selfCookie =
            xcb::requestProperty(c, *check, a.supportingWmCheck, XCB_ATOM_WINDOW);
        if (window != XCB_WINDOW_NONE)
            cookies = request(window);
        managed = xcb::firstCardinal(xcb::takeProperty(c, selfCookie, XCB_ATOM_WINDOW)) == *check;
    }
    if (!managed) {
        if (cookies) // answers about a window that is not the frontmost one after all
            for (const auto &cookie :
                 {cookies->wmClass, cookies->pid, cookies->gtkId, cookies->kdeFile})
                xcb_discard_reply(c, cookie.sequence);
        window = focusedTopLevelWindow(c);
        cookies.reset();
        if (window != XCB_WINDOW_NONE)
            cookies = request(window);
    }
    if (!cookies)
        return std::nullopt;
    const std::optional<QByteArray> wmClass =
        xcb::takeProperty(c, cookies->wmClass, XCB_ATOM_STRING);
    const std::optional<quint32> pid =
        xcb::firstCardinal(xcb::takeProperty(c, cookies->pid, XCB_ATOM_CARDINAL));
    const std::optional<QByteArray> gtkId = xcb::takeProperty(c, cookies->gtkId, a.utf8String);
    const std::optional<QByteArray> kdeFile = xcb::takeProperty(c, cookies->kdeFile, a.utf8String);
    if (xcb::isOwnWindow(c, window))
        return std::nullopt;

    QString instance;
    QString className;
    if (wmClass) {
        const QList<QByteArray> parts = wmClass->split('\0');
        instance = QString::fromLocal8Bit(parts.value(0));
        className = QString::fromLocal8Bit(parts.value(1));
    }

    RunningApp app;
    app.window = window;
    app.pid = pid.value_or(0);
    std::optional<ApplicationDirectory::Entry> entry;
    QString desktopId = utf8Text(gtkId);
    if (desktopId.isEmpty())
        desktopId = desktopIdFromFileProperty(utf8Text(kdeFile));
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
    const auto attributes =
        xcb::reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, app.window));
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
