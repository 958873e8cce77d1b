/*
 * Tests DesktopAppearanceSource against a fake desktop-portal Settings service on a dbus-daemon
 * started for each test. PrivateBus starts the daemon and opens named connections to it.
 * FakePortal is registered on one connection, and the source under test gets another, so every
 * message passes through the daemon. announce emits SettingChanged on the portal's connection, and
 * the first test waits for isDark to follow each value. The second test gives the source no bus
 * and checks that a palette the application sets changes neither darkness nor the accent colour.
 */
#include "platform/linux/DesktopAppearanceSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvi;

namespace {

// Stands in for the desktop portal's settings interface on a private bus. The colour
// scheme is answered inside two variants, as the portal of Debian 12 does.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The portal's colour-scheme value returned by Read. The tests use 1 for dark, 2 for light and
    // 0 for no preference.
    uint scheme = 0;

public slots:
    // Exported as a D-Bus method. It ignores group and key and answers every read with the current
    // scheme.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        Q_UNUSED(group);
        Q_UNUSED(key);
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }
};

// A dbus-daemon of our own for the length of one test.
class PrivateBus
{
public:
    PrivateBus()
    {
        // --print-address=1 writes the bus address to standard output. --nofork keeps the daemon
        // as this process's child, so kill in the destructor stops it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        // Waits up to five seconds for the address line. Without one the address stays empty,
        // isRunning is false and the test skips.
        if (m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Drops both named connections before killing the daemon they are connected to.
        QDBusConnection::disconnectFromBus(QStringLiteral("appearance-source"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name)
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
};

void announce(QDBusConnection &bus, uint scheme)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    bus.send(signal);
}

} // namespace

TEST(DesktopAppearance, FollowsThePortalColourScheme)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection portalBus = bus.connect(QStringLiteral("fake-portal"));
    FakePortal portal;
    portal.scheme = 1;
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    // Its own connection, separate from the portal's, so the initial read and later signals reach
    // it through the daemon.
    DesktopAppearanceSource source(bus.connect(QStringLiteral("appearance-source")));
    QSignalSpy changed(&source, &AppearanceSource::changed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.isDark(); }, 5000));
    // The initial read from the portal alone turned the source dark, with one change signal.
    EXPECT_EQ(changed.count(), 1);

    announce(portalBus, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !source.isDark(); }, 5000));
    announce(portalBus, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.isDark(); }, 5000));
    // "No preference" hands the decision back to the palette, which is light here.
    announce(portalBus, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !source.isDark(); }, 5000));
    // Four changes in all: the initial dark, then light, dark and light again.
    EXPECT_EQ(changed.count(), 4);
}

TEST(DesktopAppearance, APaletteTheApplicationSetsNeverFlipsIt)
{
    // No bus, so darkness can only come from the palette, which starts light.
    DesktopAppearanceSource source(std::nullopt);
    ASSERT_FALSE(source.isDark());
    const QColor accent = source.accentColor();

    const QPalette before = QGuiApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Highlight, Qt::red);
    QGuiApplication::setPalette(dark);
    // Delivers the palette change, so a source reacting to palette events would already have done
    // so before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(source.isDark());
    EXPECT_EQ(source.accentColor(), accent);
    // Restores the palette so later tests in the process start from it.
    QGuiApplication::setPalette(before);
}

#include "DesktopAppearanceSourceTest.moc"
