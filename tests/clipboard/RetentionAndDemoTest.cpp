/*
 * Tests the retention sweep, which prunes history rows by count and age and then moves to the
 * trash any media file that no remaining row of the matching kind names. It also tests the sweep's
 * log lines, the LimitChangeSweep that waits for changed limits to settle before sweeping, and the
 * demo seed. Every test uses a repository driven by a fake clock and the media folders, trash and
 * touch helper from MediaDataFolder. Logging is switched on through the shared standard defaults
 * store, and TearDown undoes that.
 */
#include "InMemoryClipboardRepository.h"
#include "clipboard/AudioStorage.h"
#include "clipboard/DemoData.h"
#include "clipboard/HistoryRetention.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/LimitChangeSweep.h"
#include "clipboard/VideoStorage.h"
#include "platform/DefaultsStore.h"
#include "platform/InMemoryDefaultsStore.h"
#include "support/FakeApplicationDirectory.h"
#include "support/FakeTime.h"
#include "support/MediaFixtures.h"
#include "support/RecordingTrash.h"
#include "system/SettingsStore.h"
#include "system/TolviLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

using namespace test;

class RetentionTest : public ::testing::Test, protected MediaDataFolder
{
protected:
    // The Logbook keys live in the process-wide standard store, so they must be removed here or
    // one test's logging would leak into the next.
    void TearDown() override
    {
        DefaultsStore::standard().removeObject(QStringLiteral("Logbook.isEnabled"));
        DefaultsStore::standard().removeObject(QStringLiteral("Logbook.minimumLevel"));
    }

    // An image row copied `minutesAgo` minutes ago, with both its files on disk.
    void addImage(const QString &name, int minutesAgo, bool pinned = false)
    {
        // The copy time is `minutesAgo` minutes before the fake now (3 gives now − 180 s). The
        // returned row carries the id that setPinned needs.
        const ClipboardItem stored = repository.insertOrBumpDuplicate(
            imageItemOnDisk(name, time.now().addSecs(-60 * minutesAgo)));
        if (pinned)
            repository.setPinned(*stored.id, true);
    }
    // `maxAge` is in seconds; nullopt passes no age limit at all.
    void sweep(qint64 maxCount, std::optional<double> maxAge = std::nullopt)
    {
        HistoryRetention::sweep(maxCount, maxAge, repository, images, videos, audio);
    }
    // Holds up to ten recent HistoryRetention lines at debug level or above. The tests read the
    // last one as the newest.
    QStringList logLines() const
    {
        return Logbook::shared().recentLogs(LogLevel::debug, std::nullopt,
                                            QStringLiteral("HistoryRetention"), std::nullopt, 10);
    }

    FakeTime time;
    InMemoryClipboardRepository repository{time};
};

TEST_F(RetentionTest, PrunesByAgeAndCountThenTrashesWhatNoRowNames)
{
    addImage(QStringLiteral("new"), 1);
    addImage(QStringLiteral("mid"), 2);
    addImage(QStringLiteral("old"), 3);
    addImage(QStringLiteral("ancient"), 60 * 24 * 31);
    addImage(QStringLiteral("pinned"), 60 * 24 * 365, true);
    touch(QStringLiteral("Images/orphan.png"));
    touch(QStringLiteral("Videos/stray.mp4"));
    touch(QStringLiteral("Audio/.hidden"));

    // 30 × 86400 s is 30 days, so "ancient" (31 days) falls by age. The count of 2 then drops
    // "old" as the third newest unpinned row.
    sweep(2, 30 * 86400.0);

    QStringList left;
    for (const ClipboardItem &item : repository.fetchAll())
        left.append(item.previewTitle);
    // The pinned row outlives both limits and does not use up the count: two unpinned rows remain
    // beside it.
    EXPECT_EQ(left, (QStringList{QStringLiteral("pinned"), QStringLiteral("new"),
                                 QStringLiteral("mid")}));
    // Each pruned image takes its thumbnail with it. The hidden file and the stray file in Videos
    // go too, because no row names them.
    EXPECT_EQ(trash.trashedNames(),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("ancient.png"),
                           QStringLiteral("ancient_thumb.png"), QStringLiteral("old.png"),
                           QStringLiteral("old_thumb.png"), QStringLiteral("orphan.png"),
                           QStringLiteral("stray.mp4")}));
}

// A sweep has work while any item or any media file is there, a hidden orphan too; only a
// history without either has none, and a sweep left out for it logs what the sweep would.
TEST_F(RetentionTest, ASweepHasWorkWhileAnItemOrAMediaFileIsThere)
{
    EXPECT_FALSE(HistoryRetention::hasAnythingToSweep(repository, images, videos, audio));
    DefaultsStore::standard().setBool(QStringLiteral("Logbook.isEnabled"), true);
    // Level 0 lets the sweep's debug summary reach the log.
    DefaultsStore::standard().setInteger(QStringLiteral("Logbook.minimumLevel"), 0);
    // An empty history swept with count 0, then the report for a skipped sweep. The two lines must
    // agree after their common prefix.
    sweep(0);
    HistoryRetention::reportNothingToSweep();
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.last().contains(QStringLiteral("retention sweep: remaining=0 ")))
        << lines.last().toStdString();
    // section(…, 1) keeps only the text after "retention sweep", so anything written before it
    // does not enter the comparison.
    EXPECT_EQ(lines.last().section(QStringLiteral("retention sweep"), 1),
              lines[lines.size() - 2].section(QStringLiteral("retention sweep"), 1));
    // Each kind of media folder, a hidden file included, makes work on its own. Removing that file
    // takes the work away again.
    for (const char *file : {"Images/orphan.png", "Videos/stray.mp4", "Audio/.hidden"}) {
        SCOPED_TRACE(file);
        touch(QString::fromUtf8(file));
        EXPECT_TRUE(HistoryRetention::hasAnythingToSweep(repository, images, videos, audio));
        ASSERT_TRUE(QFile::remove(base + u'/' + QString::fromUtf8(file)));
        EXPECT_FALSE(HistoryRetention::hasAnythingToSweep(repository, images, videos, audio));
    }
    // A text row with no media still gives the sweep something to prune.
    repository.insertOrBumpDuplicate(ClipboardItem{.kind = ClipboardItemKind::text,
                                                   .textContent = QStringLiteral("kept"),
                                                   .previewTitle = QStringLiteral("kept"),
                                                   .contentHash = QStringLiteral("kept"),
                                                   .createdAt = time.now(),
                                                   .lastCopiedAt = time.now()});
    EXPECT_TRUE(HistoryRetention::hasAnythingToSweep(repository, images, videos, audio));
}

TEST_F(RetentionTest, KeepSetsComeFromRowsOfTheMatchingKindOnly)
{
    // A video row keeps its copy and thumbnail; a text row naming an image path keeps nothing.
    repository.insertOrBumpDuplicate(
        ClipboardItem{.kind = ClipboardItemKind::video,
                      .thumbnailRelativePath = touch(QStringLiteral("Videos/v_thumb.jpg")),
                      .videoRelativePath = touch(QStringLiteral("Videos/v.mp4")),
                      .contentHash = QStringLiteral("v"),
                      .lastCopiedAt = time.now()});
    repository.insertOrBumpDuplicate(
        ClipboardItem{.kind = ClipboardItemKind::text,
                      .imageRelativePath = touch(QStringLiteral("Images/t.png")),
                      .contentHash = QStringLiteral("t"),
                      .lastCopiedAt = time.now()});
    // An image row whose thumbnail never came into being keeps its media file.
    repository.insertOrBumpDuplicate(
        ClipboardItem{.kind = ClipboardItemKind::image,
                      .imageRelativePath = touch(QStringLiteral("Images/i.png")),
                      .thumbnailRelativePath = QStringLiteral("Images/i_thumb.png"),
                      .contentHash = QStringLiteral("i"),
                      .lastCopiedAt = time.now()});

    DefaultsStore::standard().setBool(QStringLiteral("Logbook.isEnabled"), true);
    DefaultsStore::standard().setInteger(QStringLiteral("Logbook.minimumLevel"), 0);
    // The largest count prunes nothing, so only the orphan cleanup acts.
    sweep(std::numeric_limits<qint64>::max());

    // Only t.png is trashed: a text row keeps no image path. The image row keeps i.png even though
    // its thumbnail file was never made.
    EXPECT_EQ(trash.trashedNames(), QStringList{QStringLiteral("t.png")});
    const QStringList lines = logLines();
    ASSERT_FALSE(lines.isEmpty());
    // The summary counts rows per kind and lists each kind's kept paths sorted. A kept path need
    // not exist on disk, as Images/i_thumb.png shows.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(
        "retention sweep: remaining=3 imageItems=1 videoItems=1 audioItems=0 "
        "keptImagePaths=[\"Images/i.png\", \"Images/i_thumb.png\"] "
        "keptVideoPaths=[\"Videos/v.mp4\", \"Videos/v_thumb.jpg\"] keptAudioPaths=[]")))
        << lines.last().toStdString();
}

TEST_F(RetentionTest, DatabaseFailuresAreLoggedAndAFailedReadTouchesNoFile)
{
    DefaultsStore::standard().setBool(QStringLiteral("Logbook.isEnabled"), true);
    addImage(QStringLiteral("kept"), 1);
    touch(QStringLiteral("Images/orphan.png"));

    // A failed prune still cleans against the rows that are there.
    repository.failSweeps = true;
    // With count 0 the prune would empty the history, but it fails. The "kept" row and its files
    // stay, and only the orphan is trashed.
    sweep(0);
    EXPECT_EQ(trash.trashedNames(), QStringList{QStringLiteral("orphan.png")});
    EXPECT_TRUE(logLines().last().endsWith(
        QStringLiteral("runRetentionSweep DB sweep threw: SQLite error 10: disk I/O error")))
        << logLines().last().toStdString();

    // Rows pruned, but unreadable afterwards: no file moves at all.
    repository.failSweeps = false;
    repository.failFetches = true;
    touch(QStringLiteral("Images/orphan2.png"));
    // This time the prune succeeds and removes "kept", but the later read fails. Neither its files
    // nor orphan2 are moved, and the trash still holds one entry.
    sweep(0);
    EXPECT_EQ(trash.trashed.size(), 1);
    EXPECT_TRUE(logLines().last().contains(QStringLiteral(
        "fetchAll threw, skipping orphan cleanup: SQLite error 10: disk I/O error")));
}

TEST_F(RetentionTest, ChangedLimitsAreSweptOnceTheyHaveSettled)
{
    // Rows i0…i5 were copied 0 to 5 minutes ago, so i0 is the newest.
    for (int i = 0; i < 6; ++i)
        addImage(QStringLiteral("i%1").arg(i), i);
    InMemoryDefaultsStore defaults;
    FakeApplicationDirectory applications;
    SettingsStore settings(defaults, applications);
    int sweeps = 0;
    // The callback sweeps with whatever limits the settings hold when it fires.
    LimitChangeSweep limits(settings, time, [&] {
        ++sweeps;
        sweep(settings.maxHistoryCount(), settings.maxHistoryAgeInterval());
    });

    // Written from outside, one key after the other, as the command-line tool does.
    defaults.setInteger(SettingsStore::maxHistoryCountKey, 4);
    // The reloaded signal is how the sweep learns of a write made outside the settings window.
    emit defaults.reloaded();
    time.advance(LimitChangeSweep::settleDelay / 2);
    // The second write restarts the wait. At half a delay plus a delay less 1 ms nothing has run;
    // 1 ms more brings exactly one sweep.
    defaults.setInteger(SettingsStore::maxHistoryCountKey, 3);
    emit defaults.reloaded();
    time.advance(LimitChangeSweep::settleDelay - std::chrono::milliseconds(1));
    EXPECT_EQ(sweeps, 0);
    EXPECT_EQ(repository.fetchAll().size(), 6);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(sweeps, 1);
    // A count of 3 keeps i0, i1 and i2; the earlier value 4 never took effect.
    EXPECT_EQ(repository.fetchAll().size(), 3); // the settled value, not the one before

    // The settings window's setter, and an age limit.
    settings.setMaxHistoryAgeDays(1);
    time.advance(std::chrono::seconds(10));
    EXPECT_EQ(sweeps, 2);
    // A value that did not change starts nothing.
    defaults.setInteger(SettingsStore::maxHistoryCountKey, 3);
    emit defaults.reloaded();
    time.advance(std::chrono::seconds(10));
    EXPECT_EQ(sweeps, 2);
}

TEST_F(RetentionTest, DemoSeedFillsAFreshHistoryInTheSpecifiedOrder)
{
    DemoData::seed(repository, images, time.now());
    const ClipboardItemList items = repository.fetchAll();
    // The seed writes exactly 11 rows, two of them pinned.
    ASSERT_EQ(items.size(), 11);

    QStringList kinds;
    for (const ClipboardItem &item : items)
        kinds.append(rawValue(item.kind) + (item.isPinned ? QStringLiteral(":1") : QString()));
    EXPECT_EQ(kinds.join(u' '),
              QStringLiteral("link:1 text:1 link code email color image text link text text"));

    // The first pinned row's pin time is 90 minutes before the seed's now.
    EXPECT_EQ(items[0].pinnedAt, time.now().addSecs(-90 * 60));
    EXPECT_EQ(items[2].previewTitle, QStringLiteral("www.debian.org")); // links show their host
    EXPECT_EQ(items[2].url, items[2].textContent);
    EXPECT_EQ(items[3].previewTitle,
              QStringLiteral("def greet(name: str) -> str:     return f\"Hello, {name}!\""));
    EXPECT_EQ(items[5].previewTitle, QStringLiteral("#FF6B35"));

    const ClipboardItem &picture = items[6];
    EXPECT_EQ(picture.previewTitle, QStringLiteral("Mountains.png"));
    // 1200 s is 20 minutes before the seed's now.
    EXPECT_EQ(picture.lastCopiedAt, time.now().addSecs(-1200));
    EXPECT_EQ(picture.sourceAppName, QStringLiteral("Firefox ESR"));
    QImageReader stored(base + u'/' + *picture.imageRelativePath);
    EXPECT_EQ(stored.size(), QSize(1200, 800));
    // The thumbnail is one fifth of the 1200 × 800 image in each side.
    EXPECT_EQ(QImageReader(base + u'/' + *picture.thumbnailRelativePath).size(), QSize(240, 160));
    EXPECT_EQ(picture.byteSize, QFileInfo(base + u'/' + *picture.imageRelativePath).size());

    // A failing insert ends the seed with that error.
    repository.failInserts = true;
    // The repository's DatabaseError passes out of seed rather than being swallowed.
    EXPECT_THROW(DemoData::seed(repository, images, time.now()), DatabaseError);
}

} // namespace
} // namespace tolvi
