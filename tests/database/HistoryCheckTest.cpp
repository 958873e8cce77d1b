// The look through the whole history after start: damage in its indexes and its full-text
// index is found and mended in place, or handed to the recovery that keeps every row that
// reads; a sound history is only read.

#include "database/HistoryCheck.h"
#include "database/AppDatabase.h"
#include "database/HistoryCheckRecord.h"
#include "database/HistoryGuard.h"
#include "database/HistoryIndexes.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/Clock.h"
#include "platform/DefaultsStore.h"
#include "rowkit/FullTextCheck.h"
#include "support/FakeTime.h"
#include "support/GuiTurnMeter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tolvi {
namespace {

constexpr int rows = 3000;
constexpr qint64 pageSize = 16384;

class HistoryCheckTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("tolvi.sqlite")); }

    // A history of `rows` texts, each with the word "entry", written whole into the file.
    void makeHistory()
    {
        AppDatabase database(path());
        database.dbWriter()->write([](Connection &db) {
            for (int i = 0; i < rows; ++i)
                db.execute("INSERT INTO clipboard_item (kind, textContent, previewTitle, "
                           "contentHash, createdAt, lastCopiedAt) VALUES ('text', ?, ?, ?, "
                           "'2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')",
                           {QStringLiteral("entry %1 of the history, with some words").arg(i),
                            QStringLiteral("entry %1").arg(i),
                            QStringLiteral("hash-%1").arg(i, 6, 10, QChar(u'0'))});
        });
        database.dbWriter()->waitForFullTextMerges();
        database.dbWriter()->writeWithoutTransaction(
            [](Connection &db) { db.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
    }
    // The page number of the `n`th leaf page of `tree` (a table or an index).
    qint64 leafPage(const char *tree, int n = 1)
    {
        Connection db(path(), Connection::Mode::readOnly, std::chrono::milliseconds(1000));
        return db.integerValue("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                               "ORDER BY pageno LIMIT 1 OFFSET ?",
                               {tree, n});
    }
    void overwrite(qint64 page, qint64 offset, qint64 length)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((page - 1) * pageSize + offset);
        file.write(QByteArray(int(length), 'd'));
    }
    // Changes one digit of one key stored in an index page: the page still reads, but the
    // entry no longer matches its row.
    void changeIndexKey(qint64 page)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((page - 1) * pageSize);
        QByteArray bytes = file.read(pageSize);
        const qsizetype key = bytes.indexOf("hash-");
        ASSERT_GE(key, 0);
        bytes[key + 5] = bytes[key + 5] == '9' ? '8' : '9';
        file.seek((page - 1) * pageSize);
        file.write(bytes);
    }
    QByteArray fileHash()
    {
        QFile file(path());
        file.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    // Every row is there, every index matches its table, and every row is found by its word.
    void expectWholeAndSound()
    {
        Connection db(path(), Connection::Mode::readOnly, std::chrono::milliseconds(1000));
        EXPECT_EQ(db.textValue("PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_TRUE(FullTextCheck::compare(db, HistoryIndexes::fullTextTable(), stop).sound);
        EXPECT_EQ(db.integerValue("SELECT count(*) FROM clipboard_item"), rows);
        EXPECT_EQ(db.integerValue("SELECT count(*) FROM clipboard_item_fts WHERE "
                                  "clipboard_item_fts MATCH 'entry'"),
                  rows);
        EXPECT_EQ(db.integerValue("SELECT count(*) FROM clipboard_item_fts WHERE "
                                  "clipboard_item_fts MATCH '1234'"),
                  1);
    }

    QTemporaryDir dir;
    std::atomic<bool> stop{false};
};

TEST_F(HistoryCheckTest, ASoundHistoryIsOnlyRead)
{
    makeHistory();
    const QByteArray before = fileHash();
    const HistoryCheck::Outcome outcome = HistoryCheck::examine(path(), stop);
    EXPECT_EQ(outcome.state, HistoryCheck::State::sound) << outcome.findings;
    EXPECT_EQ(outcome.items, rows);
    EXPECT_EQ(fileHash(), before);
}

TEST_F(HistoryCheckTest, DamagedIndexesAreFoundAndMendedOrHandedOverWithEveryRowKept)
{
    struct Case
    {
        const char *name;
        std::function<void()> damage;
        HistoryCheck::State expected;
    };
    const Case cases[] = {
        {"an index entry changed in place",
         [&] { changeIndexKey(leafPage("clipboard_item_on_contentHash")); },
         HistoryCheck::State::mended},
        {"cells of an index page overwritten",
         [&] { overwrite(leafPage("idx_clipboard_lastCopiedAt"), 12000, 300); },
         HistoryCheck::State::mended},
        {"cells of the history-order index overwritten",
         [&] { overwrite(leafPage("idx_clipboard_historyOrder"), 15000, 300); },
         HistoryCheck::State::mended},
        {"words of the full-text index overwritten",
         [&] { overwrite(leafPage("clipboard_item_fts_data"), 12000, 300); },
         HistoryCheck::State::mended},
        {"a whole index page overwritten",
         [&] { overwrite(leafPage("clipboard_item_on_contentHash"), 0, pageSize); },
         HistoryCheck::State::handedOver},
        {"a whole full-text page overwritten",
         [&] { overwrite(leafPage("clipboard_item_fts_data"), 0, pageSize); },
         HistoryCheck::State::handedOver},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        makeHistory();
        c.damage();

        const HistoryCheck::Outcome outcome = HistoryCheck::examine(path(), stop);
        EXPECT_EQ(outcome.state, c.expected) << outcome.findings;
        EXPECT_FALSE(outcome.findings.empty());
        if (outcome.state == HistoryCheck::State::handedOver) {
            // What the program does with it: the history's damage handler sets the file aside
            // and goes on with the rows that read, here all of them.
            AppDatabase database(path());
            QStringList notices;
            HistoryGuard guard(database, Scheduler::mainThread(),
                               [&](const QString &message) { notices.append(message); });
            database.dbWriter()->reportDamage(DatabaseError(SQLITE_CORRUPT, outcome.findings));
            QCoreApplication::processEvents();
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices.front().contains(QStringLiteral("with the %1 items").arg(rows)))
                << notices.front().toStdString();
        }
        expectWholeAndSound();
        for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}))
            QFile::remove(dir.filePath(name));
    }
}

TEST_F(HistoryCheckTest, ASearchThatMeetsADamagedFullTextIndexRebuildsItAndFindsTheItem)
{
    makeHistory();
    {
        // The pages of the index's words made garbage (its structure record, 10, and its
        // totals, 1, kept): a search fails in SQLite as "database disk image is malformed".
        Connection db(path(), Connection::Mode::readWrite, std::chrono::milliseconds(1000));
        db.execute("UPDATE clipboard_item_fts_data SET block = randomblob(length(block)) WHERE "
                   "id > 10");
        EXPECT_THROW(db.integerValue("SELECT count(*) FROM clipboard_item_fts WHERE "
                                     "clipboard_item_fts MATCH 'entry'"),
                     DatabaseError);
    }
    const QString word = QStringLiteral("1234");
    ASSERT_FALSE(word.isEmpty());

    auto &defaults = DefaultsStore::standard();
    defaults.setBool(QStringLiteral("Logbook.isEnabled"), true);
    testing::internal::CaptureStdout();
    AppDatabase database(path());
    RowkitClipboardRepository repository(database);
    // The panel's search, read away from the GUI thread, and the quick paste's, read on it.
    std::optional<SearchResultPart> found;
    bool failed = false;
    const DatabaseObservation search = repository.searchSummariesInParts(word, 10).subscribe(
        nullptr, [&](const SearchResultPart &part) { found = part; },
        [&](const DatabaseError &) { failed = true; }, FirstValue::later);
    database.dbWriter()->waitForObservations();
    QCoreApplication::sendPostedEvents();
    ClipboardItemList first;
    std::string failure;
    try {
        first = repository.searchFirstSummaries(word, 5, std::nullopt);
    } catch (const std::exception &error) {
        failure = error.what();
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failure, std::string());
    defaults.removeObject(QStringLiteral("Logbook.isEnabled"));

    EXPECT_FALSE(failed);
    ASSERT_TRUE(found);
    // Every item holding the word, as the rebuilt index finds it.
    Connection db(path(), Connection::Mode::readOnly, std::chrono::milliseconds(1000));
    const qint64 matching =
        db.integerValue("SELECT count(*) FROM clipboard_item_fts WHERE clipboard_item_fts MATCH ?",
                        {QStringLiteral("\"%1\"").arg(word)});
    EXPECT_GT(matching, 0);
    EXPECT_TRUE(found->isWhole);
    EXPECT_EQ(found->items.size(), matching);
    EXPECT_EQ(first.size(), std::min<qint64>(matching, 5));
    EXPECT_NE(log.find("A search met a damaged full-text index"), std::string::npos) << log;
    EXPECT_NE(log.find("rebuilt from the 3000 items"), std::string::npos) << log;
    expectWholeAndSound();
}

TEST_F(HistoryCheckTest, ASearchMeetingDamageARebuildCannotMendHandsItToTheRecovery)
{
    makeHistory();
    {
        // The index's structure record made garbage: not even a rebuild can open the index.
        Connection db(path(), Connection::Mode::readWrite, std::chrono::milliseconds(1000));
        db.execute("UPDATE clipboard_item_fts_data SET block = x'0badf00d0badf00d' WHERE id = 10");
    }
    AppDatabase database(path());
    QStringList notices;
    HistoryGuard guard(database, Scheduler::mainThread(),
                       [&](const QString &message) { notices.append(message); });
    RowkitClipboardRepository repository(database);
    bool failed = false;
    const DatabaseObservation search =
        repository.searchSummariesInParts(QStringLiteral("entry"), 10)
            .subscribe(
                nullptr, [](const SearchResultPart &) {},
                [&](const DatabaseError &) { failed = true; }, FirstValue::later);
    database.dbWriter()->waitForObservations();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(failed);
    // The history was set aside and started again with every row, found by its words.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().contains(QStringLiteral("with the %1 items").arg(rows)))
        << notices.front().toStdString();
    EXPECT_EQ(repository.searchFirstSummaries(QStringLiteral("1234"), 5, std::nullopt).size(), 1);
    expectWholeAndSound();
}

// One run of the program as far as the check is concerned: the record is read before the
// history is opened and written, as the clean exit, after it was closed. `killed` leaves the
// record as a killed run would: still marked running.
class ProgramRun
{
public:
    ProgramRun(const QString &path, test::FakeTime &time, bool killed = false)
        : m_path(path), m_killed(killed)
    {
        record.emplace(path, time);
        database.emplace(path);
        record->historyOpened();
        if (killed) {
            QFile file(path + QStringLiteral(".last-run"));
            file.open(QIODevice::ReadOnly);
            m_runningRecord = file.readAll();
        }
    }
    ~ProgramRun()
    {
        database.reset();
        record.reset();
        if (m_killed) {
            QFile file(m_path + QStringLiteral(".last-run"));
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(m_runningRecord);
        }
    }

    std::optional<HistoryCheckRecord> record;
    std::optional<AppDatabase> database;

private:
    QString m_path;
    bool m_killed;
    QByteArray m_runningRecord;
};

// The record of the last run says whether the whole history has to be looked through.
TEST_F(HistoryCheckTest, TheLastRunsRecordGivesTheReasonForTheLook)
{
    using Reason = HistoryCheckRecord::Reason;
    makeHistory();
    test::FakeTime time;
    struct Case
    {
        const char *name;
        std::function<void()> lastRun; // after a clean run with a sound look
        Reason expected;
    };
    const Case cases[] = {
        {"a clean exit", [] {}, Reason::none},
        {"a kill", [&] { ProgramRun killed(path(), time, true); }, Reason::uncleanExit},
        {"an exit before the look the kill called for",
         [&] {
             {
                 ProgramRun killed(path(), time, true);
             }
             ProgramRun stoppedEarly(path(), time);
         },
         Reason::uncleanExit},
        {"another program's write",
         [&] {
             Connection db(path(), Connection::Mode::readWrite, std::chrono::milliseconds(1000));
             db.execute("UPDATE clipboard_item SET previewTitle = 'changed' WHERE id = 1");
         },
         Reason::changedOutside},
        {"damage reported while running",
         [&] {
             ProgramRun run(path(), time);
             run.record->noteDamage();
         },
         Reason::damageReported},
        {"a day since the last look", [&] { time.advance(HistoryCheckRecord::checkInterval); },
         Reason::checkDue},
        {"no record", [&] { QFile::remove(path() + QStringLiteral(".last-run")); },
         Reason::noRecord},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            ProgramRun soundRun(path(), time);
            soundRun.record->noteSoundCheck();
        }
        c.lastRun();
        ProgramRun run(path(), time);
        EXPECT_EQ(run.record->reasonAtStart(), c.expected)
            << HistoryCheckRecord::describe(run.record->reasonAtStart());
    }
}

// A start after a clean exit looks through nothing until a day has passed since the last
// look; a start after a kill looks through the whole history at once.
TEST_F(HistoryCheckTest, ACleanStartSkipsTheLookAndAnUncleanStartRunsIt)
{
    makeHistory();
    test::FakeTime time;
    const auto looks = [&](ProgramRun &run, std::chrono::hours wait) {
        HistoryCheck check(*run.database, time, *run.record);
        std::optional<HistoryCheck::Outcome> outcome;
        QObject::connect(&check, &HistoryCheck::finished,
                         [&](const HistoryCheck::Outcome &done) { outcome = done; });
        time.advance(wait);
        // A look at 3,000 items takes well under a second; one that was started is waited for.
        test::GuiTurnMeter::runLoop(1000, [&] { return outcome.has_value(); });
        if (!outcome && check.isLooking())
            test::GuiTurnMeter::runLoop(30000, [&] { return outcome.has_value(); });
        if (!outcome)
            return false;
        EXPECT_EQ(outcome->state, HistoryCheck::State::sound) << outcome->findings;
        EXPECT_EQ(outcome->items, rows);
        return true;
    };
    {
        ProgramRun first(path(), time);
        EXPECT_TRUE(looks(first, std::chrono::hours(1)));
    }
    {
        ProgramRun clean(path(), time);
        EXPECT_FALSE(looks(clean, std::chrono::hours(22)));
    }
    {
        ProgramRun killed(path(), time, true);
    }
    ProgramRun afterKill(path(), time);
    EXPECT_TRUE(looks(afterKill, std::chrono::hours(1)));
}

} // namespace
} // namespace tolvi
