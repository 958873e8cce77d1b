#include "platform/x11/X11WindowSystem.h"

#include "platform/WindowManagerQuirks.h"
#include "platform/linux/desktop/ApplicationFolders.h"
#include "platform/x11/TerminalPasteChords.h"
#include "platform/x11/XcbSupport.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace tolvi {

namespace {

QString utf8Text(const QByteArray &value)
{
    return QString::fromUtf8(value).remove(QChar(0)).trimmed();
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

X11WindowSystem::~X11WindowSystem() = default;

xcb_connection_t *X11WindowSystem::connection() const
{
    return m_connection ? m_connection : xcb::qtConnection();
}

const X11FrontWindow *X11WindowSystem::frontWindow() const
{
    if (!m_frontWindow) {
        xcb_connection_t *c = connection();
        if (!c)
            return nullptr;
        m_frontWindow = std::make_unique<X11FrontWindow>(c);
        m_activeWindowAtom = xcb::atom(c, "_NET_ACTIVE_WINDOW");
    }
    return m_frontWindow.get();
}

std::optional<RunningApp> X11WindowSystem::frontmostApp() const
{
    const X11FrontWindow *front = frontWindow();
    if (!front)
        return std::nullopt;
    const std::optional<WindowFacts> facts = front->facts();
    if (!facts)
        return std::nullopt;
    return appFor(*facts);
}

std::optional<RunningApp> X11WindowSystem::appFor(const WindowFacts &facts) const
{
    if (facts.window == XCB_WINDOW_NONE)
        return std::nullopt;
    if (xcb_connection_t *c = connection(); c && xcb::isOwnWindow(c, facts.window))
        return std::nullopt;

    QString instance;
    QString className;
    if (!facts.wmClass.isEmpty()) {
        const QList<QByteArray> parts = facts.wmClass.split('\0');
        instance = QString::fromLocal8Bit(parts.value(0));
        className = QString::fromLocal8Bit(parts.value(1));
    }

    RunningApp app;
    app.window = facts.window;
    app.pid = facts.pid;
    std::optional<ApplicationDirectory::Entry> entry;
    QString desktopId = utf8Text(facts.gtkApplicationId);
    if (desktopId.isEmpty())
        desktopId = desktopIdFromFileProperty(utf8Text(facts.kdeDesktopFile));
    if (!desktopId.isEmpty())
        entry = m_directory.entry(desktopId);
    // Some programs name an id no entry carries (one suite's every window says the same
    // id): the window's class then finds the entry of the very program, by StartupWMClass
    // or by file name, as it does for windows that name no id at all.
    if (!entry) {
        if (std::optional<ApplicationDirectory::Entry> byClass =
                entryForWmClass(instance, className)) {
            entry = std::move(byClass);
            desktopId = entry->desktopId;
        } else if (desktopId.isEmpty()) {
            desktopId = className;
        }
    }
    app.bundleId = desktopId;
    app.localizedName = entry && !entry->localizedName.isEmpty() ? entry->localizedName : className;
    app.pasteChord =
        TerminalPasteChords::forWindow(instance, className, entry && entry->isTerminalEmulator);
    return app;
}

QList<RunningApp> X11WindowSystem::runningApps() const
{
    xcb_connection_t *c = connection();
    if (!c)
        return {};
    const xcb_atom_t utf8String = xcb::atom(c, "UTF8_STRING");
    const xcb_atom_t wmPid = xcb::atom(c, "_NET_WM_PID");
    const xcb_atom_t gtkId = xcb::atom(c, "_GTK_APPLICATION_ID");
    const xcb_atom_t kdeFile = xcb::atom(c, "_KDE_NET_WM_DESKTOP_FILE");
    const xcb_atom_t windowType = xcb::atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normalType = xcb::atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t windowState = xcb::atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = xcb::atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const auto numbers = [](const std::optional<QByteArray> &value) {
        std::vector<quint32> result;
        if (value) {
            result.resize(size_t(value->size()) / sizeof(quint32));
            // An empty list has no data to copy from (and memcpy takes no null pointer).
            if (!result.empty())
                std::memcpy(result.data(), value->constData(), result.size() * sizeof(quint32));
        }
        return result;
    };
    const std::vector<quint32> windows = numbers(
        xcb::property(c, xcb::rootWindow(c), xcb::atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));

    // Every question goes out before the first answer is awaited: one round trip in all.
    struct Pending
    {
        xcb_window_t window;
        xcb_get_property_cookie_t type, state, wmClass, pid, gtk, kde;
    };
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (const quint32 window : windows) {
        if (window == XCB_WINDOW_NONE || xcb::isOwnWindow(c, window))
            continue;
        pending.push_back({window, xcb::requestProperty(c, window, windowType, XCB_ATOM_ATOM),
                           xcb::requestProperty(c, window, windowState, XCB_ATOM_ATOM),
                           xcb::requestProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                           xcb::requestProperty(c, window, wmPid, XCB_ATOM_CARDINAL),
                           xcb::requestProperty(c, window, gtkId, utf8String),
                           xcb::requestProperty(c, window, kdeFile, utf8String)});
    }
    QList<RunningApp> apps;
    QSet<QString> seen;
    for (const Pending &p : pending) {
        const std::vector<quint32> types = numbers(xcb::takeProperty(c, p.type, XCB_ATOM_ATOM));
        const std::vector<quint32> states = numbers(xcb::takeProperty(c, p.state, XCB_ATOM_ATOM));
        WindowFacts facts;
        facts.window = p.window;
        facts.wmClass = xcb::takeProperty(c, p.wmClass, XCB_ATOM_STRING).value_or(QByteArray());
        facts.pid = xcb::firstCardinal(xcb::takeProperty(c, p.pid, XCB_ATOM_CARDINAL)).value_or(0);
        facts.gtkApplicationId = xcb::takeProperty(c, p.gtk, utf8String).value_or(QByteArray());
        facts.kdeDesktopFile = xcb::takeProperty(c, p.kde, utf8String).value_or(QByteArray());
        // A window without a type is a normal one; docks, utility windows and windows kept
        // off the task list are not applications a user would pick.
        const bool normal = types.empty() || types.front() == normalType;
        const bool listed = std::find(states.begin(), states.end(), skipTaskbar) == states.end();
        if (!normal || !listed)
            continue;
        const std::optional<RunningApp> app = appFor(facts);
        if (!app || app->bundleId.isEmpty() || seen.contains(app->bundleId))
            continue;
        seen.insert(app->bundleId);
        apps.append(*app);
    }
    return apps;
}

std::optional<ApplicationDirectory::Entry>
X11WindowSystem::entryForWmClass(const QString &instance, const QString &className) const
{
    // The folders' times, and the directory's own count of changes it has taken in: a file
    // written a moment ago may reach the directory's index only a little later.
    const QString stamp = QString::number(m_directory.generation()) + QLatin1Char('\n') +
                          ApplicationFolders::modificationStamp();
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
    const X11FrontWindow *front = frontWindow();
    if (!front || !front->hasWindowManager())
        return focusDirectly(app);
    const auto attributes =
        xcb::reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, app.window));
    if (!attributes)
        return false; // the window is gone
    // No event time is at hand here.
    xcb::requestActiveWindow(c, app.window, XCB_CURRENT_TIME, m_activeWindowAtom);
    xcb_flush(c);
    return true;
}

bool X11WindowSystem::focusDirectly(const RunningApp &app)
{
    xcb_connection_t *c = connection();
    if (!c || app.window == 0)
        return false;
    const auto attributes =
        xcb::reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, app.window));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false; // gone, or not on screen: focus on an unmapped window is an X error
    // Given behind the back of a manager that takes it back, the focus would only flicker
    // through the window and leave the manager unsure where it is.
    if (m_connection == nullptr && WindowManagerQuirks::undoesFocusGivenByPrograms())
        return false;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, app.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, app.window, XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
}

xcb_window_t X11WindowSystem::topLevelOf(xcb_window_t window) const
{
    xcb_connection_t *c = connection();
    // Deep enough for any toolkit's nesting; a hostile tree cannot keep us here.
    constexpr int maxDepth = 64;
    for (int depth = 0; c && window != XCB_WINDOW_NONE && depth < maxDepth; ++depth) {
        const auto tree = xcb::reply(c, xcb_query_tree_reply, xcb_query_tree(c, window));
        if (!tree || window == tree->root)
            return XCB_WINDOW_NONE;
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

WindowSystem::KeyboardFocus X11WindowSystem::keyboardFocus(const RunningApp &app) const
{
    xcb_connection_t *c = connection();
    if (!c || app.window == 0)
        return KeyboardFocus::nowhere;
    const auto focus = xcb::reply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
    // None and PointerRoot are no window.
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return KeyboardFocus::nowhere;
    // The focus may be on the window, on a window inside it, or on the frame a window
    // manager put around it: the same top-level window in each case.
    const xcb_window_t focused = topLevelOf(focus->focus);
    if (focused == XCB_WINDOW_NONE)
        return KeyboardFocus::nowhere; // the root window, or one gone meanwhile
    return focused == topLevelOf(app.window) ? KeyboardFocus::inWindow : KeyboardFocus::elsewhere;
}

bool X11WindowSystem::activateOwnWindow(quint64 window, quint32 userTime)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0)
        return false;
    const X11FrontWindow *front = frontWindow();
    if (front && front->hasWindowManager()) {
        // With the time of the user's input: window managers that prevent focus stealing
        // let a window take the focus for the input that asked for it.
        xcb::requestActiveWindow(c, xcb_window_t(window), userTime, m_activeWindowAtom);
    } else {
        const auto attributes =
            xcb::reply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, window));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false; // focus on an unmapped window is an X error
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window),
                            XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    return true;
}

} // namespace tolvi
