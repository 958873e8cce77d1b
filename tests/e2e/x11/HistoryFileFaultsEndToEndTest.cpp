// The real program's history file under faults: killed at several moments of a repair or of
// writing a vanished history back, and something other than its file standing at its path,
// at start and while it runs.

#include "support/HelperProcesses.h"
#include "support/ProgramUnderTest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tolvi {
namespace {

constexpr uid_t nobody = 65534;

int modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

class HistoryFileFaultsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.logEverything();
        // Keep every row: the sweep must not be what removes them.
        program.defaults({QStringLiteral("write"), QStringLiteral("tolvi.settings.maxHistoryCount"),
                          QStringLiteral("-int"), QStringLiteral("0")});
    }
    void TearDown() override { program.stop(SIGTERM); }

    QString dataFolder() const { return program.home().dataHome() + QStringLiteral("/Tolvi"); }
    QString databasePath() const { return dataFolder() + QStringLiteral("/tolvi.sqlite"); }
    QString keptCopy() const { return databasePath() + QStringLiteral(".restoring"); }
    QString elsewhere() const { return program.home().path() + QStringLiteral("/elsewhere"); }

    QStringList sql(const QString &statement, const QString &path = {}) const
    {
        return test::sqliteShell(path.isEmpty() ? databasePath() : path, statement, 20000);
    }
    int rowCount(const QString &path = {}) const
    {
        return sql(QStringLiteral("SELECT count(*) FROM clipboard_item"), path).value(0).toInt();
    }
    bool waitForRows(int count, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return rowCount() == count; }, timeoutMs);
    }
    // A stopped program's history of `count` text rows.
    void makeHistory(int count)
    {
        QDir(dataFolder()).removeRecursively();
        QFile::remove(elsewhere());
        QDir(elsewhere()).removeRecursively();
        ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
        ASSERT_TRUE(program.stop(SIGTERM));
        test::insertTextRows(databasePath(), count);
        sql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    void zeroHeader() const
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(100, '\0'));
    }
    // Waits, looking often, until an entry named like `pattern` is in the data folder.
    // Or until `orElse` holds.
    bool waitForEntry(const QString &pattern, int timeoutMs = 20000,
                      const std::function<bool()> &orElse = {}) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (!QDir(dataFolder())
                     .entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System)
                     .isEmpty() ||
                (orElse && orElse()))
                return true;
            // The program's output is read on the way, or it would wait for the pipe.
            QCoreApplication::processEvents();
            ::usleep(500);
        }
        return false;
    }
    QStringList leftovers() const
    {
        return QDir(dataFolder())
            .entryList({QStringLiteral(".salvage-*"), QStringLiteral("*.repair-*"),
                        QStringLiteral("*.repaired"), QStringLiteral("*.restoring*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    void kill()
    {
        ::kill(pid_t(program.processId()), SIGKILL);
        program.waitForExit();
    }
    void removeHistoryFiles() const
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(databasePath() + QLatin1String(suffix));
    }

    test::ProgramUnderTest program;
};

// A kill at one moment of a repair or a write-back.
struct KillCase
{
    const char *name;
    QString killAt; // the kill follows the first entry named so in the data folder, or at once
    int delayMs;    // and this much later
};

// Each case: a history of `rows` rows, `fault` (which returns with the program at the step to
// interrupt), the kill, and a start: every row (and `extraRows` acknowledged while the fault
// lasted) is there, sound, the user was told in one of the two runs, and no scratch is left.
class HistoryKillTest : public HistoryFileFaultsEndToEndTest
{
protected:
    static constexpr int rows = 20000;
    void run(const std::vector<KillCase> &cases, const std::function<void()> &fault, int extraRows)
    {
        int lost = 0;
        for (const KillCase &c : cases) {
            SCOPED_TRACE(c.name);
            makeHistory(rows);
            seen = program.standardError().size();
            fault();
            if (HasFatalFailure())
                return;
            const bool reached = c.killAt.isEmpty() || waitForEntry(c.killAt, 10000);
            QTest::qSleep(c.delayMs);
            kill();
            const QString firstRun = program.standardError().mid(seen);

            const qsizetype restart = program.standardError().size();
            ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
            const QString told = firstRun + program.standardError().mid(restart);
            const int found = rowCount();
            EXPECT_GE(found, rows + extraRows);
            lost += std::max(0, rows + extraRows - found);
            EXPECT_TRUE(told.contains(QStringLiteral("found its history damaged")) ||
                        told.contains(QStringLiteral("was put back in place")) ||
                        told.contains(QStringLiteral("wrote the history it still had open back")))
                << told.toStdString();
            EXPECT_EQ(sql(QStringLiteral("PRAGMA quick_check")), QStringList{QStringLiteral("ok")});
            EXPECT_EQ(leftovers(), QStringList()) << leftovers().join(u' ').toStdString();
            ASSERT_TRUE(program.stop(SIGTERM));
            std::printf("[ figures ] kill at %s (%s): %d of %d rows there\n", c.name,
                        reached ? "reached" : "passed", found, rows + extraRows);
        }
        std::printf("[ figures ] %zu kills: %d rows lost\n", cases.size(), lost);
    }
    qsizetype seen = 0;
};

TEST_F(HistoryKillTest, AKillDuringTheStartUpRepairLosesNoRow)
{
    run(
        {{"copying the rows", QStringLiteral(".salvage-*"), 0},
         {"writing the replacement", QStringLiteral("tolvi.sqlite.repair-*"), 40},
         {"the replacement complete", QStringLiteral("tolvi.sqlite.repaired"), 0},
         {"the damaged file set aside", QStringLiteral("tolvi.sqlite.damaged-*"), 0}},
        [&] {
            zeroHeader();
            program.start();
        },
        0);
}

TEST_F(HistoryKillTest, AKillDuringARepairWhileRunningLosesNoRow)
{
    run(
        {{"copying the rows", QStringLiteral(".salvage-*"), 0},
         {"writing the replacement", QStringLiteral("tolvi.sqlite.repair-*"), 40},
         {"the replacement complete", QStringLiteral("tolvi.sqlite.repaired"), 0}},
        [&] {
            // Once the program has opened its history, another process writes and empties
            // the log into the file (so the program reads the first page from the file
            // again) and the header is zeroed: the program's next read of it, or the check of
            // the whole file a few seconds after start, finds the damage.
            // When the program read that page again before it was damaged, and no check came
            // by, the same is tried on a fresh start.
            const QString pristine = program.home().path() + QStringLiteral("/pristine.sqlite");
            QFile::remove(pristine);
            ASSERT_TRUE(QFile::copy(databasePath(), pristine));
            for (int attempt = 0; attempt < 3; ++attempt) {
                program.start();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return QFileInfo::exists(databasePath() + QStringLiteral("-wal")); },
                    15000));
                sql(QStringLiteral("PRAGMA busy_timeout = 5000; CREATE TABLE scratch (x); DROP "
                                   "TABLE scratch; PRAGMA wal_checkpoint(TRUNCATE)"));
                zeroHeader();
                // On a loaded machine a short repair may be over between two looks.
                if (waitForEntry(QStringLiteral("tolvi.sqlite.repair-*"), 15000, [&] {
                        return program.standardError().mid(seen).contains(
                            QStringLiteral("found its history damaged"));
                    }))
                    return;
                kill();
                removeHistoryFiles();
                ASSERT_TRUE(QFile::copy(pristine, databasePath()));
            }
            FAIL() << "the damage was not found: " << program.standardError().toStdString();
        },
        0);
}

TEST_F(HistoryKillTest, AKillWhileAVanishedHistoryIsWrittenBackLosesNoRow)
{
    run(
        {{"as the path frees", {}, 0}, {"shortly after", {}, 30}},
        [&] {
            ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
            removeHistoryFiles();
            QDir().mkdir(databasePath());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return program.standardError().mid(seen).contains(
                        QStringLiteral("stands in its place"));
                },
                10000))
                << program.standardError().toStdString();
            test::xclipCopy("copied while the path was blocked");
            ASSERT_TRUE(QTest::qWaitFor([&] { return rowCount(keptCopy()) == rows + 1; }, 10000));
            QDir().rmdir(databasePath());
        },
        1);
}

// What a user or another program may leave at the history's path.
struct Blocker
{
    const char *name;
    std::function<void(const QString &path, const QString &elsewhere)> make;
};

const Blocker blockers[] = {
    {"a folder", [](const QString &path, const QString &) { QDir().mkdir(path); }},
    {"a pipe", [](const QString &path,
                  const QString &) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
    {"a dangling link",
     [](const QString &path, const QString &elsewhere) {
         QDir().mkpath(elsewhere);
         QFile::link(elsewhere + QStringLiteral("/missing.sqlite"), path);
     }},
    {"a link to another user's file",
     [](const QString &path, const QString &elsewhere) {
         QDir().mkpath(elsewhere);
         QFile other(elsewhere + QStringLiteral("/theirs.sqlite"));
         other.open(QIODevice::WriteOnly);
         other.write("their own bytes");
         other.close();
         ::chown(QFile::encodeName(other.fileName()).constData(), nobody, nobody);
         QFile::link(other.fileName(), path);
     }},
};

void removeBlocker(const QString &path)
{
    if (!QFile::remove(path))
        QDir().rmdir(path);
}

TEST_F(HistoryFileFaultsEndToEndTest,
       SomethingAtThePathWhileRunningIsNeitherWrittenThroughNorCostly)
{
    const int rows = 500;
    for (const Blocker &blocker : blockers) {
        SCOPED_TRACE(blocker.name);
        makeHistory(rows);
        ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
        const qsizetype seen = program.standardError().size();
        auto said = [&](const QString &text) {
            return program.standardError().mid(seen).count(text);
        };
        removeHistoryFiles();
        blocker.make(databasePath(), elsewhere());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return said(QStringLiteral("stands in its place")); }, 10000))
            << program.standardError().toStdString();
        EXPECT_TRUE(program.standardError().mid(seen).contains(databasePath()));
        // Copies go on being recorded while the path stays blocked for a few seconds.
        for (int i = 0; i < 3; ++i) {
            test::xclipCopy(QStringLiteral("copied while blocked %1").arg(i).toUtf8());
            QTest::qWait(1000);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowCount(keptCopy()) == rows + 3; }, 10000));
        EXPECT_EQ(modeOf(keptCopy()), 0600);
        const QStringList beside = QDir(elsewhere()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_FALSE(beside.contains(QStringLiteral("missing.sqlite")));
        EXPECT_FALSE(beside.contains(QStringLiteral("missing.sqlite-wal")));
        EXPECT_EQ(
            fileHash(elsewhere() + QStringLiteral("/theirs.sqlite")),
            QFileInfo::exists(elsewhere() + QStringLiteral("/theirs.sqlite"))
                ? QCryptographicHash::hash("their own bytes", QCryptographicHash::Sha256).toHex()
                : QByteArray());

        removeBlocker(databasePath());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return said(QStringLiteral("wrote the history it still had open back")); },
            10000))
            << program.standardError().toStdString();
        EXPECT_EQ(said(QStringLiteral("stands in its place")), 1);
        EXPECT_EQ(rowCount(), rows + 3);
        EXPECT_FALSE(QFileInfo::exists(keptCopy()));
        test::xclipCopy("copied after the path was free");
        EXPECT_TRUE(waitForRows(rows + 4));
        for (const char *suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(modeOf(databasePath() + QLatin1String(suffix)), 0600) << suffix;
        ASSERT_TRUE(program.stop(SIGTERM));
        ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
        EXPECT_EQ(rowCount(), rows + 4);
        ASSERT_TRUE(program.stop(SIGTERM));
    }
}

TEST_F(HistoryFileFaultsEndToEndTest, SomethingAtThePathAtStartIsRefusedAndTheKeptCopyWaits)
{
    const int rows = 300;
    std::vector<Blocker> cases(std::begin(blockers), std::end(blockers));
    cases.push_back({"a link to a history of the user's elsewhere",
                     [](const QString &path, const QString &elsewhere) {
                         QDir().mkpath(elsewhere);
                         QFile::copy(path + QStringLiteral(".restoring"),
                                     elsewhere + QStringLiteral("/mine.sqlite"));
                         QFile::link(elsewhere + QStringLiteral("/mine.sqlite"), path);
                     }});
    for (const Blocker &blocker : cases) {
        SCOPED_TRACE(blocker.name);
        // The kept copy that a program ended while the path was blocked leaves.
        makeHistory(rows);
        ASSERT_TRUE(QFile::rename(databasePath(), keptCopy()));
        blocker.make(databasePath(), elsewhere());
        const QStringList before = QDir(elsewhere()).entryList(QDir::Files | QDir::Hidden);
        const QByteArray keptBefore = fileHash(keptCopy());

        const qsizetype seen = program.standardError().size();
        auto errors = [&] { return program.standardError().mid(seen); };
        program.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return errors().contains(QStringLiteral("Failed to start")); }, 15000))
            << errors().toStdString();
        EXPECT_TRUE(errors().contains(databasePath())) << errors().toStdString();
        EXPECT_TRUE(program.stop(SIGTERM, 5000));
        EXPECT_EQ(QDir(elsewhere()).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(fileHash(keptCopy()), keptBefore);

        removeBlocker(databasePath());
        const qsizetype restart = program.standardError().size();
        ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
        EXPECT_TRUE(program.standardError().mid(restart).contains(
            QStringLiteral("was put back in place, with its %1 items").arg(rows)))
            << program.standardError().mid(restart).toStdString();
        EXPECT_EQ(rowCount(), rows);
        EXPECT_FALSE(QFileInfo::exists(keptCopy()));
        ASSERT_TRUE(program.stop(SIGTERM));
    }
    // A history made anew is the user's alone, its log and shared memory too.
    QDir(dataFolder()).removeRecursively();
    ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(modeOf(databasePath() + QLatin1String(suffix)), 0600) << suffix;
}

} // namespace
} // namespace tolvi
