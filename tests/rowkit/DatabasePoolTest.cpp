#include "rowkit/DatabasePool.h"
#include "rowkit/Migrator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <future>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

class DatabasePoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts with a new file holding note and other; other lets a commit change a
        // table that no observation watches.
        pool = std::make_unique<DatabasePool>(folder.filePath("test.sqlite"));
        pool->write([](Connection &db) {
            db.execute("CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                       "CREATE TABLE other (id INTEGER PRIMARY KEY)");
        });
    }

    void addNote(const QString &body)
    {
        // body is captured by reference; this is sound because write runs the lambda before it
        // returns.
        pool->write(
            [&](Connection &db) { db.execute("INSERT INTO note (body) VALUES (?)", {body}); });
    }

    QStringList bodies(Connection &db)
    {
        QStringList result;
        // ORDER BY id follows insertion order, so adding "a" then "b" reads back as {"a", "b"}.
        Statement statement(db, "SELECT body FROM note ORDER BY id");
        StatementRun run(statement);
        while (statement.step())
            result << statement.row().text(0);
        return result;
    }

    int noteCount()
    {
        return pool->read(
            [](Connection &db) { return db.textValue("SELECT count(*) FROM note").toInt(); });
    }

    // The values of the re-fetches started so far, delivered.
    void deliverQueued()
    {
        // Waits for the re-fetches already started, then delivers the events they posted to this
        // thread; until then no callback has run.
        pool->waitForObservations();
        QCoreApplication::sendPostedEvents();
    }

    QTemporaryDir folder;
    // Declared after folder, so the pool is destroyed first and closes its connections before the
    // temporary folder is removed.
    std::unique_ptr<DatabasePool> pool;
};

TEST_F(DatabasePoolTest, writerAndReadersUseTheConfiguredPragmas)
{
    pool->writeWithoutTransaction([](Connection &db) {
        EXPECT_EQ(db.textValue("PRAGMA journal_mode"), "wal");
        EXPECT_EQ(db.textValue("PRAGMA synchronous"), "1"); // NORMAL
        EXPECT_EQ(db.textValue("PRAGMA foreign_keys"), "1");
        EXPECT_EQ(db.textValue("PRAGMA busy_timeout"), "10000");
        // A file the pool creates gets 16384-byte pages; compare the older file kept at 4096
        // below.
        EXPECT_EQ(db.integerValue("PRAGMA page_size"), 16384);
    });
    pool->read([](Connection &db) {
        EXPECT_EQ(db.textValue("PRAGMA foreign_keys"), "1");
        EXPECT_EQ(db.textValue("PRAGMA busy_timeout"), "10000");
        EXPECT_EQ(db.mode(), Connection::Mode::readOnly);
        try {
            // A reader must refuse the insert with SQLITE_READONLY; reaching the next line means
            // it wrote.
            db.execute("INSERT INTO note (body) VALUES ('x')");
            ADD_FAILURE() << "a reader wrote";
        } catch (const DatabaseError &error) {
            EXPECT_EQ(error.resultCode(), SQLITE_READONLY);
        }
    });
}

TEST_F(DatabasePoolTest, anExistingFileKeepsItsPageSize)
{
    const QString path = folder.filePath("older.sqlite");
    {
        // A plain read-write connection with no busy timeout creates the file with 4096-byte pages
        // before any pool opens it.
        Connection older(path, Connection::Mode::readWrite, std::chrono::milliseconds(0));
        older.execute(
            "PRAGMA page_size = 4096; CREATE TABLE kept (x); INSERT INTO kept VALUES (1)");
    }
    DatabasePool reopened(path);
    reopened.write([](Connection &db) {
        EXPECT_EQ(db.integerValue("PRAGMA page_size"), 4096);
        db.execute("INSERT INTO kept VALUES (2)");
    });
    // 1 + 2 = 3 shows that the old row survived and that the pool's write landed.
    EXPECT_EQ(
        reopened.read([](Connection &db) { return db.integerValue("SELECT sum(x) FROM kept"); }),
        3);
}

// The commit that fills the log only signals; the copy into the database file happens on
// the pool's own thread, without another write or a reader to prompt it.
TEST_F(DatabasePoolTest, theLogIsCopiedIntoTheDatabaseFileInTheBackground)
{
    DatabasePoolConfiguration configuration;
    // At 16 KiB a page, one 4 MiB row fills about 256 log frames in a single commit, far past the
    // threshold of 20.
    configuration.framesPerCheckpoint = 20;
    const QString path = folder.filePath("checkpointed.sqlite");
    DatabasePool checkpointed(path, configuration);
    const std::string block(4 * 1024 * 1024, 'x');
    checkpointed.write([&](Connection &db) {
        db.execute("CREATE TABLE blob (data TEXT)");
        db.execute("INSERT INTO blob VALUES (?)", {block});
    });
    QElapsedTimer waited;
    waited.start();
    // The main file's size is polled for up to 10 s, because any read or write made through SQLite
    // here could itself prompt the checkpoint.
    while (QFileInfo(path).size() < qint64(block.size()) && waited.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_GE(QFileInfo(path).size(), qint64(block.size()));
    EXPECT_EQ(checkpointed.read(
                  [](Connection &db) { return db.integerValue("SELECT length(data) FROM blob"); }),
              qint64(block.size()));
}

// Each commit adds a segment to a full-text index. Merging them is left to the pool's own
// thread, so the commits never do it themselves, and the index still ends up merged.
TEST_F(DatabasePoolTest, aFullTextIndexIsMergedInTheBackgroundNotByItsCommits)
{
    DatabasePoolConfiguration configuration;
    configuration.fullTextMerging.quiet = std::chrono::milliseconds(10);
    pool = std::make_unique<DatabasePool>(folder.filePath("merged.sqlite"), configuration);
    pool->write([](Connection &db) { db.execute("CREATE VIRTUAL TABLE doc USING fts5(body)"); });
    // Once merging is handed to the pool, the table's automerge setting must read 0, so commits no
    // longer merge segments themselves.
    pool->mergeFullTextInBackground("doc");
    EXPECT_EQ(pool->read([](Connection &db) {
        return db.integerValue("SELECT v FROM doc_config WHERE k = 'automerge'");
    }),
              0);
    // Each insert is its own write and commit, so it adds a segment of its own.
    for (int i = 0; i < 12; ++i) {
        pool->write([&](Connection &db) {
            db.execute("INSERT INTO doc (body) VALUES (?)",
                       {QStringLiteral("common word%1").arg(i)});
        });
    }
    pool->waitForFullTextMerges();
    pool->read([](Connection &db) {
        // Twelve unmerged segments take fourteen rows; merged, they take three.
        EXPECT_LE(db.integerValue("SELECT count(*) FROM doc_data"), 5);
        // Merging must keep every row findable: all twelve bodies contain "common", and only the
        // eighth contains "word7".
        EXPECT_EQ(db.integerValue("SELECT count(*) FROM doc WHERE doc MATCH 'common'"), 12);
        EXPECT_EQ(db.integerValue("SELECT count(*) FROM doc WHERE doc MATCH 'word7'"), 1);
    });
}

// Once the log is copied, it starts over on the pool's thread: left to the writer, its next
// commit would wait for the new log header to reach the disk.
TEST_F(DatabasePoolTest, theCopiedLogStartsOverWithoutTheWriter)
{
    DatabasePoolConfiguration configuration;
    configuration.framesPerCheckpoint = 20;
    const QString path = folder.filePath("restarted.sqlite");
    DatabasePool restarted(path, configuration);
    restarted.write([&](Connection &db) {
        db.execute("CREATE TABLE blob (data TEXT)");
        // 1 MiB of text is about 64 frames of 16 KiB, above the threshold of 20, so one checkpoint
        // and one restart follow.
        db.execute("INSERT INTO blob VALUES (?)", {std::string(1024 * 1024, 'x')});
    });
    // The log's header counts how often it started over; a checkpoint through another
    // connection would race the pool's own, so the file is read instead.
    auto timesStartedOver = [&] {
        QFile log(path + QStringLiteral("-wal"));
        const QByteArray header = log.open(QIODevice::ReadOnly) ? log.read(16) : QByteArray();
        // Bytes 12 to 15 of the log header, big-endian, hold the checkpoint sequence number, which
        // SQLite raises each time the log starts over; a missing or short file gives -1.
        return header.size() == 16 ? qint64(qFromBigEndian<quint32>(header.constData() + 12)) : -1;
    };
    QElapsedTimer waited;
    waited.start();
    while (timesStartedOver() < 1 && waited.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_EQ(timesStartedOver(), 1);
}

// A fetch of many megabytes fills a reader's page cache; once the pool has been quiet for a
// moment that memory goes back, and the hook that trims the heap runs.
TEST_F(DatabasePoolTest, theReadersGiveTheirCachesBackOnceThePoolIsQuiet)
{
    int released = 0;
    DatabasePoolConfiguration configuration;
    configuration.idleReleaseDelay = std::chrono::milliseconds(20);
    configuration.afterIdleRelease = [&] { ++released; };
    DatabasePool quiet(folder.filePath("quiet.sqlite"), configuration);
    quiet.write([](Connection &db) {
        // 400 rows of 16000 hex characters, from 8000 random bytes each, make about 6.4 MB, enough
        // to push a reader's cache past 4 MiB.
        db.execute("CREATE TABLE page (body TEXT);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                   " INSERT INTO page SELECT hex(randomblob(8000)) FROM n");
    });
    auto cacheUsed = [](sqlite3 *db) {
        int current = 0, highest = 0;
        sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
        return current;
    };
    // The reader's raw handle is taken out of read so its cache can be measured afterwards, while
    // the connection stays open in the pool.
    sqlite3 *reader = quiet.read([](Connection &db) {
        db.integerValue("SELECT sum(length(body)) FROM page");
        return db.handle();
    });
    EXPECT_GT(cacheUsed(reader), 4 * 1024 * 1024);
    EXPECT_EQ(released, 0); // nothing is given back while the work may go on

    QElapsedTimer waited;
    waited.start();
    // Waits up to 10 s, handling events, for the 20 ms quiet delay to pass and the hook to run.
    while (released == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(released, 1);
    // The cache must fall below 512 KiB, against more than 4 MiB before.
    EXPECT_LT(cacheUsed(reader), 512 * 1024);
    // The next read works from the file again.
    EXPECT_EQ(
        quiet.read([](Connection &db) { return db.integerValue("SELECT count(*) FROM page"); }),
        400);
}

TEST_F(DatabasePoolTest, aFailedWriteRollsBackEverythingItDid)
{
    addNote("kept");
    // The caller's own exception reaches the caller unchanged, and the insert made before it is
    // rolled back.
    EXPECT_THROW(pool->write([](Connection &db) {
        db.execute("INSERT INTO note (body) VALUES ('lost')");
        throw std::runtime_error("caller gave up");
    }),
                 std::runtime_error);
    try {
        pool->write([](Connection &db) {
            db.execute("INSERT INTO note (body) VALUES ('lost too')");
            // The bound null breaks NOT NULL in the second statement, which also undoes the first
            // insert of the same write.
            db.execute("INSERT INTO note (body) VALUES (?)", {nullptr});
        });
        ADD_FAILURE() << "NOT NULL was not enforced";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_NOTNULL);
        // sql() gives the statement that failed, not the first one of the write.
        EXPECT_EQ(error.sql(), "INSERT INTO note (body) VALUES (?)");
        EXPECT_NE(error.message().find("NOT NULL"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("INSERT INTO note"), std::string::npos);
    }
    EXPECT_EQ(pool->read([&](Connection &db) { return bodies(db); }), QStringList{"kept"});
    // The writer is usable again afterwards.
    addNote("after");
    // Two rows: "kept" and "after", and nothing from either failed write.
    EXPECT_EQ(noteCount(), 2);
}

TEST_F(DatabasePoolTest, misuseIsAnErrorNotACrash)
{
    // A write started inside another write throws DatabaseError instead of hanging. The outer
    // write fails with it and is rolled back, so the count stays 0.
    EXPECT_THROW(pool->write([&](Connection &) { addNote("nested"); }), DatabaseError);
    EXPECT_EQ(noteCount(), 0);
    EXPECT_THROW(pool->read([](Connection &db) { db.execute("SELEC nonsense"); }), DatabaseError);
    // Binding two values to one placeholder is reported as a DatabaseError as well.
    EXPECT_THROW(pool->read([](Connection &db) { db.execute("SELECT ?", {1, 2}); }), DatabaseError);
}

// True when every value of `seen` appears in `states`, in the same order.
bool isInOrder(const std::vector<QStringList> &seen, const std::vector<QStringList> &states)
{
    // Each search resumes at the last match, not after it, so equal values in a row may match one
    // state. For example, seen {{}, {"a","b"}} is in order for states {{}, {"a"}, {"a","b"}}.
    auto state = states.begin();
    for (const QStringList &value : seen) {
        state = std::find(state, states.end(), value);
        if (state == states.end())
            return false;
    }
    return true;
}

TEST_F(DatabasePoolTest, observationDeliversNowThenTheNewestStateAfterCommitsInOrder)
{
    std::vector<QStringList> seen;
    // The fetch runs at once, inside observe, and its empty list is delivered before observe
    // returns.
    DatabaseObservation observation = pool->observe<QStringList>(
        {"note"}, [&](Connection &db) { return bodies(db); }, qApp,
        [&](const QStringList &value) { seen.push_back(value); });
    ASSERT_EQ(seen.size(), 1u); // at once, during the subscription
    EXPECT_TRUE(seen[0].isEmpty());

    addNote("a");
    addNote("b");
    // The update changes no value but still counts as a change to note, so it may add a delivery
    // equal to the last one; the expected states list {"a","b"} twice for that reason.
    pool->write([](Connection &db) { db.execute("UPDATE note SET body = body"); }); // same list
    EXPECT_EQ(seen.size(), 1u); // nothing arrives before the event loop runs
    deliverQueued();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), (QStringList{"a", "b"}));
    // Re-fetches may skip states between commits, so seen only has to follow the commit order,
    // ending at the newest list.
    EXPECT_TRUE(isInOrder(seen, {{}, {"a"}, {"a", "b"}, {"a", "b"}}));

    // Commits that touch nothing watched fetch nothing.
    const size_t before = seen.size();
    pool->write(
        [](Connection &db) { db.execute("INSERT INTO other DEFAULT VALUES"); }); // not watched
    pool->write(
        [](Connection &db) { db.execute("UPDATE note SET body = 'x' WHERE id = 99"); }); // no row
    // Neither commit changed a row of note, so nothing is fetched or delivered.
    deliverQueued();
    EXPECT_EQ(seen.size(), before);

    pool->write([](Connection &db) { db.execute("DELETE FROM note"); }); // no WHERE, no trigger
    deliverQueued();
    EXPECT_EQ(seen.back(), QStringList{});
}

TEST_F(DatabasePoolTest, aCommitReturnsBeforeItsObserversFetch)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Atomic because the fetch counts from the pool's threads while the test thread reads it.
    std::atomic<int> fetches = 0;
    std::vector<QStringList> seen;
    DatabaseObservation observation = pool->observe<QStringList>(
        {"note"},
        [&, released](Connection &db) {
            // Every re-fetch waits for the test: a fetch inside the commit would hold the
            // commit (and the test) until the timeout below.
            if (fetches++ > 0 &&
                released.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
                ADD_FAILURE() << "the re-fetch was never released";
            return bodies(db);
        },
        qApp, [&](const QStringList &value) { seen.push_back(value); });
    // The re-fetch for "a" blocks on the future; if a commit waited for its observers, this call
    // would hang until the 5 s timeout and a failure would be recorded.
    addNote("a");
    addNote("b"); // while the first re-fetch waits
    release.set_value();
    deliverQueued();
    EXPECT_EQ(seen.back(), (QStringList{"a", "b"}));
    // The second commit came while the first fetch ran: at most one more fetch for both.
    EXPECT_LE(fetches.load(), 3);
}

TEST_F(DatabasePoolTest, aLaterFirstValueIsReadInTheBackground)
{
    addNote("a");
    std::vector<QStringList> seen;
    DatabaseObservation observation = pool->observe<QStringList>(
        {"note"}, [&](Connection &db) { return bodies(db); }, qApp,
        [&](const QStringList &value) { seen.push_back(value); }, {}, FirstValue::later);
    EXPECT_TRUE(seen.empty());
    deliverQueued();
    EXPECT_EQ(seen, std::vector<QStringList>{{"a"}});
    addNote("b");
    deliverQueued();
    EXPECT_EQ(seen.back(), (QStringList{"a", "b"}));
}

TEST_F(DatabasePoolTest, aCancelledObservationDeliversNothingMore)
{
    int deliveries = 0;
    DatabaseObservation observation = pool->observe<int>(
        {"note"}, [](Connection &) { return 0; }, qApp, [&](const int &) { ++deliveries; });
    addNote("queued before the cancel");
    // The re-fetch for the first note may already be running or queued when the observation is
    // cancelled.
    observation.cancel();
    addNote("after the cancel");
    deliverQueued();
    // Only the first value, delivered during observe, counts; anything queued before the cancel is
    // dropped at delivery.
    EXPECT_EQ(deliveries, 1);
    EXPECT_FALSE(observation.isActive());
}

TEST_F(DatabasePoolTest, aFailingFetchEndsTheObservationWithItsError)
{
    std::vector<int> values;
    std::vector<int> errors;
    std::atomic<int> fetches = 0;
    // The fetch fails once the history holds a note "poison".
    auto fetch = [&](Connection &db) {
        ++fetches;
        // Every fetch reads note; once "poison" is present, it queries a table that does not
        // exist, which is an SQLITE_ERROR.
        if (bodies(db).contains("poison"))
            db.execute("SELECT * FROM missing_table");
        return 1;
    };
    DatabaseObservation observation = pool->observe<int>(
        {"note"}, fetch, qApp, [&](const int &value) { values.push_back(value); },
        [&](const DatabaseError &error) { errors.push_back(error.resultCode()); });
    addNote("poison");
    deliverQueued();
    const int fetchesUntilError = fetches;
    addNote("b");
    deliverQueued();
    // Only the value from before the poison arrives, the error callback runs once, and the
    // observation ends.
    EXPECT_EQ(values, std::vector<int>{1});
    EXPECT_EQ(errors, std::vector<int>{SQLITE_ERROR});
    EXPECT_FALSE(observation.isActive());
    EXPECT_EQ(fetches, fetchesUntilError); // nothing is fetched after the error

    // An error in the first fetch arrives during the subscription.
    errors.clear();
    // The poison row is already present, so this observation's first fetch fails inside observe;
    // the error arrives and the value callback never runs.
    DatabaseObservation failed = pool->observe<int>(
        {"note"}, fetch, qApp, [&](const int &) { ADD_FAILURE(); },
        [&](const DatabaseError &error) { errors.push_back(error.resultCode()); });
    EXPECT_EQ(errors, std::vector<int>{SQLITE_ERROR});
    EXPECT_FALSE(failed.isActive());
}

TEST_F(DatabasePoolTest, anObservationOfNoTableNeverFetchesAgain)
{
    int fetches = 0;
    DatabaseObservation observation = pool->observe<int>(
        {}, [&](Connection &) { return ++fetches; }, qApp, [](const int &) {});
    addNote("a");
    deliverQueued();
    EXPECT_EQ(fetches, 1);
}

class MigratorTest : public DatabasePoolTest
{
protected:
    std::vector<std::string> applied()
    {
        return pool->read([](Connection &db) { return Migrator::appliedIdentifiers(db); });
    }
    bool hasTable(const char *name)
    {
        return pool->read([&](Connection &db) {
            // count(*) comes back as text, so a single match reads "1".
            return db.textValue("SELECT count(*) FROM sqlite_master WHERE name = ?", {name}) == "1";
        });
    }
};

TEST_F(MigratorTest, appliesEachMigrationOnceInOrderAndStopsAtTheFirstFailure)
{
    std::vector<std::string> ran;
    bool breakSecond = true;
    Migrator migrator;
    migrator.registerMigration("v1_one", [&](Connection &db) {
        ran.push_back("v1_one");
        db.execute("CREATE TABLE one (x)");
    });
    migrator.registerMigration("v2_two", [&](Connection &db) {
        ran.push_back("v2_two");
        db.execute("CREATE TABLE two (x)");
        // v2_two creates table two and then fails on table one, which already exists, so its whole
        // migration is undone.
        if (breakSecond)
            db.execute("CREATE TABLE one (x)"); // already exists
    });
    migrator.registerMigration("v3_three", [&](Connection &db) {
        ran.push_back("v3_three");
        db.execute("CREATE TABLE three (x)");
    });

    // migrate rethrows the failing migration's DatabaseError; v1_one stays applied and v3_three
    // never runs.
    EXPECT_THROW(migrator.migrate(*pool), DatabaseError);
    EXPECT_EQ(applied(), std::vector<std::string>{"v1_one"});
    EXPECT_TRUE(hasTable("one"));
    EXPECT_FALSE(hasTable("two")); // rolled back whole
    EXPECT_FALSE(hasTable("three"));
    // After the failed migration the writer still has foreign keys on.
    pool->writeWithoutTransaction(
        [](Connection &db) { EXPECT_EQ(db.textValue("PRAGMA foreign_keys"), "1"); });

    breakSecond = false;
    ran.clear();
    // The recorded v1_one is skipped; only v2_two and v3_three run.
    migrator.migrate(*pool);
    EXPECT_EQ(ran, (std::vector<std::string>{"v2_two", "v3_three"}));
    EXPECT_EQ(applied(), (std::vector<std::string>{"v1_one", "v2_two", "v3_three"}));
    ran.clear();
    // Everything is recorded now, so a third migrate runs nothing.
    migrator.migrate(*pool);
    EXPECT_TRUE(ran.empty());
}

TEST_F(MigratorTest, aForeignKeyViolationFailsTheMigration)
{
    Migrator migrator;
    migrator.registerMigration("v1_dangling", [](Connection &db) {
        db.execute("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                   "CREATE TABLE child (parentId INTEGER REFERENCES parent(id));"
                   "INSERT INTO child VALUES (42)");
    });
    try {
        // Child row 42 has no parent, so migrate must fail with SQLITE_CONSTRAINT_FOREIGNKEY,
        // record nothing and leave no child table.
        migrator.migrate(*pool);
        ADD_FAILURE() << "the dangling reference was accepted";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    EXPECT_TRUE(applied().empty());
    EXPECT_FALSE(hasTable("child"));
}

} // namespace
} // namespace tolvi
