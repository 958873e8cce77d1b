#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

namespace tolvi::test {

// The StatusNotifierWatcher a desktop panel offers on the session bus, with a host
// registered, so that tray icons are shown through it rather than through an XEmbed tray.
// It records the items that register.
class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList registeredStatusNotifierItems() const;
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // The bus name and object path of each item, as a host reaches them.
    QList<std::pair<QString, QString>> items() const;
    // How often a registered item said its icon changed (NewIcon).
    int newIconSignals() const;

public slots:
    void RegisterStatusNotifierItem(const QString &serviceOrPath, const QDBusMessage &message);
    void RegisterStatusNotifierHost(const QString &) {}

private slots:
    void itemIconChanged();

private:
    // The watcher answers on a thread of its own: the program under test may be this very
    // process, whose tray asks the watcher with blocking calls.
    mutable QMutex m_mutex;
    QStringList m_items;
    QList<std::pair<QString, QString>> m_addresses;
    int m_newIcons = 0;
};

// One entry of a menu exported with the dbusmenu protocol, as a host reads it.
struct ExportedMenuEntry
{
    int id = 0;
    QVariantMap properties;
    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    // The label as a panel shows it: "_" marks the mnemonic, "__" is an underscore.
    QString shownLabel() const;
    bool isSeparator() const
    {
        return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    }
    bool isEnabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
    bool hasIcon() const
    {
        return !properties.value(QStringLiteral("icon-data")).toByteArray().isEmpty() ||
               !properties.value(QStringLiteral("icon-name")).toString().isEmpty();
    }
};

// A private session bus (its own dbus-daemon) with the watcher on it, and what a panel does
// with a registered item: read its icon, open its menu, click an entry.
class StatusNotifierHost
{
public:
    // `listenAddress` empty: the bus picks its own socket.
    explicit StatusNotifierHost(const QString &listenAddress = {});
    ~StatusNotifierHost();
    StatusNotifierHost(const StatusNotifierHost &) = delete;
    StatusNotifierHost &operator=(const StatusNotifierHost &) = delete;

    // Empty when the bus could not be started.
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    StatusNotifierWatcher &watcher() { return *m_watcher; }

    bool waitForItem(int timeoutMs);
    // A property of the first registered item (org.kde.StatusNotifierItem).
    QVariant itemProperty(const QString &name);
    // The largest picture of the item's IconPixmap; null when it has none.
    QImage iconPixmap();
    // The title of the item's tooltip (ToolTip is icon name, pictures, title, text).
    QString toolTipTitle();

    // A click on the icon as a panel reports it (Activate, SecondaryActivate, ContextMenu).
    bool clickItem(const QString &method, int x, int y);

    // Opens the item's menu as a panel does (AboutToShow, the layout, "opened") and returns
    // its top-level entries; closeMenu() sends "closed".
    QList<ExportedMenuEntry> openMenu();
    void closeMenu();
    // Sends a menu event ("clicked", "hovered", …) for an entry.
    bool sendMenuEvent(int id, const QString &event);

private:
    QDBusMessage callItem(const QString &path, const QString &interface, const QString &method,
                          const QVariantList &arguments);
    QString menuPath();

    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QDBusConnection m_bus{QString()};
    QThread m_thread;
    StatusNotifierWatcher *m_watcher = nullptr;
};

} // namespace tolvi::test
