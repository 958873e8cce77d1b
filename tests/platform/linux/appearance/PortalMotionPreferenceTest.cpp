/*
 * Checks that the reduced-motion preference is read from the desktop portal's settings over a
 * private session bus and then follows the portal's change signals. A fake portal is exported on
 * one bus connection. It answers the blocking Read calls from a group/key map that the test fills.
 * The test sends SettingChanged signals from the portal's connection and waits for the preference,
 * which sits on a second connection, to change. A separate case builds the preference with no bus
 * at all.
 */
#include "platform/linux/appearance/PortalMotionPreference.h"

#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace tolvi;

namespace {

// The two settings groups the test reads from: GNOME's interface group holds enable-animations,
// and KDE's globals group holds AnimationDurationFactor.
const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");

// The portal's settings interface, answering from a thread of its own: the preference reads
// with a blocking call. Values come inside two variants, as the portal of Debian 12 sends them.
class FakeMotionPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The test thread calls this while Read may run on the portal's thread, so both lock the same
    // mutex. Each entry is stored under the group and key joined by a slash.
    void set(const QString &group, const QString &key, const QVariant &value)
    {
        QMutexLocker lock(&m_mutex);
        m_values[group + u'/' + key] = value;
    }

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        // A setting the test never set answers an empty string instead of a D-Bus error. The
        // reader therefore gets a value of the wrong type rather than a failed call.
        const QVariant value = m_values.value(group + u'/' + key, QString());
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

private:
    QMutex m_mutex;
    QMap<QString, QVariant> m_values;
};

// Sends SettingChanged from the portal's object path and interface, with the value in a single
// variant. The preference is thus exercised on both the signal form and Read's double wrapping.
void announce(QDBusConnection &bus, const QString &group, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    bus.send(signal);
}

} // namespace

TEST(PortalMotionPreference, ReadsAndFollowsGnomeAndKdeSettings)
{
    PrivateSessionBus bus;
    // Without a dbus-daemon the private bus cannot start, so the test is skipped instead of
    // failing.
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    QThread portalThread;
    FakeMotionPortal portal;
    portal.set(gnome, QStringLiteral("enable-animations"), false);
    // The portal moves to its own thread before it is exported, so its slots run there. The
    // reader's constructor blocks on Read, and a portal on the test thread could not answer until
    // that call returned.
    portal.moveToThread(&portalThread);
    portalThread.start();
    // The portal gets its own named connection, so its signals reach the reader's connection as if
    // they came from another peer.
    QDBusConnection portalBus = bus.connect(QStringLiteral("motion-portal"));
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
    // The reader sends its calls to this well-known name.
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    {
        // Read at once: animations off on GNOME is reduced motion.
        PortalMotionPreference preference(bus.connect(QStringLiteral("motion-reader")));
        EXPECT_TRUE(preference.reduceMotion());

        announce(portalBus, gnome, QStringLiteral("enable-animations"), true);
        // Signals arrive through the event loop. qWaitFor spins that loop for up to 5 seconds
        // until the preference follows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preference.reduceMotion(); }, 5000));
        const QString factor = QStringLiteral("AnimationDurationFactor");
        // A factor of 0 reduces motion even though GNOME's setting now allows animations, so the
        // latest signal decides.
        announce(portalBus, kde, factor, 0.0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return preference.reduceMotion(); }, 5000));
        // A nonzero factor such as 0.5 turns reduced motion off again.
        announce(portalBus, kde, factor, 0.5);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preference.reduceMotion(); }, 5000));
        // Another setting, or a value of the wrong type, changes nothing.
        announce(portalBus, gnome, QStringLiteral("enable-animations"), QStringLiteral("no"));
        // Signals are handled in order. Once this factor of 0 shows, the string sent just before
        // it has also been seen.
        announce(portalBus, kde, factor, 0.0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return preference.reduceMotion(); }, 5000));
    }

    // KDE's factor of 0 is read at start too.
    portal.set(gnome, QStringLiteral("enable-animations"), true);
    // The second reader starts with GNOME allowing animations and KDE's factor at 0. The factor
    // alone has to make its first read report reduced motion.
    portal.set(kde, QStringLiteral("AnimationDurationFactor"), 0.0);
    // The first reader's connection is closed before a new name is connected for the second
    // reader.
    QDBusConnection::disconnectFromBus(QStringLiteral("motion-reader"));
    PortalMotionPreference kdePreference(bus.connect(QStringLiteral("motion-reader-2")));
    EXPECT_TRUE(kdePreference.reduceMotion());
    QDBusConnection::disconnectFromBus(QStringLiteral("motion-reader-2"));

    // The object is unexported and its thread stopped before the portal and the thread go out of
    // scope.
    portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    portalThread.quit();
    portalThread.wait();
}

TEST(PortalMotionPreference, WithoutABusMotionIsNotReduced)
{
    // std::nullopt passes no connection, so the preference never reads anything and keeps its
    // default.
    PortalMotionPreference preference(std::nullopt);
    EXPECT_FALSE(preference.reduceMotion());
}

#include "PortalMotionPreferenceTest.moc"
