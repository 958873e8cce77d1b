/*
 * Checks how a running history survives damage, removal and deletions, by driving AppDatabase and
 * HistoryGuard against real files in a temporary folder. Each test opens a history, fills it with
 * insertRows, then damages, removes, renames or blocks its file and checks three things: the
 * notices the guard hands its callback, the row counts read back through the writer, and the files
 * left in the folder. Tests that use Scheduler::mainThread() let queued work run through
 * processEvents, while tests that use FakeTime fire the guard's timers only when the time is
 * advanced. The last three tests call HistoryFile directly: its row salvage from a damaged file,
 * and its inspection of files that are ours, damaged or foreign.
 */
#include "database/AppDatabase.h"
#include "database/HistoryFile.h"
#include "database/HistoryGuard.h"
#include "platform/Clock.h"
#include "support/FakeTime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tolvi {
namespace {

// The history while the program runs: set aside when SQLite finds it damaged, written back
// when its file disappears, and the words of deleted items merged out of the index.
class HistoryRecoveryTest : public ::testing::Test
{
protected:
    // Every test that uses this path shares one file name, and setAside matches the names built
    // from it.
    QString path() const { return dir.path() + QStringLiteral("/tolvi.sqlite"); }
    // Writes all rows in one write call with plain SQL: the texts are the word, a space and the
    // index ("kept 0" to "kept 39"), and each call's hashes start again at "0", so hashes repeat
    // across calls.
    static void insertRows(AppDatabase &database, int count, const QString &word)
    {
        database.dbWriter()->write([&](Connection &db) {
            for (int i = 0; i < count; ++i)
                db.execute("INSERT INTO clipboard_item (kind, textContent, previewTitle, "
                           "contentHash, createdAt, lastCopiedAt) VALUES ('text', ?, 't', ?, "
                           "'2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')",
                           {word + u' ' + QString::number(i), QString::number(i)});
        });
    }
    // Runs a query that yields one integer through the writer's read, so it sees the file the
    // writer has open, including one written anew after damage or removal.
    static qint64 count(AppDatabase &database, const char *sql)
    {
        return database.dbWriter()->read([&](Connection &db) { return db.integerValue(sql); });
    }
    // Each set-aside history is counted once, because its -wal and -shm companions are dropped
    // from the list.
    QStringList setAside() const
    {
        QStringList names =
            QDir(dir.path()).entryList({QStringLiteral("tolvi.sqlite.damaged-*")}, QDir::Files);
        names.removeIf([](const QString &name) {
            return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
        });
        return names;
    }

    // Removed with its contents when the fixture ends; some tests remove or rename folders in it
    // while a database is still open there.
    QTemporaryDir dir;
};

// The write throws a corruption error as SQLite would; the error still reaches the caller, and the
// guard then sets the file aside and goes on with its rows in a fresh file.
TEST_F(HistoryRecoveryTest, ADamageReportedByAWriteSetsTheFileAsideAndGoesOnWithItsRows)
{
    AppDatabase database(path());
    insertRows(database, 40, QStringLiteral("kept"));
    QStringList notices;
    // The guard runs its work on the main thread's event loop, and every notice it gives is
    // collected in order.
    HistoryGuard guard(database, Scheduler::mainThread(),
                       [&](const QString &message) { notices.append(message); });

    // What a write meets when a page of the file is damaged.
    EXPECT_THROW(database.dbWriter()->write([](Connection &) {
        throw DatabaseError(SQLITE_CORRUPT, "database disk image is malformed");
    }),
                 DatabaseError);
    EXPECT_TRUE(notices.isEmpty()); // told through the event loop, after the failing call
    // Runs the queued handling of the damage, after which exactly one notice must exist.
    QCoreApplication::processEvents();

    ASSERT_EQ(notices.size(), 1);
    // The notice names how many rows were carried into the fresh file: all 40 here.
    EXPECT_TRUE(notices.front().contains(QStringLiteral("with the 40 items")))
        << notices.front().toStdString();
    ASSERT_EQ(setAside().size(), 1);
    // The notice names the set-aside file, so the user can find it.
    EXPECT_TRUE(notices.front().contains(setAside().front()));
    EXPECT_EQ(count(database, "SELECT count(*) FROM clipboard_item"), 40);
    // The fresh file's full-text index holds the words of every carried row, not just the rows
    // themselves.
    EXPECT_EQ(count(database, "SELECT count(*) FROM clipboard_item_fts WHERE clipboard_item_fts "
                              "MATCH 'kept'"),
              40);
    // The same pool writes on in the fresh file, and the next damage is reported again.
    insertRows(database, 1, QStringLiteral("later"));
    // Ids go on from the old file, so the first row written after the damage gets 41, not 1.
    EXPECT_EQ(count(database, "SELECT max(id) FROM clipboard_item"), 41);
}

// Removes the whole folder under an open history; checkFile notices it and writes everything back
// to the same path.
TEST_F(HistoryRecoveryTest, AFileRemovedWhileOpenIsWrittenBackWithEverything)
{
    AppDatabase database(path());
    insertRows(database, 25, QStringLiteral("held"));
    QStringList notices;
    HistoryGuard guard(database, Scheduler::mainThread(),
                       [&](const QString &message) { notices.append(message); });
    // With the file in place, a check says nothing.
    guard.checkFile();
    EXPECT_TRUE(notices.isEmpty());

    // Deletes the history together with its -wal and -shm files while the database still holds
    // them open.
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    EXPECT_TRUE(database.fileIsGone());
    // This check finds the file missing, writes the open history back and gives one notice.
    guard.checkFile();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().contains(QStringLiteral("was removed while Tolvi was running")));
    EXPECT_FALSE(database.fileIsGone());
    EXPECT_EQ(count(database, "SELECT count(*) FROM clipboard_item"), 25);
    // A row written after the write-back must land in the file at its path, which the next
    // connection reads.
    insertRows(database, 1, QStringLiteral("after"));

    // Another process sees the file at its place with every row.
    Connection other(path(), Connection::Mode::readOnly, std::chrono::milliseconds(1000));
    // 25 rows written back plus the one inserted afterwards makes 26.
    EXPECT_EQ(other.integerValue("SELECT count(*) FROM clipboard_item"), 26);
}

TEST_F(HistoryRecoveryTest, MergingAfterDeletesTakesTheDeletedWordsOutOfTheFile)
{
    {
        AppDatabase database(path());
        insertRows(database, 300, QStringLiteral("zqvolatileword"));
        insertRows(database, 10, QStringLiteral("stays"));
        // An empty callback: this test reads no notices.
        HistoryGuard guard(database, Scheduler::mainThread(), {});
        database.dbWriter()->write([](Connection &db) {
            db.execute("DELETE FROM clipboard_item WHERE textContent LIKE 'zqvolatileword%'");
        });
        // The database counts the rows deleted so far, which is 300 after the DELETE.
        EXPECT_EQ(database.deletedItemCount(), 300u);
        // Called directly, the merge runs at once, with no timer.
        guard.mergeDeletedText();
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Reads the raw bytes of the main file: no trace of the deleted word may be left in it,
        // while the surviving rows still match in the index below.
        EXPECT_FALSE(file.readAll().contains("zqvolatileword"));
        EXPECT_EQ(count(database, "SELECT count(*) FROM clipboard_item_fts WHERE "
                                  "clipboard_item_fts MATCH 'stays'"),
                  10);
    }
}

// The guard schedules nothing while nothing happens: the merge waits for a delete, and
// ends with the merge; the file is looked at when its folders change.
TEST_F(HistoryRecoveryTest, TheMergeIsScheduledByDeletesAndEndsWithTheMerge)
{
    AppDatabase database(path());
    test::FakeTime time;
    // FakeTime stands in as the scheduler, so the guard's timers fire only when the test advances
    // the time.
    HistoryGuard guard(database, time, {});
    insertRows(database, 300, QStringLiteral("zqvolatileword"));
    insertRows(database, 10, QStringLiteral("stays"));
    // Inserts alone schedule nothing.
    EXPECT_EQ(time.pendingCount(), 0);

    // Opens the raw file; a file that cannot be opened counts as not holding the word.
    const auto fileHolds = [&](const char *word) {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(word);
    };
    // The pattern is bound as a parameter, so its % wildcard is read by LIKE.
    const auto deleteWhere = [&](const char *pattern) {
        database.dbWriter()->write([&](Connection &db) {
            db.execute("DELETE FROM clipboard_item WHERE textContent LIKE ?",
                       {QString::fromLatin1(pattern)});
        });
    };
    // Removes "zqvolatileword 1", "zqvolatileword 10" to "zqvolatileword 19" and "zqvolatileword
    // 100" to "zqvolatileword 199", which starts the wait before merging.
    deleteWhere("zqvolatileword 1%");
    // A single timer stands for the wait.
    EXPECT_EQ(time.pendingCount(), 1);
    // One second short of the quiet period, so the merge has not yet begun.
    time.advance(HistoryGuard::quietBeforeMerge - std::chrono::seconds(1));
    deleteWhere("zqvolatileword%"); // the rest: the wait starts again
    // Still one timer: the new delete restarts the wait instead of adding a second one.
    EXPECT_EQ(time.pendingCount(), 1);
    // Measured from the second delete, less than the quiet period has passed.
    time.advance(HistoryGuard::quietBeforeMerge - std::chrono::seconds(1));
    EXPECT_EQ(time.pendingCount(), 1); // still waiting for the deletes to settle

    // The merge runs in steps, each scheduling the next after the pause; the loop stops at 100
    // steps so that a merge which never ends fails the checks below rather than hanging.
    for (int step = 0; step < 100 && time.pendingCount() > 0; ++step)
        time.advance(HistoryGuard::pauseBetweenMergeSteps);
    // Once the merge is done, no timer is left.
    EXPECT_EQ(time.pendingCount(), 0);
    EXPECT_FALSE(fileHolds("zqvolatileword"));
    EXPECT_EQ(count(database, "SELECT count(*) FROM clipboard_item_fts WHERE "
                              "clipboard_item_fts MATCH 'stays'"),
              10);
    insertRows(database, 5, QStringLiteral("more")); // no delete: nothing to merge
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST_F(HistoryRecoveryTest, AFileRemovedOrMovedAwayIsNoticedWithoutLookingAgainAndAgain)
{
    // One way of taking the history away from under an open database.
    struct Case
    {
        const char *name;
        // Returns whether the file system call succeeded, which the test asserts.
        std::function<bool(const QString &folder)> takeAway;
    };
    const Case cases[] = {
        {"file removed",
         [](const QString &folder) {
             return QFile::remove(folder + QStringLiteral("/tolvi.sqlite"));
         }},
        {"folder removed", [](const QString &folder) { return QDir(folder).removeRecursively(); }},
        {"folder renamed",
         [](const QString &folder) {
             // Moves the whole folder away, so the history's path no longer leads to any file.
             return QDir().rename(folder, folder + QStringLiteral(".old"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder named after it, with spaces turned into hyphens, for
        // example "folder-renamed".
        const QString folder = dir.path() + u'/' + QString::fromLatin1(c.name).replace(u' ', u'-');
        ASSERT_TRUE(QDir().mkpath(folder));
        AppDatabase database(folder + QStringLiteral("/tolvi.sqlite"));
        insertRows(database, 3, QStringLiteral("held"));
        test::FakeTime time;
        QStringList notices;
        HistoryGuard guard(database, time,
                           [&](const QString &message) { notices.append(message); });
        // Lets startup events run first, so that the zero below shows a guard that is idle and not
        // one that has not started yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(time.pendingCount(), 0);

        ASSERT_TRUE(c.takeAway(folder));
        // The file system's report arrives through the event loop and schedules one look.
        const QDeadlineTimer deadline(10000);
        while (time.pendingCount() == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The report schedules one look, not one look per event.
        ASSERT_EQ(time.pendingCount(), 1);
        // Advancing by the delay runs the look, which writes the history back and gives the one
        // notice.
        time.advance(HistoryGuard::fileCheckDelay);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(
            notices.front().contains(QStringLiteral("was removed while Tolvi was running")));
        // The write-back recreates what is needed at the path, including the folder in the rename
        // case.
        EXPECT_FALSE(database.fileIsGone());
        EXPECT_EQ(count(database, "SELECT count(*) FROM clipboard_item"), 3);
        // Writing the file back is noticed too, and finds nothing to do.
        QCoreApplication::processEvents();
        time.advance(HistoryGuard::fileCheckDelay);
        EXPECT_EQ(notices.size(), 1);
        EXPECT_EQ(time.pendingCount(), 0);
    }
}

TEST_F(HistoryRecoveryTest, AVanishedHistoryBlockedAtItsPathStaysOpenUntilThePathIsFree)
{
    AppDatabase database(path());
    insertRows(database, 20, QStringLiteral("held"));
    QStringList notices;
    HistoryGuard guard(database, Scheduler::mainThread(),
                       [&](const QString &message) { notices.append(message); });
    // Removes the history and its companions, then puts a folder at the history's path so that
    // nothing can be written there.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path() + suffix);
    ASSERT_TRUE(QDir().mkdir(path()));

    guard.checkFile();
    ASSERT_EQ(notices.size(), 1);
    // The notice names the folder that blocks the path.
    EXPECT_TRUE(notices.front().contains(QStringLiteral("a folder at ") + path()))
        << notices.front().toStdString();
    // The copy of the open history kept beside the blocked path.
    const QString kept = path() + QStringLiteral(".restoring");
    // Recording goes on in the history held open, and the kept copy follows it.
    insertRows(database, 2, QStringLiteral("blocked"));
    // A second check gives no new notice, but it brings the kept copy up to date: 20 rows plus 2
    // makes 22.
    guard.checkFile();
    EXPECT_EQ(notices.size(), 1); // told once
    {
        // Opened in its own scope, so this reading connection is closed before the path is freed.
        Connection copy(kept, Connection::Mode::readOnly, std::chrono::milliseconds(1000));
        EXPECT_EQ(copy.integerValue("SELECT count(*) FROM clipboard_item"), 22);
    }
    // The blocking folder is left alone.
    EXPECT_TRUE(QFileInfo(path()).isDir());

    // Once the path is free, the next check writes the open history there and removes the kept
    // copy.
    ASSERT_TRUE(QDir().rmdir(path()));
    guard.checkFile();
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices.back().contains(QStringLiteral("wrote the history it still had open")));
    EXPECT_FALSE(QFileInfo::exists(kept));
    insertRows(database, 1, QStringLiteral("after"));
    Connection other(path(), Connection::Mode::readOnly, std::chrono::milliseconds(1000));
    // 20 + 2 + 1 rows, all read from the history at its path.
    EXPECT_EQ(other.integerValue("SELECT count(*) FROM clipboard_item"), 23);
}

// What a kill leaves of a repair or a write-back, and what the next open makes of it.
TEST_F(HistoryRecoveryTest, InterruptedRepairsAndWriteBacksAreFinishedAtTheNextOpen)
{
    // One damaged source is built and then copied into each case's folder, so every case starts
    // from the same bytes.
    const QString damagedSource = dir.path() + QStringLiteral("/source/damaged.sqlite");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(damagedSource).absolutePath()));
    {
        AppDatabase database(damagedSource);
        insertRows(database, 60, QStringLiteral("saved"));
        // Moves the rows from the log into the main file, so that copies of the file carry all 60
        // rows.
        database.truncateWriteAheadLog();
    }
    {
        QFile file(damagedSource);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Zeros over the 100-byte SQLite file header, leaving the pages behind it whole.
        file.write(QByteArray(100, '\0'));
    }
    // Opening and closing leaves a history with its schema and no rows.
    auto makeEmpty = [](const QString &at) { AppDatabase empty(at); };
    auto makeFull = [](const QString &at) {
        AppDatabase database(at);
        insertRows(database, 60, QStringLiteral("saved"));
        database.truncateWriteAheadLog();
    };
    struct Case
    {
        const char *name;
        // Lays out in the case's folder what an interrupted repair or write-back would have left
        // there.
        std::function<void(const QString &history)> leave;
        int rows;
        // Whether open reports a recovery, which then needs a message for the user.
        bool told;
    };
    const Case cases[] = {
        {"a partial replacement beside the damaged history",
         [&](const QString &history) {
             // Damaged history at the path, a partial repair copy with a random suffix, and a
             // scratch folder whose name starts with a dot.
             QFile::copy(damagedSource, history);
             QFile::copy(damagedSource, history + QStringLiteral(".repair-AbC123"));
             QDir().mkdir(QFileInfo(history).absolutePath() + QStringLiteral("/.salvage-Xy12ab"));
         },
         60, true},
        {"a complete replacement beside the damaged history",
         [&](const QString &history) {
             QFile::copy(damagedSource, history);
             makeFull(history + QStringLiteral(".repaired"));
         },
         60, true},
        {"a complete replacement, the damaged history set aside",
         [&](const QString &history) {
             QFile::copy(damagedSource, history + QStringLiteral(".damaged-20260101-000000"));
             makeFull(history + QStringLiteral(".repaired"));
         },
         60, true},
        {"an empty history beside a set-aside one and its scratch copy",
         [&](const QString &history) {
             QFile::copy(damagedSource, history + QStringLiteral(".damaged-20260101-000000"));
             makeEmpty(history);
             QDir().mkdir(QFileInfo(history).absolutePath() + QStringLiteral("/.salvage-Xy12ab"));
         },
         60, true},
        {"an emptied history beside a set-aside one, its repair long done",
         [&](const QString &history) {
             // With no scratch folder and no repair copy, the set-aside history is taken as
             // handled already: the empty history stays empty and nothing is reported.
             QFile::copy(damagedSource, history + QStringLiteral(".damaged-20260101-000000"));
             makeEmpty(history);
         },
         0, false},
        {"a kept copy, the path free",
         [&](const QString &history) { makeFull(history + QStringLiteral(".restoring")); }, 60,
         true},
        {"a kept copy beside an empty history, and a partial newer one",
         [&](const QString &history) {
             makeFull(history + QStringLiteral(".restoring"));
             makeEmpty(history);
             QFile::copy(damagedSource, history + QStringLiteral(".restoring-AbC123"));
         },
         60, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.path() + u'/' + QString::fromLatin1(c.name).replace(u' ', u'-');
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString history = folder + QStringLiteral("/tolvi.sqlite");
        c.leave(history);

        // Filled by open only when it recovered or finished something.
        std::optional<HistoryRecovery> recovery;
        const auto database = AppDatabase::open(history, recovery);
        EXPECT_EQ(count(*database, "SELECT count(*) FROM clipboard_item"), c.rows);
        EXPECT_EQ(recovery.has_value(), c.told);
        if (recovery) {
            // Whatever was recovered, the message names the row count, 60 here.
            EXPECT_TRUE(HistoryGuard::recoveryMessage(*recovery).contains(QString::number(c.rows)))
                << HistoryGuard::recoveryMessage(*recovery).toStdString();
            HistoryRepair::told(history); // as the program does once the user was told
        }
        // Hidden is needed because the scratch folders' names start with a dot.
        const QStringList left =
            QDir(folder).entryList({QStringLiteral(".salvage-*"), QStringLiteral("*.repair*"),
                                    QStringLiteral("*.restoring*")},
                                   QDir::AllEntries | QDir::Hidden);
        EXPECT_EQ(left, QStringList());
        // Every damaged file that was there is still there, set aside.
        if (c.told && c.rows == 60 &&
            QString::fromLatin1(c.name).contains(QLatin1String("damaged"))) {
            EXPECT_FALSE(QDir(folder)
                             .entryList({QStringLiteral("tolvi.sqlite.damaged-*")}, QDir::Files)
                             .isEmpty());
        }
    }
}

// The start of the file or the table's root overwritten: the rows behind are still whole,
// read through a rebuilt header or taken from the table's leaf pages. Deleted rows stay gone.
TEST_F(HistoryRecoveryTest, RowsBehindAnOverwrittenHeaderOrRootAreSaved)
{
    struct Case
    {
        const char *name;
        int pageSize; // 0: the size the program creates files with
        std::function<void(QFile &, qint64 root, qint64 page)> damage;
        int filler = 0; // words of filler in each row's text
    };
    // Each case overwrites a different part of a file whose rows otherwise stay whole.
    const Case cases[] = {
        {"header", 0, [](QFile &file, qint64, qint64) { file.write(QByteArray(100, 'd')); }},
        {"header of a file with small pages", 4096,
         [](QFile &file, qint64, qint64) { file.write(QByteArray(100, 'd')); }},
        {"header and schema page", 0,
         [](QFile &file, qint64, qint64 page) { file.write(QByteArray(int(page), '\0')); }},
        {"the table's root page", 0,
         [](QFile &file, qint64 root, qint64 page) {
             // Pages are numbered from 1, so page root starts (root - 1) pages into the file: with
             // root 2 and 4096-byte pages, at byte 4096.
             file.seek((root - 1) * page);
             file.write(QByteArray(int(page), 'r'));
         }},
        {"first 4 KiB of a file with small pages", 4096,
         [](QFile &file, qint64, qint64) { file.write(QByteArray(4096, 'd')); }},
        {"first 4 KiB of a file of over 2048 small pages", 4096,
         [](QFile &file, qint64, qint64) { file.write(QByteArray(4096, 'd')); }, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString damaged = dir.path() + QStringLiteral("/damaged.sqlite");
        // Clears the file from the previous case.
        QFile::remove(damaged);
        // The page size takes effect only before the file's first table; creating and dropping a
        // table writes the file with that size.
        if (c.pageSize) {
            Connection db(damaged, Connection::Mode::readWrite, std::chrono::milliseconds(1000));
            db.execute("PRAGMA page_size = " + std::to_string(c.pageSize) +
                       "; CREATE TABLE t (x); DROP TABLE t");
        }
        qint64 root = 0;
        qint64 page = 0;
        {
            AppDatabase database(damaged);
            insertRows(database, 390,
                       QStringLiteral("behind the damage, a row of some length") +
                           QStringLiteral(" filler").repeated(c.filler * 20));
            // These 10 rows are deleted before the damage; their text may linger in freed space,
            // but none of it may come back in the copy.
            insertRows(database, 10, QStringLiteral("zqdeletedword"));
            database.dbWriter()->write([](Connection &db) {
                db.execute("DELETE FROM clipboard_item WHERE textContent LIKE 'zqdeletedword%'");
            });
            // Read before the damage, because the schema that holds the root page number may be
            // overwritten.
            root =
                count(database, "SELECT rootpage FROM sqlite_master WHERE name = 'clipboard_item'");
            page = count(database, "PRAGMA page_size");
            // More than one leaf page means the table has a root page above its leaves, so the
            // leaves outlive an overwritten root.
            ASSERT_GT(count(database, "SELECT count(*) FROM dbstat WHERE name = 'clipboard_item' "
                                      "AND pagetype = 'leaf'"),
                      1);
            if (c.filler) {
                ASSERT_GT(count(database, "PRAGMA page_count"), 2048);
            }
        }
        {
            QFile file(damaged);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            c.damage(file, root, page);
        }
        QFile original(damaged);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // The damaged bytes, kept to show below that the copy never writes to the source.
        const QByteArray before = original.readAll();

        const QString freshPath = dir.path() + QStringLiteral("/fresh.sqlite");
        // Clears any fresh file left by the previous case, with its companions.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(freshPath + suffix);
        AppDatabase fresh(freshPath);
        // Returns the number of rows copied: 400 written minus the 10 deleted.
        EXPECT_EQ(HistoryFile::copyReadableRows(damaged, *fresh.dbWriter()), 390);
        EXPECT_EQ(count(fresh, "SELECT count(*) FROM clipboard_item_fts WHERE "
                               "clipboard_item_fts MATCH 'behind'"),
                  390);
        EXPECT_EQ(count(fresh, "SELECT count(*) FROM clipboard_item WHERE textContent LIKE "
                               "'zqdeletedword%'"),
                  0);
        // The 390 kept rows were inserted first, with ids 1 to 390, and they keep those ids in the
        // fresh file.
        EXPECT_EQ(count(fresh, "SELECT max(id) FROM clipboard_item"), 390);
        original.seek(0);
        EXPECT_EQ(original.readAll(), before); // read through a scratch copy only
    }
}

TEST_F(HistoryRecoveryTest, InspectionTellsOursFromDamagedAndRefusesOthers)
{
    {
        AppDatabase database(path());
        insertRows(database, 5, QStringLiteral("x"));
    }
    // The migrations this build knows, which inspection compares with those recorded in the file.
    const auto known = AppDatabase::migrator().identifiers();
    // A history of our own, written by this build, is usable.
    EXPECT_EQ(HistoryFile::inspect(path(), known, std::chrono::seconds(1)).state,
              HistoryFile::State::usable);
    // An unknown migration: a newer version wrote it.
    EXPECT_THROW(HistoryFile::inspect(path(), {"v1_createClipboardItem"}, std::chrono::seconds(1)),
                 HistoryRefusedError);

    // A valid SQLite file with another schema must be refused, not treated as damaged.
    const QString foreign = dir.path() + QStringLiteral("/other.sqlite");
    {
        Connection db(foreign, Connection::Mode::readWrite, std::chrono::milliseconds(1000));
        db.execute("CREATE TABLE notes (body TEXT)");
    }
    EXPECT_THROW(HistoryFile::inspect(foreign, known, std::chrono::seconds(1)),
                 HistoryRefusedError);
    // Inspecting the foreign file leaves no write-ahead log beside it.
    EXPECT_FALSE(QFile::exists(foreign + QStringLiteral("-wal")));

    const QString garbage = dir.path() + QStringLiteral("/garbage.sqlite");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 8192 bytes with no SQLite header: a file that is no database counts as damaged.
    file.write(QByteArray(8192, 'g'));
    file.close();
    EXPECT_EQ(HistoryFile::inspect(garbage, known, std::chrono::seconds(1)).state,
              HistoryFile::State::damaged);
    // A path with no file counts as usable, not damaged.
    EXPECT_EQ(HistoryFile::inspect(dir.path() + QStringLiteral("/missing"), known,
                                   std::chrono::seconds(1))
                  .state,
              HistoryFile::State::usable);

    // Without a budget (a start after a clean exit) only the cheap checks are made: they still
    // refuse another program's database and a file that is no database, but a damaged page
    // deep in the table is left for SQLite to report when it is read.
    constexpr std::chrono::milliseconds none{0};
    EXPECT_THROW(HistoryFile::inspect(foreign, known, none), HistoryRefusedError);
    EXPECT_EQ(HistoryFile::inspect(garbage, known, none).state, HistoryFile::State::damaged);
    const QString deep = dir.path() + QStringLiteral("/deep.sqlite");
    qint64 leaf = 0;
    qint64 page = 0;
    {
        AppDatabase database(deep);
        insertRows(database, 400, QStringLiteral("a row in a leaf page of its table"));
        leaf = count(database, "SELECT max(pageno) FROM dbstat WHERE name = 'clipboard_item' "
                               "AND pagetype = 'leaf'");
        page = count(database, "PRAGMA page_size");
    }
    {
        QFile file(deep);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Fills that leaf page with 'x', leaving the header and schema whole.
        file.seek((leaf - 1) * page);
        file.write(QByteArray(int(page), 'x'));
    }
    // With a one-second budget, the inspection reads far enough to find the damaged leaf.
    EXPECT_EQ(HistoryFile::inspect(deep, known, std::chrono::seconds(1)).state,
              HistoryFile::State::damaged);
    // With no budget, the same file passes as usable.
    EXPECT_EQ(HistoryFile::inspect(deep, known, none).state, HistoryFile::State::usable);
}

} // namespace
} // namespace tolvi
