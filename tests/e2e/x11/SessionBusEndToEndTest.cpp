// Outside a desktop session there is no D-Bus session bus: the program must not start one.

#include "support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Processes of a bus started for a program whose HOME is `home`: libdbus hands the program's
// environment to the bus it auto-launches.
QStringList busProcessesFor(const QString &home)
{
    QStringList found;
    const QByteArray marker = "HOME=" + QFile::encodeName(home) + '\0';
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        if (name != "dbus-daemon" && name != "dbus-launch")
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(marker))
            found.append(pid + u' ' + QString::fromUtf8(name));
    }
    return found;
}

TEST(SessionBusEndToEndTest, WithoutASessionBusNoneIsStarted)
{
    test::ProgramUnderTest program;
    program.environment().remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_FALSE(QFile::exists(program.home().runtimeDir() + QStringLiteral("/bus")));
    program.logEverything();
    ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
    // Qt's accessibility bridge asks for the bus as the event loop starts, just after the
    // start-up sweep; an auto-launched bus is there as soon as that request returns.
    QStringList buses;
    const bool appeared = QTest::qWaitFor(
        [&] { return !(buses = busProcessesFor(program.home().path())).isEmpty(); }, 2000);
    ASSERT_TRUE(program.stop(SIGTERM));
    EXPECT_FALSE(appeared) << buses.join(u", ").toStdString();
    for (const QString &bus : buses)
        ::kill(bus.section(u' ', 0, 0).toInt(), SIGTERM);
}

} // namespace
} // namespace tolvi
