/*
 * Exercises the login-start switch against XDG autostart entries kept in a per-test temporary
 * folder, so no test writes into the user's own autostart folder. The tests pin the exact file
 * written, and that enabling an already enabled entry leaves the file untouched. They cover how a
 * Hidden=true entry from the desktop is read and kept, and that write and remove failures surface
 * as LoginItemError naming the path. They also check where the running program's entry lives, and
 * that the Exec line survives awkward characters when checked by desktop-file-validate and started
 * by gio.
 */
#include "system/LaunchAtLoginService.h"

#include "platform/linux/desktop/XdgAutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. The ASSERT only returns from this helper, so a failed open
// shows as a test failure but the calling test goes on.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

class LaunchAtLogin : public ::testing::Test
{
protected:
    // Each fixture owns a fresh QTemporaryDir, removed along with it, so entries from one test
    // never reach the next.
    QString entryPath() const { return m_dir.path() + QStringLiteral("/autostart/tolvi.desktop"); }
    XdgAutostartEntry entry() const
    {
        return XdgAutostartEntry(entryPath(), QStringLiteral("/opt/Tolvi/tolvi"));
    }

    QTemporaryDir m_dir;
};

TEST_F(LaunchAtLogin, EnablingWritesAnEntryAndDisablingRemovesIt)
{
    XdgAutostartEntry autostart = entry();
    EXPECT_FALSE(LaunchAtLoginService::isEnabled(autostart));

    LaunchAtLoginService::setEnabled(true, autostart);
    EXPECT_TRUE(LaunchAtLoginService::isEnabled(autostart));
    EXPECT_EQ(readAll(entryPath()), QByteArray("[Desktop Entry]\n"
                                               "Type=Application\n"
                                               "Name=Tolvi\n"
                                               "Exec=/opt/Tolvi/tolvi\n"));

    // Asking again changes nothing on disk.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    {
        // The file is back-dated by a day so that any rewrite on the second enable would show in
        // its modification time. The times are compared in whole seconds.
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    LaunchAtLoginService::setEnabled(true, autostart);
    EXPECT_EQ(QFileInfo(entryPath()).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    LaunchAtLoginService::setEnabled(false, autostart);
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_FALSE(LaunchAtLoginService::isEnabled(autostart));
    // A second disable finds nothing to remove and must not throw; an escaping exception would
    // fail the test.
    LaunchAtLoginService::setEnabled(false, autostart); // nothing to remove: no error
}

TEST_F(LaunchAtLogin, AnEntrySwitchedOffByTheDesktopIsNotEnabled)
{
    // An entry the desktop has switched off; the file is compared byte for byte after disabling.
    const QByteArray hidden("[Desktop Entry]\nType=Application\nName=Tolvi\n"
                            "Exec=/opt/Tolvi/tolvi\nHidden=true\n");
    writeFile(entryPath(), hidden);
    XdgAutostartEntry autostart = entry();
    EXPECT_FALSE(LaunchAtLoginService::isEnabled(autostart));

    // Disabling leaves the desktop's own record alone...
    LaunchAtLoginService::setEnabled(false, autostart);
    EXPECT_EQ(readAll(entryPath()), hidden);
    // ...enabling writes ours over it.
    LaunchAtLoginService::setEnabled(true, autostart);
    EXPECT_TRUE(LaunchAtLoginService::isEnabled(autostart));
    EXPECT_FALSE(readAll(entryPath()).contains("Hidden"));

    // Hidden in another group, or set to false, does not switch it off.
    writeFile(entryPath(),
              "[Desktop Entry]\nExec=x\nHidden=false\n[Desktop Action a]\nHidden=true\n");
    // Only Hidden=true in the [Desktop Entry] group counts. Hidden=false there, or Hidden=true
    // under a Desktop Action group, leaves the entry enabled.
    EXPECT_TRUE(LaunchAtLoginService::isEnabled(autostart));
}

TEST_F(LaunchAtLogin, FailureToWriteOrRemoveReachesTheCaller)
{
    // A file where the autostart folder should be: the entry cannot be written.
    writeFile(m_dir.path() + QStringLiteral("/autostart"), "not a folder");
    // The autostart path is a plain file, so its folder cannot be made: enabling must throw and
    // isEnabled must stay false.
    XdgAutostartEntry blocked = entry();
    EXPECT_THROW(LaunchAtLoginService::setEnabled(true, blocked), LoginItemError);
    EXPECT_FALSE(LaunchAtLoginService::isEnabled(blocked));

    // An entry that is a folder with contents cannot be removed.
    const QString folderEntry = m_dir.path() + QStringLiteral("/other/tolvi.desktop");
    writeFile(folderEntry + QStringLiteral("/keep"), "x");
    XdgAutostartEntry stuck(folderEntry, QStringLiteral("/opt/Tolvi/tolvi"));
    // isEnabled answers true for a folder at the entry path, which makes the following disable
    // attempt a real removal.
    ASSERT_TRUE(LaunchAtLoginService::isEnabled(stuck));
    try {
        LaunchAtLoginService::setEnabled(false, stuck);
        FAIL() << "no error";
    } catch (const LoginItemError &error) {
        // The message has to name the path that could not be removed.
        EXPECT_TRUE(QString::fromStdString(error.what()).contains(folderEntry));
    }
}

TEST_F(LaunchAtLogin, EntryOfTheRunningProgramLivesInTheUsersAutostartFolder)
{
    // Only paths are compared here; the entry from forApplication is never written.
    const XdgAutostartEntry autostart = XdgAutostartEntry::forApplication();
    EXPECT_EQ(autostart.entryPath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/autostart/tolvi.desktop"));
    EXPECT_TRUE(autostart.execLine().contains(
        QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

// The desktop must start exactly the program at its path, whatever characters the path holds.
// Each case installs a stand-in program in a folder of that name, writes the entry, checks it
// with the freedesktop validator and starts it through a real launcher (GLib's), which records
// the path it was started as.
TEST_F(LaunchAtLogin, ExecLineStartsExactlyTheProgramAtAnAwkwardPath)
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing (desktop-file-utils)";
    ASSERT_FALSE(launcher.isEmpty()) << "gio is missing (libglib2.0-bin)";

    const char *folderNames[] = {
        "plain",       "a b'c%$",        "quote\"d", "back\\slash",       "dollar$HOME",
        "percent%u%%", "semi;colon&(x)", "tick`s",   "tab\tand\nnewline", "ünï ¢ode",
    };
    for (const char *name : folderNames) {
        const QString folder = m_dir.path() + u'/' + QString::fromUtf8(name);
        SCOPED_TRACE(folder.toStdString());
        const QString program = folder + QStringLiteral("/tolvi");
        // The script writes $0, the path it was started as, into the file named by
        // TOLVI_TEST_MARKER.
        writeFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$TOLVI_TEST_MARKER\"\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString path = m_dir.path() + QStringLiteral("/autostart/tolvi.desktop");
        // Removed first because enabling an entry that is already enabled leaves the file as it
        // is, which would keep the previous case's Exec line.
        QFile::remove(path);
        XdgAutostartEntry autostart(path, program);
        LaunchAtLoginService::setEnabled(true, autostart);

        QProcess validate;
        validate.start(validator, {path});
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

        const QString marker = m_dir.path() + QStringLiteral("/started-as");
        // The old marker is deleted so that a file left by an earlier case cannot pass this one.
        QFile::remove(marker);
        QProcess launch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TOLVI_TEST_MARKER"), marker);
        launch.setProcessEnvironment(environment);
        launch.start(launcher, {QStringLiteral("launch"), path});
        ASSERT_TRUE(launch.waitForFinished(10000));
        EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString() << "\n"
                                        << autostart.entryContents().toStdString();
        // The marker is polled for up to 5 s, since the script may not have written it yet when
        // gio exits.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marker).size() > 0; }, 5000));
        EXPECT_EQ(QString::fromUtf8(readAll(marker)), program)
            << autostart.entryContents().toStdString();
    }
}

} // namespace
} // namespace tolvi
