/*
 * Plays a desktop panel for the tray tests: the host starts its own dbus-daemon, exports a
 * StatusNotifierWatcher on it under a fixed connection name, and talks to the first registered
 * item through that connection. Registrations and NewIcon counts are written on the watcher's
 * thread and read from the test's thread under the watcher's mutex. Each call to an item goes
 * through callItem, which waits in a local event loop so the program under test, possibly this
 * same process, can answer meanwhile. The menu, icon and tooltip readers unpack the D-Bus
 * structures by hand from QDBusArgument.
 */
#include "support/StatusNotifierHost.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace tolvi::test {

namespace {
// The one connection the host calls through and the watcher listens on; RegisterStatusNotifierItem
// finds it again by this name and the destructor closes it by name.
const QString connectionName = QStringLiteral("tolvi-test-status-notifier-host");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
// callItem waits one second beyond this D-Bus timeout, so a late item shows up as an error reply
// before the local wait gives up.
constexpr int callTimeoutMs = 5000;

// One (ia{sv}av) node of a dbusmenu layout; children are variants holding the same.
ExportedMenuEntry readNode(const QDBusArgument &argument, QList<ExportedMenuEntry> *children)
{
    ExportedMenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    // Each child is read off the argument even when children is null, so the array is fully
    // consumed before endArray.
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // Only one level is collected: nested calls get a null list, so grandchildren are read and
        // dropped and openMenu returns the top-level entries alone.
        if (children)
            children->append(readNode(child.variant().value<QDBusArgument>(), nullptr));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}
} // namespace

QString ExportedMenuEntry::shownLabel() const
{
    const QString raw = label();
    QString shown;
    // Examples: "Save _As" shows "Save As", "a__b" shows "a_b", and a trailing "_" stays, since a
    // mark needs a character after it.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == u'_' && i + 1 < raw.size()) {
            ++i; // the mark goes; after a second underscore, that one stays
            if (raw.at(i) != u'_') {
                shown += raw.at(i);
                continue;
            }
        }
        shown += raw.at(i);
    }
    return shown;
}

QStringList StatusNotifierWatcher::registeredStatusNotifierItems() const
{
    const QMutexLocker lock(&m_mutex);
    return m_items;
}

QList<std::pair<QString, QString>> StatusNotifierWatcher::items() const
{
    const QMutexLocker lock(&m_mutex);
    return m_addresses;
}

int StatusNotifierWatcher::newIconSignals() const
{
    const QMutexLocker lock(&m_mutex);
    return m_newIcons;
}

void StatusNotifierWatcher::itemIconChanged()
{
    // Runs on the watcher's thread when NewIcon arrives; newIconSignals() reads the count from the
    // test's thread under the same lock.
    const QMutexLocker lock(&m_mutex);
    ++m_newIcons;
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString &serviceOrPath,
                                                       const QDBusMessage &message)
{
    // An item names its bus name, or only its object path on the caller's connection.
    const bool isPath = serviceOrPath.startsWith(u'/');
    // Examples: "/Tray" sent from :1.5 records (":1.5", "/Tray"); "org.x.Item" records
    // ("org.x.Item", "/StatusNotifierItem").
    const QString service = isPath ? message.service() : serviceOrPath;
    const QString path = isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
    {
        const QMutexLocker lock(&m_mutex);
        // m_items joins name and path into one string for the RegisteredStatusNotifierItems
        // property; m_addresses keeps them apart for callItem.
        m_items.append(service + path);
        m_addresses.append({service, path});
    }
    QDBusConnection(connectionName)
        .connect(service, path, itemInterface, QStringLiteral("NewIcon"), this,
                 SLOT(itemIconChanged()));
}

StatusNotifierHost::StatusNotifierHost(const QString &listenAddress)
{
    QStringList arguments{QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")};
    if (!listenAddress.isEmpty())
        arguments << QStringLiteral("--address=") + listenAddress;
    // The bus ends with the test process, even one that crashed.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
    // The daemon prints its address as one line on standard output; waiting for a whole line
    // avoids reading half an address.
    if (!m_daemon.waitForStarted(10000) ||
        !QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 10000)) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    // Created without a parent so it can be moved to m_thread; the destructor deletes it once that
    // thread has stopped.
    m_watcher = new StatusNotifierWatcher;
    m_bus = QDBusConnection::connectToBus(m_address, connectionName);
    if (!m_bus.isConnected() ||
        !m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher,
                              QDBusConnection::ExportAllSlots |
                                  QDBusConnection::ExportAllProperties) ||
        !m_bus.registerService(watcherService)) {
        m_error =
            QStringLiteral("the watcher could not be registered: ") + m_bus.lastError().message();
        // An empty address() is how callers see the failure, even though the daemon itself keeps
        // running.
        m_address.clear();
        return;
    }
    // Registered here, then answering there.
    m_watcher->moveToThread(&m_thread);
    // After the move, calls reaching the watcher run on m_thread, which is why its lists sit
    // behind a mutex.
    m_thread.start();
}

StatusNotifierHost::~StatusNotifierHost()
{
    // The connection closes first, so no call reaches the watcher while its thread stops and it is
    // deleted.
    QDBusConnection::disconnectFromBus(connectionName);
    m_thread.quit();
    m_thread.wait();
    delete m_watcher;
    if (m_daemon.state() != QProcess::NotRunning) {
        // Terminate first; kill only after three seconds without an exit.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
}

bool StatusNotifierHost::waitForItem(int timeoutMs)
{
    return QTest::qWaitFor([&] { return !m_watcher->items().isEmpty(); }, timeoutMs);
}

QDBusMessage StatusNotifierHost::callItem(const QString &path, const QString &interface,
                                          const QString &method, const QVariantList &arguments)
{
    if (m_watcher->items().isEmpty())
        return {};
    // Every call goes to the first registered item's bus name; the path lets the same service
    // answer for its menu object too.
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_watcher->items().first().first, path, interface, method);
    call.setArguments(arguments);
    // Asynchronous with a local loop: the item's process may call back into ours meanwhile.
    QDBusPendingCall pending = m_bus.asyncCall(call, callTimeoutMs);
    // On a local timeout the message is empty and its type is not ReplyMessage, which the callers
    // reading a reply check.
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, callTimeoutMs + 1000))
        return {};
    return pending.reply();
}

QVariant StatusNotifierHost::itemProperty(const QString &name)
{
    if (m_watcher->items().isEmpty())
        return {};
    const QDBusMessage reply = callItem(m_watcher->items().first().second,
                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {itemInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get answers with one variant argument; unwrapped, a structured property is still
    // a QDBusArgument for the readers below.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QImage StatusNotifierHost::iconPixmap()
{
    const QVariant value = itemProperty(QStringLiteral("IconPixmap"));
    // A missing property comes back as an invalid variant and gives a null image.
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QImage largest;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // Bad sizes are skipped, and so is any picture no wider than the best so far, so the first
        // of the widest wins; a 16×16 entry needs exactly 1024 bytes.
        if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4 ||
            width <= largest.width())
            continue;
        // ARGB, one byte each, in network order.
        QImage image(width, height, QImage::Format_ARGB32);
        const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uchar *p = data + (qsizetype(y) * width + x) * 4;
                // The bytes arrive alpha, red, green, blue; qRgba takes red, green, blue, alpha.
                image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
            }
        }
        largest = image;
    }
    argument.endArray();
    return largest;
}

QString StatusNotifierHost::toolTipTitle()
{
    const QVariant value = itemProperty(QStringLiteral("ToolTip"));
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString iconName;
    QString title;
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    // The pictures are read and dropped only to step past them, since the title follows them in
    // the structure.
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title;
    return title;
}

bool StatusNotifierHost::clickItem(const QString &method, int x, int y)
{
    if (m_watcher->items().isEmpty())
        return false;
    const QDBusMessage reply =
        callItem(m_watcher->items().first().second, itemInterface, method, {x, y});
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString StatusNotifierHost::menuPath()
{
    // Empty when the item has no Menu property, since an invalid variant converts to an empty
    // object path.
    return itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

QList<ExportedMenuEntry> StatusNotifierHost::openMenu()
{
    const QString path = menuPath();
    if (path.isEmpty())
        return {};
    // The answer to AboutToShow is ignored; it only gives the item a chance to update its menu
    // before the layout is read.
    callItem(path, menuInterface, QStringLiteral("AboutToShow"), {0});
    const QDBusMessage layout =
        callItem(path, menuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2)
        return {};
    QList<ExportedMenuEntry> entries;
    // The root node itself is returned and dropped; only its children fill entries.
    readNode(layout.arguments().at(1).value<QDBusArgument>(), &entries);
    // "opened" is sent only after the layout was read, as a panel does once it shows the menu.
    sendMenuEvent(0, QStringLiteral("opened"));
    return entries;
}

void StatusNotifierHost::closeMenu()
{
    sendMenuEvent(0, QStringLiteral("closed"));
}

bool StatusNotifierHost::sendMenuEvent(int id, const QString &event)
{
    const QString path = menuPath();
    if (path.isEmpty())
        return false;
    const QDBusMessage reply =
        callItem(path, menuInterface, QStringLiteral("Event"),
                 {id, event, QVariant::fromValue(QDBusVariant(QString())), uint(0)});
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace tolvi::test
