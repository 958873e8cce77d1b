/*
 * Tests SingleInstanceLock, which allows one running instance per display and, when given a
 * history lock path, per history folder. Each fixture test builds a fresh temporary tree with a
 * private runtime folder and a temp folder, constructs locks from a runtime folder, a temp folder,
 * a display string and an optional history lock path, then calls tryLock and checks the outcome,
 * the lock path chosen and the reason text. A lock held by an object still in scope refuses later
 * ones, and destroying it frees the display. Snapshot comparisons show that a refused start leaves
 * the file system unchanged. A separate table checks the lock file name derived from display
 * strings.
 */
#include "platform/linux/files/SingleInstanceLock.h"
#include "support/FileSystemSnapshot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi {
namespace {

using Outcome = SingleInstanceLock::Outcome;

class SingleInstanceLockTest : public ::testing::Test
{
protected:
    // The runtime folder is made owner-only because the second test shows that a runtime folder
    // with group or other access is passed over for the fallback. Without the chmod, the umask
    // would decide which path every test takes.
    SingleInstanceLockTest()
    {
        QDir(root.path()).mkpath(QStringLiteral("runtime"));
        QDir(root.path()).mkpath(QStringLiteral("tmp"));
        ::chmod(QFile::encodeName(runtime()).constData(), 0700);
    }
    QString runtime() const { return root.path() + QStringLiteral("/runtime"); }
    QString temp() const { return root.path() + QStringLiteral("/tmp"); }
    // This is where locks go when the runtime folder is empty, relative or open to others. For
    // example, effective uid 1000 gives tmp/tolvi-1000.
    QString fallback() const { return temp() + QStringLiteral("/tolvi-%1").arg(::geteuid()); }

    // QTemporaryDir removes its tree when the fixture is destroyed, so no test sees files left by
    // another.
    QTemporaryDir root;
};

TEST_F(SingleInstanceLockTest, OneHolderPerDisplayUntilItGoes)
{
    // It is held by unique_ptr so it can be destroyed partway through the test with reset().
    auto first = std::make_unique<SingleInstanceLock>(runtime(), temp(), QStringLiteral(":0"));
    ASSERT_EQ(first->tryLock(), Outcome::acquired) << first->reason().toStdString();
    // The colon in ":0" becomes an underscore in the file name, and the file sits directly in the
    // runtime folder.
    EXPECT_EQ(first->path(), runtime() + QStringLiteral("/tolvi-_0.lock"));

    // The same display under its screen-qualified name is the same instance.
    SingleInstanceLock second(runtime(), temp(), QStringLiteral(":0.0"));
    // ":0.0" drops its screen suffix and maps to the same tolvi-_0.lock, so it is refused.
    EXPECT_EQ(second.tryLock(), Outcome::alreadyRunning);
    SingleInstanceLock otherDisplay(runtime(), temp(), QStringLiteral(":1"));
    EXPECT_EQ(otherDisplay.tryLock(), Outcome::acquired);

    // Gone, however it went, the lock file left behind is no obstacle.
    first.reset();
    // The file outlives its holder, yet the next lock still acquires. The lock is released with
    // the object, not by deleting the file.
    EXPECT_TRUE(QFile::exists(runtime() + QStringLiteral("/tolvi-_0.lock")));
    SingleInstanceLock third(runtime(), temp(), QStringLiteral(":0"));
    EXPECT_EQ(third.tryLock(), Outcome::acquired);
}

TEST_F(SingleInstanceLockTest, ARuntimeFolderOpenToOthersIsReplacedByAPrivateOne)
{
    // An empty path, a relative path and the real runtime folder opened to 0755 must all route to
    // the private fallback folder.
    for (const QString &runtimeDir : {QString(), QStringLiteral("relative"), runtime()}) {
        SCOPED_TRACE(runtimeDir.toStdString());
        ::chmod(QFile::encodeName(runtime()).constData(), 0755);
        SingleInstanceLock lock(runtimeDir, temp(), QStringLiteral(":0"));
        ASSERT_EQ(lock.tryLock(), Outcome::acquired) << lock.reason().toStdString();
        EXPECT_EQ(lock.path(), fallback() + QStringLiteral("/tolvi-_0.lock"));
        // The 0x0077 mask selects the group and other bits of QFile::Permissions, so the fallback
        // folder must be owner-only.
        EXPECT_EQ(QFile::permissions(fallback()) & 0x0077, QFile::Permissions());
        EXPECT_FALSE(QFile::exists(runtime() + QStringLiteral("/tolvi-_0.lock")));
    }
}

// The runtime folder is opened so the fallback is used, and the fallback path is then planted in
// three ways, each of which must make tryLock fail.
TEST_F(SingleInstanceLockTest, AFallbackFolderSomeoneElseCouldReachIsRefusedWithItsReason)
{
    ::chmod(QFile::encodeName(runtime()).constData(), 0755);
    // This is a private folder used as a symlink target, showing that a link to a folder counts as
    // "not a folder" even when the target is safe.
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);

    struct Case
    {
        const char *name;
        std::function<void()> plant;
        const char *reason;
    };
    const Case cases[] = {
        {"open folder",
         [&] {
             QDir().mkpath(fallback());
             ::chmod(QFile::encodeName(fallback()).constData(), 0777);
         },
         "is open to other users"},
        {"link to a private folder", [&] { QFile::link(elsewhere, fallback()); },
         "is not a folder"},
        {"file",
         [&] {
             QFile file(fallback());
             file.open(QIODevice::WriteOnly);
         },
         "is not a folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // These calls clear what the previous case planted: a file or link is removed by
        // QFile::remove, and a folder by removeRecursively.
        QFile::remove(fallback());
        QDir(fallback()).removeRecursively();
        c.plant();
        SingleInstanceLock lock(runtime(), temp(), QStringLiteral(":0"));
        EXPECT_EQ(lock.tryLock(), Outcome::failed);
        // The reason must name the offending path as well as the problem.
        EXPECT_TRUE(lock.reason().contains(fallback())) << lock.reason().toStdString();
        EXPECT_TRUE(lock.reason().contains(QLatin1String(c.reason))) << lock.reason().toStdString();
        // Nothing may be written through the link into its target.
        EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/tolvi-_0.lock")));
    }
}

TEST_F(SingleInstanceLockTest, OneHolderPerHistoryWhateverItsRuntimeFolderOrDisplay)
{
    const QString data = root.path() + QStringLiteral("/Tolvi");
    QDir().mkpath(data);
    QDir(root.path()).mkpath(QStringLiteral("other-runtime"));
    const QString otherRuntime = root.path() + QStringLiteral("/other-runtime");
    ::chmod(QFile::encodeName(otherRuntime).constData(), 0700);
    // For a folder that is kept, the history lock is a hidden .lock file inside it.
    const QString historyLock = SingleInstanceLock::historyLockPath(data, false);
    EXPECT_EQ(historyLock, data + QStringLiteral("/.lock"));

    SingleInstanceLock first(runtime(), temp(), QStringLiteral(":0"), historyLock);
    ASSERT_EQ(first.tryLock(), Outcome::acquired) << first.reason().toStdString();
    struct Case
    {
        const char *name;
        QString runtimeDir;
        QString display;
    };
    const Case cases[] = {
        {"another runtime folder", otherRuntime, QStringLiteral(":0")},
        {"the display spelled otherwise", runtime(), QStringLiteral("unix:0")},
        {"another display", otherRuntime, QStringLiteral(":5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "unix:0" maps to tolvi-unix_0.lock, not tolvi-_0.lock, so in every case it is the shared
        // history lock that refuses the start.
        SingleInstanceLock second(c.runtimeDir, temp(), c.display, historyLock);
        EXPECT_EQ(second.tryLock(), Outcome::alreadyRunning);
    }
    // Another history on the same display is still one too many for its global shortcuts.
    const QString otherData = root.path() + QStringLiteral("/Other");
    QDir().mkpath(otherData);
    // A different history lock with display ":0" in the same runtime folder is refused by the
    // display lock the first holder took.
    SingleInstanceLock sameDisplay(runtime(), temp(), QStringLiteral(":0"),
                                   SingleInstanceLock::historyLockPath(otherData, false));
    EXPECT_EQ(sameDisplay.tryLock(), Outcome::alreadyRunning);
    // A folder removed at every launch keeps its lock beside it.
    EXPECT_EQ(SingleInstanceLock::historyLockPath(data + u'/', true),
              data + QStringLiteral(".lock"));
}

TEST_F(SingleInstanceLockTest, AHistoryFolderOfAnotherUserIsLeftToWhatOpensTheHistory)
{
    // Only root can chown a folder to another user, so other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to give a folder to another user";
    const QString data = root.path() + QStringLiteral("/Tolvi");
    QDir().mkpath(data);
    // The folder is given to a user id other than root.
    ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
    SingleInstanceLock lock(runtime(), temp(), QStringLiteral(":0"),
                            SingleInstanceLock::historyLockPath(data, false));
    EXPECT_EQ(lock.tryLock(), Outcome::acquired);
    // The lock is acquired, but no .lock file is written into a folder owned by someone else.
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/.lock")));
}

// A start that is refused makes and writes nothing: not the data folder, not a lock file, not
// its process id into a lock file a crashed instance left, not a fallback folder.
TEST_F(SingleInstanceLockTest, ARefusedStartLeavesTheFileSystemAsItWas)
{
    QDir(root.path()).mkpath(QStringLiteral("other-runtime"));
    const QString otherRuntime = root.path() + QStringLiteral("/other-runtime");
    ::chmod(QFile::encodeName(otherRuntime).constData(), 0700);
    const QString openRuntime = root.path() + QStringLiteral("/open-runtime");
    QDir().mkpath(openRuntime);
    ::chmod(QFile::encodeName(openRuntime).constData(), 0755);
    const QString held = root.path() + QStringLiteral("/data/Tolvi");
    ASSERT_TRUE(QDir().mkpath(held));
    SingleInstanceLock holder(runtime(), temp(), QStringLiteral(":0"),
                              SingleInstanceLock::historyLockPath(held, false));
    ASSERT_EQ(holder.tryLock(), Outcome::acquired) << holder.reason().toStdString();

    // A history a crashed instance left, with its lock file and that instance's process id.
    const QString left = root.path() + QStringLiteral("/left/Tolvi");
    QDir().mkpath(left);
    QFile leftLock(left + QStringLiteral("/.lock"));
    ASSERT_TRUE(leftLock.open(QIODevice::WriteOnly));
    // No process holds this stale file, so only the display lock can refuse this case.
    leftLock.write("12345\n");
    leftLock.close();
    // A history folder that exists but was never locked.
    const QString unlocked = root.path() + QStringLiteral("/unlocked/Tolvi");
    QDir().mkpath(unlocked);

    struct Case
    {
        const char *name;
        QString runtimeDir;
        QString display;
        QString dataFolder;
    };
    // The first two cases are refused by the held history, and the last three by the held ":0"
    // display lock.
    const Case cases[] = {
        {"the same history from another runtime folder", otherRuntime, QStringLiteral(":5"), held},
        {"the same history with no private runtime folder", openRuntime, QStringLiteral(":5"),
         held},
        {"a history not made yet, on the same display", runtime(), QStringLiteral(":0"),
         root.path() + QStringLiteral("/fresh/share/Tolvi")},
        {"a history a crashed instance left, on the same display", runtime(),
         QStringLiteral(":0.0"), left},
        {"a history never locked, on the same display", runtime(), QStringLiteral(":0"), unlocked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The inner braces destroy second before the next snapshot, so its destructor must also
        // leave nothing behind.
        const std::string before = test::fileSystemSnapshot(root.path());
        {
            SingleInstanceLock second(c.runtimeDir, temp(), c.display,
                                      SingleInstanceLock::historyLockPath(c.dataFolder, false));
            EXPECT_EQ(second.tryLock(), Outcome::alreadyRunning) << second.reason().toStdString();
        }
        EXPECT_EQ(test::fileSystemSnapshot(root.path()), before);
    }
}

// Where nothing holds a lock, the start goes on and makes what it needs, privately: a history
// folder that does not exist yet is nobody's.
TEST_F(SingleInstanceLockTest, AFirstStartMakesTheHistoryFolderAndItsLock)
{
    // Neither share nor share/Tolvi exists yet.
    const QString data = root.path() + QStringLiteral("/share/Tolvi");
    SingleInstanceLock lock(runtime(), temp(), QStringLiteral(":0"),
                            SingleInstanceLock::historyLockPath(data, false));
    ASSERT_EQ(lock.tryLock(), Outcome::acquired) << lock.reason().toStdString();
    // Both the missing parent and the history folder are created with mode 0700.
    for (const QString &folder : {root.path() + QStringLiteral("/share"), data}) {
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.toStdString();
    }
    QFile historyLock(data + QStringLiteral("/.lock"));
    ASSERT_TRUE(historyLock.open(QIODevice::ReadOnly));
    // The file holds the process id in decimal followed by a newline, for example "4242\n" for pid
    // 4242.
    EXPECT_EQ(historyLock.readAll(), QByteArray::number(qint64(::getpid())) + '\n');
    EXPECT_EQ(historyLock.permissions() & 0x0077, QFile::Permissions());
    // The display lock is taken alongside the history lock.
    EXPECT_TRUE(QFile::exists(runtime() + QStringLiteral("/tolvi-_0.lock")));
}

// These cases show the mapping. The text is trimmed. One trailing ".N" after the display number is
// dropped (":0.1" becomes _0), but "1.0.5" and ":.1" stay as they are. Colons and slashes become
// underscores, so "../.." cannot leave the folder. A non-ASCII character becomes a single
// underscore, and an empty display becomes "nodisplay".
TEST(SingleInstanceLockNames, OneFileNamePerDisplayServer)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(":0"), QStringLiteral("tolvi-_0.lock")},
        {QStringLiteral(":0.1"), QStringLiteral("tolvi-_0.lock")},
        {QStringLiteral("localhost:10.0"), QStringLiteral("tolvi-localhost_10.lock")},
        {QStringLiteral(""), QStringLiteral("tolvi-nodisplay.lock")},
        {QStringLiteral("../../etc/x"), QStringLiteral("tolvi-.._.._etc_x.lock")},
        {QStringLiteral(" host:2.3 "), QStringLiteral("tolvi-host_2.lock")},
        {QStringLiteral("host:1.0.5"), QStringLiteral("tolvi-host_1.0.5.lock")},
        {QStringLiteral(":.1"), QStringLiteral("tolvi-_.1.lock")},
        {QStringLiteral("unix:a\U0001F600b"), QStringLiteral("tolvi-unix_a_b.lock")},
    };
    for (const auto &[display, name] : cases)
        EXPECT_EQ(SingleInstanceLock::fileNameForDisplay(display), name) << display.toStdString();
}

} // namespace
} // namespace tolvi
