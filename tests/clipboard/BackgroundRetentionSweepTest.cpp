#include "clipboard/BackgroundRetentionSweep.h"
#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/VideoStorage.h"
#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "support/GuiTurnMeter.h"
#include "support/MediaFixtures.h"
#include "support/RecordingTrash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace tolvi {
namespace {

using namespace test;

class BackgroundSweepTest : public ::testing::Test, protected MediaDataFolder
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(base + QStringLiteral("/Images"));
    }

    // `count` text items, item i copied i seconds ago, and `images` image items older than
    // all of them, each with its two files on disk; item 1 is pinned.
    void fill(int count, int images)
    {
        database.dbWriter()->write([&](Connection &db) {
            db.execute(QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO clipboard_item(kind, textContent, previewTitle, contentHash, byteSize, isPinned,
                           createdAt, lastCopiedAt)
SELECT 'text', 'copied words number ' || i, 'item ' || i, 'hash' || i, 24, i = 1,
       strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' seconds'),
       strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' seconds')
FROM n)sql")
                           .arg(count)
                           .toStdString());
        });
        for (int i = 0; i < images; ++i) {
            const QString name = QStringLiteral("old%1").arg(i);
            repository.insertOrBumpDuplicate(
                imageItemOnDisk(name, QDateTime::currentDateTimeUtc().addDays(-2)));
        }
    }

    QString path = dir.path() + QStringLiteral("/tolvi.sqlite");
    AppDatabase database{path};
    RowkitClipboardRepository repository{database};
};

// Lowering the limit from a hundred thousand items to 200: the rows go in one transaction on
// the sweep thread, the observed history receives the result once, and the media of pruned
// items go to the Trash, while a file that arrived just before the sweep was asked for (its
// row may not be stored yet) stays. The longest turn of the GUI thread is reported.
TEST_F(BackgroundSweepTest, PrunesAHundredThousandItemsOffTheGuiThreadAndIsSeenOnce)
{
    constexpr int count = 100000;
    fill(count, 3);
    // Everything on disk counts as older than the sweep, except what the test writes later.
    const QDateTime written = QDateTime::currentDateTimeUtc();
    const BackgroundRetentionSweep::Sweep sweepOnOwnConnection =
        BackgroundRetentionSweep::onOwnConnection(path, images, videos, audio);
    QDateTime sparedSince;
    BackgroundRetentionSweep sweeper(
        [&, sweepOnOwnConnection](const BackgroundRetentionSweep::Limits &limits,
                                  const QDateTime &requestedAt,
                                  const BackgroundRetentionSweep::Progress &progress) {
            // As if the sweep had been asked for a while after the files were written.
            sparedSince = requestedAt;
            sweepOnOwnConnection(limits, written.addSecs(3600), progress);
        });
    QObject::connect(&sweeper, &BackgroundRetentionSweep::pruned, [&](bool removedRows) {
        if (removedRows)
            database.dbWriter()->announceAllTablesChanged();
    });
    QList<qsizetype> seen;
    const DatabaseObservation observation = repository.observeAllSummaries().subscribe(
        &sweeper, [&](const ClipboardItemList &items) { seen.append(items.size()); });
    ASSERT_EQ(seen, QList<qsizetype>{count + 3});

    GuiTurnMeter meter;
    GuiTurnMeter::runLoop(20);
    meter.restart();
    QTimer::singleShot(0, &sweeper, [&] { sweeper.request({200, std::nullopt}); });
    GuiTurnMeter::runLoop(60000, [&] { return sweeper.isIdle() && seen.size() > 1; });
    database.dbWriter()->waitForObservations();
    GuiTurnMeter::runLoop(100);
    std::cout << "[ turn     ] sweep from 100,003 items to 200, longest GUI-thread turn "
                 "(wall / CPU): "
              << meter.longestTurnMs() << " / " << meter.longestTurnCpuMs() << " ms\n";

    EXPECT_TRUE(sweeper.isIdle());
    EXPECT_EQ(seen, (QList<qsizetype>{count + 3, 201}));
    const ClipboardItemList left = repository.fetchAll();
    ASSERT_EQ(left.size(), 201);
    EXPECT_TRUE(left.first().isPinned);
    EXPECT_EQ(left.at(1).previewTitle, QStringLiteral("item 2"));
    EXPECT_EQ(left.last().previewTitle, QStringLiteral("item 201"));
    EXPECT_EQ(trash.trashedNames(),
              (QStringList{QStringLiteral("old0.png"), QStringLiteral("old0_thumb.png"),
                           QStringLiteral("old1.png"), QStringLiteral("old1_thumb.png"),
                           QStringLiteral("old2.png"), QStringLiteral("old2_thumb.png")}));
    EXPECT_TRUE(sparedSince.isValid());
}

// Requests while a sweep runs are not lost: the newest limits run once it has finished.
TEST_F(BackgroundSweepTest, ARequestDuringASweepRunsAfterItWithTheNewestLimits)
{
    QList<qint64> ran;
    QList<Qt::HANDLE> threads;
    BackgroundRetentionSweep sweeper([&](const BackgroundRetentionSweep::Limits &limits,
                                         const QDateTime &,
                                         const BackgroundRetentionSweep::Progress &) {
        QThread::msleep(50);
        ran.append(limits.maxCount);
        threads.append(QThread::currentThreadId());
    });
    int swept = 0;
    QObject::connect(&sweeper, &BackgroundRetentionSweep::swept, [&] { ++swept; });
    sweeper.request({500, std::nullopt});
    sweeper.request({300, std::nullopt});
    sweeper.request({200, 86400.0});
    GuiTurnMeter::runLoop(5000, [&] { return sweeper.isIdle(); });
    EXPECT_EQ(ran, (QList<qint64>{500, 200}));
    EXPECT_EQ(swept, 2);
    ASSERT_EQ(threads.size(), 2);
    EXPECT_NE(threads.first(), QThread::currentThreadId());
}

// The sweep thread runs only while there is a sweep: it has ended once the sweeper is idle,
// and a later request starts it again.
TEST_F(BackgroundSweepTest, TheThreadEndsWhenIdleAndARequestStartsItAgain)
{
    QList<QThread *> threads;
    BackgroundRetentionSweep sweeper([&](const BackgroundRetentionSweep::Limits &,
                                         const QDateTime &,
                                         const BackgroundRetentionSweep::Progress &) {
        threads.append(QThread::currentThread());
    });
    int swept = 0;
    QObject::connect(&sweeper, &BackgroundRetentionSweep::swept, [&] { ++swept; });
    for (int round = 1; round <= 2; ++round) {
        sweeper.request({100, std::nullopt});
        GuiTurnMeter::runLoop(5000, [&] { return sweeper.isIdle(); });
        EXPECT_EQ(swept, round);
        ASSERT_EQ(threads.size(), round);
        EXPECT_NE(threads.last(), QThread::currentThread());
        EXPECT_FALSE(threads.last()->isRunning());
    }
}

// The first sweep after a start, however soon it runs, takes what the run before left: whole
// orphans to the Trash, empty and half-written ones removed outright. A file a capture of
// this run is writing, and the files of stored items, stay.
TEST_F(BackgroundSweepTest, TheFirstSweepTakesTheOrphansOfTheRunBeforeButNoCaptureUnderWay)
{
    fill(0, 1);
    touch(QStringLiteral("Images/left.png"));
    QFile(base + QStringLiteral("/Images/empty.png")).open(QIODevice::WriteOnly);
    touch(QStringLiteral("Images/cut.png.partial"));
    QThread::msleep(20);
    BackgroundRetentionSweep sweeper(
        BackgroundRetentionSweep::onOwnConnection(path, images, videos, audio));
    QThread::msleep(20);
    touch(QStringLiteral("Images/underway.png.partial"));

    sweeper.request({1000, std::nullopt});
    GuiTurnMeter::runLoop(10000, [&] { return sweeper.isIdle(); });
    EXPECT_EQ(trash.trashedNames(), QStringList{QStringLiteral("left.png")});
    EXPECT_EQ(filesIn(QStringLiteral("Images")),
              (QStringList{QStringLiteral("old0.png"), QStringLiteral("old0_thumb.png"),
                           QStringLiteral("underway.png.partial")}));
}

// Only a sweep that removed rows merges the full-text index, into one segment: merging
// rewrites all of it, which a sweep that removed nothing must not pay for at every start.
TEST_F(BackgroundSweepTest, OnlyASweepThatRemovedRowsMergesTheFullTextIndex)
{
    fill(300, 0);
    database.dbWriter()->write([](Connection &db) {
        db.execute("INSERT INTO clipboard_item(kind, textContent, previewTitle, contentHash, "
                   "createdAt, lastCopiedAt) VALUES ('text', 'one more copy', 'one more', "
                   "'more', datetime('now'), datetime('now'))");
    });
    database.dbWriter()->waitForFullTextMerges();
    // A segment's pages are keyed by its id shifted left 37 bits; id 0 holds the index's
    // own records.
    const auto index = [&] {
        return database.dbWriter()->read([](Connection &db) {
            return std::pair{db.textValue("SELECT group_concat(id) FROM "
                                          "(SELECT id FROM clipboard_item_fts_data ORDER BY id)"),
                             db.integerValue("SELECT count(DISTINCT id >> 37) FROM "
                                             "clipboard_item_fts_data WHERE id >> 37 > 0")};
        });
    };
    const auto before = index();
    ASSERT_GE(before.second, 2);
    BackgroundRetentionSweep sweeper(
        BackgroundRetentionSweep::onOwnConnection(path, images, videos, audio));

    sweeper.request({1000, std::nullopt});
    GuiTurnMeter::runLoop(10000, [&] { return sweeper.isIdle(); });
    EXPECT_EQ(index(), before);

    sweeper.request({100, std::nullopt});
    GuiTurnMeter::runLoop(10000, [&] { return sweeper.isIdle(); });
    EXPECT_EQ(repository.fetchAll().size(), 101);
    EXPECT_EQ(index().second, 1);
}

// A media file that came into the folder at or after the given time is spared; older
// orphans go.
TEST_F(BackgroundSweepTest, OrphansThatArrivedSinceTheSweepWasAskedForAreSpared)
{
    touch(QStringLiteral("Images/arrived.png"));
    struct Case
    {
        const char *name;
        QDateTime since;
        QStringList trashed;
    };
    const Case cases[] = {
        {"asked for before the file came", QDateTime::currentDateTimeUtc().addSecs(-60), {}},
        {"asked for after the file came",
         QDateTime::currentDateTimeUtc().addSecs(60),
         {QStringLiteral("arrived.png")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        images.deleteOrphans({}, c.since);
        EXPECT_EQ(trash.trashedNames(), c.trashed);
    }
}

} // namespace
} // namespace tolvi
