/*
 * Tests demo mode and the choice of data folder inside a temporary sandbox that has data, runtime,
 * tmp and outside folders. The fixture hands each call an explicit DataFolderEnvironment, so the
 * process environment is read in only one test. DataFolder::path only computes folders.
 * DemoMode::reset deletes the demo folder only when the arguments turn demo mode on, and removes
 * links without following them. FileTree::makePrivateDirectory creates the missing levels as
 * owner-only.
 */
#include "database/DemoMode.h"
#include "database/DataFolder.h"
#include "platform/linux/files/FileTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace tolvi {
namespace {

// lstat reports a symlink's own mode rather than its target's. The mask keeps the permission,
// setuid, setgid and sticky bits.
mode_t modeOf(const QString &path)
{
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

bool writeFile(const QString &path)
{
    QFile file(path);
    // True only when the open succeeds and all four bytes are written.
    return file.open(QIODevice::WriteOnly) && file.write("keep") == 4;
}

// A sandbox with a data home, a private runtime folder and a temporary folder.
class DemoModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char *name : {"data", "runtime", "tmp", "outside"})
            ASSERT_TRUE(QDir(m_root.path()).mkdir(QString::fromLatin1(name)));
        // Owner-only access makes this runtime folder fit. The fallback test uses a 0755 folder as
        // the unfit case.
        ASSERT_EQ(chmod(QFile::encodeName(path("runtime")).constData(), 0700), 0);
    }

    QString path(const QString &relative) const { return m_root.path() + u'/' + relative; }

    DataFolderEnvironment environment(QStringList arguments = {}) const
    {
        // With no arguments given, the environment does not turn demo mode on.
        return DataFolderEnvironment{.arguments = std::move(arguments),
                                     .dataHome = path(QStringLiteral("data")),
                                     .runtimeDir = path(QStringLiteral("runtime")),
                                     .tempDir = path(QStringLiteral("tmp"))};
    }

    DataFolderEnvironment demoEnvironment() const
    {
        return environment({QStringLiteral("tolvi"), QString::fromLatin1(DemoMode::argument)});
    }

    QString demoFolder() const { return path(QStringLiteral("runtime/tolvi-demo")); }

    // An outside folder with a file, which no removal may touch.
    QString makeOutsideFile() const
    {
        const QString file = path(QStringLiteral("outside/precious.txt"));
        EXPECT_TRUE(writeFile(file));
        return file;
    }

    QTemporaryDir m_root;
};

TEST_F(DemoModeTest, OnlyTheExactArgumentTurnsTheModeOn)
{
    // The argument may appear at any position, but it must match exactly: no prefix, no other
    // case, no "=value" and no surrounding space.
    const std::pair<QStringList, bool> cases[] = {
        {{"tolvi", "--demo-data"}, true},
        {{"tolvi", "-v", "--demo-data", "extra"}, true},
        {{"tolvi", "--demo"}, false},
        {{"tolvi", "--DEMO-DATA"}, false},
        {{"tolvi", "--demo-data=1"}, false},
        {{"tolvi", " --demo-data"}, false},
        {{"tolvi"}, false},
    };
    for (const auto &[arguments, expected] : cases)
        EXPECT_EQ(DemoMode::isOn(arguments), expected) << qPrintable(arguments.join(u' '));
}

TEST_F(DemoModeTest, DataFolderIsComputedNotCreated)
{
    const DataFolderEnvironment env = environment();
    // The normal folder is dataHome plus "/Tolvi" and the demo folder is runtimeDir plus
    // "/tolvi-demo". The checks that follow show that neither is created.
    EXPECT_EQ(DataFolder::path(false, env), path(QStringLiteral("data/Tolvi")));
    EXPECT_EQ(DataFolder::path(true, env), demoFolder());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("data/Tolvi"))));
    EXPECT_FALSE(QFileInfo::exists(demoFolder()));

    // Once the folder exists, the computed path stays the same.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("data/Tolvi"))));
    EXPECT_EQ(DataFolder::path(false, env), path(QStringLiteral("data/Tolvi")));
}

TEST_F(DemoModeTest, ProcessWideFolderFollowsTheXdgVariables)
{
    // The test main points XDG_DATA_HOME and XDG_RUNTIME_DIR at private folders.
    EXPECT_EQ(DataFolder::path(false),
              QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tolvi")));
    // The runtime path is cleaned before "/tolvi-demo" is appended.
    EXPECT_EQ(DataFolder::path(true), QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")) +
                                          QStringLiteral("/tolvi-demo"));
    EXPECT_FALSE(DemoMode::isOn()); // the test binary is not launched with the argument
}

TEST_F(DemoModeTest, UnfitRuntimeFolderFallsBackToAPrivateTemporaryFolder)
{
    ASSERT_TRUE(QDir(m_root.path()).mkdir(QStringLiteral("shared")));
    ASSERT_EQ(chmod(QFile::encodeName(path("shared")).constData(), 0755), 0);
    // Each case is unfit: an empty path, a folder others can read (0755), a missing folder, and a
    // relative path.
    const QString unfit[] = {QString(), path(QStringLiteral("shared")),
                             path(QStringLiteral("missing")), QStringLiteral("relative/run")};
    for (const QString &runtimeDir : unfit) {
        SCOPED_TRACE(qPrintable(runtimeDir));
        DataFolderEnvironment env = environment();
        env.runtimeDir = runtimeDir;
        const QString demo = DataFolder::path(true, env);
        // The fallback is a per-process "tolvi-*" folder directly under the temporary folder,
        // owner-only, with the demo folder inside it.
        const QFileInfo parent(QFileInfo(demo).path());
        EXPECT_EQ(QFileInfo(demo).fileName(), QStringLiteral("tolvi-demo"));
        EXPECT_EQ(parent.path(), path(QStringLiteral("tmp")));
        EXPECT_TRUE(parent.fileName().startsWith(QStringLiteral("tolvi-")));
        EXPECT_EQ(modeOf(parent.filePath()), mode_t(0700));
        // Stable for the process, so reset() and the database agree on the folder.
        EXPECT_EQ(DataFolder::path(true, env), demo);
    }
}

TEST_F(DemoModeTest, ResetRemovesTheDemoFolderOnlyInDemoMode)
{
    ASSERT_TRUE(QDir().mkpath(demoFolder() + QStringLiteral("/Images/deep")));
    ASSERT_TRUE(writeFile(demoFolder() + QStringLiteral("/tolvi.sqlite")));
    ASSERT_TRUE(writeFile(demoFolder() + QStringLiteral("/Images/deep/a.png")));

    // Without the demo argument, reset leaves the folder and its files alone.
    DemoMode::reset(environment({QStringLiteral("tolvi")}));
    EXPECT_TRUE(QFileInfo::exists(demoFolder() + QStringLiteral("/tolvi.sqlite")));

    DemoMode::reset(demoEnvironment());
    EXPECT_FALSE(QFileInfo::exists(demoFolder()));
    // A second reset finds nothing left to remove.
    DemoMode::reset(demoEnvironment()); // nothing left: silent
    EXPECT_FALSE(QFileInfo::exists(demoFolder()));
    // Only the demo folder goes; its runtime parent stays.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("runtime"))));
}

TEST_F(DemoModeTest, ResetNeverFollowsALinkInsideTheDemoFolder)
{
    const QString precious = makeOutsideFile();
    ASSERT_TRUE(QDir().mkpath(demoFolder() + QStringLiteral("/Images")));
    // A directory link and a file link inside the demo folder both point outside it. reset must
    // unlink them and never descend into or delete their targets.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")),
                            demoFolder() + QStringLiteral("/Images/dirlink")));
    ASSERT_TRUE(QFile::link(precious, demoFolder() + QStringLiteral("/filelink")));

    DemoMode::reset(demoEnvironment());

    EXPECT_FALSE(QFileInfo::exists(demoFolder()));
    EXPECT_TRUE(QFileInfo::exists(precious));
}

TEST_F(DemoModeTest, ResetRemovesADemoFolderThatIsALinkAsALink)
{
    const QString precious = makeOutsideFile();
    // Here the demo folder itself is a link to the outside folder.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), demoFolder()));

    DemoMode::reset(demoEnvironment());

    // The link is gone, but the folder it pointed to and its file remain.
    EXPECT_FALSE(QFileInfo(demoFolder()).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("outside"))));
}

TEST_F(DemoModeTest, MakePrivateDirectoryCreatesMissingLevelsOwnerOnly)
{
    // data is set to 0755 so the test can tell whether an existing level gets changed.
    ASSERT_EQ(chmod(QFile::encodeName(path("data")).constData(), 0755), 0);
    const QString target = path(QStringLiteral("data/a/b/Tolvi"));

    ASSERT_TRUE(FileTree::makePrivateDirectory(target));
    EXPECT_EQ(modeOf(path(QStringLiteral("data"))), mode_t(0755))
        << "existing levels stay as they are";
    for (const char *level : {"data/a", "data/a/b", "data/a/b/Tolvi"})
        EXPECT_EQ(modeOf(path(QString::fromLatin1(level))), mode_t(0700)) << level;
    // Calling it again on a folder that already exists still succeeds.
    EXPECT_TRUE(FileTree::makePrivateDirectory(target)) << "an existing folder is fine";

    ASSERT_TRUE(writeFile(path(QStringLiteral("data/file"))));
    // It fails when the target is a regular file, and when the target lies below a regular file.
    EXPECT_FALSE(FileTree::makePrivateDirectory(path(QStringLiteral("data/file"))));
    EXPECT_FALSE(FileTree::makePrivateDirectory(path(QStringLiteral("data/file/below"))));
}

} // namespace
} // namespace tolvi
