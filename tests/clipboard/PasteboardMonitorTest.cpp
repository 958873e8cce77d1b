#include "clipboard/PasteboardMonitor.h"
#include "FakeCopySource.h"
#include "InMemoryClipboardRepository.h"
#include "clipboard/ClipboardPasteboardWriter.h"
#include "clipboard/ContentHasher.h"
#include "models/ClipboardFormatting.h"
#include "platform/InMemoryDefaultsStore.h"
#include "support/FakeApplicationDirectory.h"
#include "support/FakePasteboard.h"
#include "support/FakeTime.h"
#include "support/MediaFixtures.h"
#include "support/RecordingTrash.h"
#include "system/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Item = Pasteboard::Item;

// A display that keeps every change until the monitor has read it, as the X11 reader does:
// each read of the counter moves on to the oldest change not yet seen, whose content is
// then read.
class KeptChanges final : public PasteboardReading
{
public:
    // One more change, by another application or by the history's writer; its count.
    qint64 add(std::vector<Item> items)
    {
        m_changes.emplace_back().copy(std::move(items));
        return qint64(m_changes.size());
    }
    qint64 addText(const QString &text) { return add({{PasteboardType::string, text.toUtf8()}}); }

    qint64 changeCount() const override
    {
        if (m_at < qint64(m_changes.size()))
            ++m_at;
        return m_at;
    }
    QStringList types() const override { return at().types(); }
    std::optional<QString> string(const QString &type) const override { return at().string(type); }
    std::optional<QByteArray> data(const QString &type) const override { return at().data(type); }
    std::optional<QByteArray> heldUtf8Text() const override { return at().heldUtf8Text(); }
    QList<QUrl> fileURLs() const override { return at().fileURLs(); }

private:
    const FakePasteboard &at() const { return m_changes.at(std::size_t(m_at - 1)); }
    std::deque<FakePasteboard> m_changes;
    mutable qint64 m_at = 0;
};

class PasteboardMonitorTest : public ::testing::Test, protected MediaDataFolder
{
protected:
    PasteboardMonitorTest() { pasteboard.copyText(QStringLiteral("there before the monitor")); }

    PasteboardMonitor &monitor()
    {
        if (!m_monitor)
            m_monitor = makeMonitor(pasteboard);
        return *m_monitor;
    }
    // A monitor over `reading`, whose policy reads `settings` and `front`, and whose stored
    // copies land in `captured`.
    std::unique_ptr<PasteboardMonitor> makeMonitor(PasteboardReading &reading,
                                                   std::unique_ptr<CaptureThread> thread = {})
    {
        auto made = std::make_unique<PasteboardMonitor>(
            reading,
            RecordingPolicy(settings, std::make_unique<FakeCopySource>(front, frontmostCalls)),
            tracker, repository, HistoryMedia(images, videos, audio), time, time,
            std::move(thread));
        QObject::connect(made.get(), &PasteboardMonitor::itemCaptured,
                         [this](const ClipboardItem &item) { captured.append(item); });
        return made;
    }
    void exclude(const QSet<QString> &applications)
    {
        settings.setExcludedAppBundleIDs(applications);
    }
    void destroyMonitor() { m_monitor.reset(); }
    QString sourceFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QStringLiteral("/src/") + name;
        QDir().mkpath(dir.path() + QStringLiteral("/src"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    FakeTime time;
    FakePasteboard pasteboard;
    InMemoryClipboardRepository repository{time};
    std::shared_ptr<OwnWriteTracker> tracker = std::make_shared<OwnWriteTracker>();
    InMemoryDefaultsStore defaults;
    FakeApplicationDirectory applications;
    SettingsStore settings{defaults, applications};
    FrontmostApp front{QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};
    int frontmostCalls = 0;
    QList<ClipboardItem> captured;

private:
    std::unique_ptr<PasteboardMonitor> m_monitor;
};

TEST_F(PasteboardMonitorTest, APollWithoutChangeReadsNothingAndStartingContentIsNeverRecorded)
{
    monitor();
    const int reads = pasteboard.contentReads();
    EXPECT_FALSE(monitor().pollOnce());
    EXPECT_EQ(pasteboard.contentReads(), reads);
    EXPECT_EQ(frontmostCalls, 0);
    EXPECT_TRUE(repository.fetchAll().isEmpty());
}

TEST_F(PasteboardMonitorTest, BuildsEachKindWithItsTitleHashAndSize)
{
    const QString notes = sourceFile(QStringLiteral("notes.txt"), "n");
    const QString beach = sourceFile(QStringLiteral("beach.heic"), imageBytes(40, 20, "JPEG"));
    const QByteArray shot = imageBytes(30, 30);
    const QString longText = QString(130, u'a');
    struct Case
    {
        std::vector<Item> items;
        QList<QUrl> files;
        ClipboardItemKind kind;
        QString title;
        QString hashed;
        qint64 byteSize; // -1: that of the stored media file
    };
    const Case cases[] = {
        {{{PasteboardType::string, "  x\n\ny  "}},
         {},
         ClipboardItemKind::text,
         QStringLiteral("x  y"),
         QStringLiteral("  x\n\ny  "),
         8},
        {{{PasteboardType::string, longText.toUtf8()}},
         {},
         ClipboardItemKind::text,
         QString(120, u'a') + QStringLiteral("…"),
         longText,
         130},
        {{{PasteboardType::string, "#FF8800"}},
         {},
         ClipboardItemKind::color,
         QStringLiteral("#FF8800"),
         QStringLiteral("#FF8800"),
         7},
        // A link keeps its host's case: it is stored, titled and hashed as copied.
        {{{PasteboardType::string, " https://Example.com/a "}},
         {},
         ClipboardItemKind::link,
         QStringLiteral("Example.com"),
         QStringLiteral("https://Example.com/a"),
         21},
        {{{PasteboardType::string, "http://user@bücher.example:8080/ä"}},
         {},
         ClipboardItemKind::link,
         QStringLiteral("bücher.example"),
         QStringLiteral("http://user@bücher.example:8080/ä"),
         35},
        {{{PasteboardType::string, "http://[::1]:631/admin"}},
         {},
         ClipboardItemKind::link,
         QStringLiteral("::1"),
         QStringLiteral("http://[::1]:631/admin"),
         22},
        {{{PasteboardType::url, "mailto:a@example.com"}},
         {},
         ClipboardItemKind::link,
         QStringLiteral("mailto:a@example.com"),
         QStringLiteral("mailto:a@example.com"),
         20},
        {{},
         {QUrl::fromLocalFile(notes)},
         ClipboardItemKind::file,
         QStringLiteral("notes.txt"),
         notes,
         notes.toUtf8().size()},
        {{},
         {QUrl::fromLocalFile(beach)},
         ClipboardItemKind::image,
         QStringLiteral("beach.heic"),
         QString(),
         -1},
        {{{PasteboardType::png, shot}},
         {},
         ClipboardItemKind::image,
         QStringLiteral("Image"),
         QString(),
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        monitor();
        time.advance(1s);
        pasteboard.copy(c.items, c.files);
        const std::optional<ClipboardItem> item = monitor().pollOnce();
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->id);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->previewTitle, c.title);
        EXPECT_EQ(item->sourceBundleID, front.bundleID);
        EXPECT_EQ(item->sourceAppName, front.name);
        EXPECT_EQ(item->createdAt, time.now());
        EXPECT_EQ(item->lastCopiedAt, time.now());
        EXPECT_FALSE(item->isPinned);
        if (c.kind == ClipboardItemKind::image) {
            // The hash is over the bytes as copied; the stored file is their PNG form.
            const QByteArray copied = c.files.isEmpty() ? shot : imageBytes(40, 20, "JPEG");
            EXPECT_EQ(item->contentHash, ContentHasher::sha256(copied));
            ASSERT_TRUE(item->imageRelativePath);
            EXPECT_EQ(item->byteSize, QFileInfo(base + u'/' + *item->imageRelativePath).size());
            EXPECT_TRUE(QFileInfo::exists(base + u'/' + *item->thumbnailRelativePath));
        } else {
            EXPECT_EQ(item->contentHash, ContentHasher::sha256(c.hashed));
            EXPECT_EQ(item->byteSize, c.byteSize);
            // Text keeps every blank as copied.
            if (!c.items.empty() && c.items.front().type == PasteboardType::string) {
                EXPECT_EQ(item->textContent, QString::fromUtf8(c.items.front().bytes));
            }
        }
        EXPECT_EQ(captured.last(), *item);
    }
    EXPECT_EQ(repository.fetchAll().size(), std::size(cases));
}

// A long text goes to the repository as the bytes that were copied; the item differs in
// nothing stored from the one its decoded whole would give.
TEST_F(PasteboardMonitorTest, ALongTextIsStoredWholeFromItsBytes)
{
    monitor();
    const QString whole = QStringLiteral("  \n") +
                          QStringLiteral("Grüße aus der Ferne, sagt der Fuchs.\n").repeated(40000) +
                          QStringLiteral("last line");
    pasteboard.copyText(whole);
    const std::optional<ClipboardItem> stored = monitor().pollOnce();
    ASSERT_TRUE(stored && stored->textContent);
    EXPECT_EQ(stored->kind, ClipboardItemKind::text);
    EXPECT_TRUE(stored->textIsCut);
    EXPECT_FALSE(stored->wholeTextUtf8);
    EXPECT_TRUE(whole.startsWith(*stored->textContent));
    EXPECT_EQ(stored->previewTitle, ClipboardFormatting::truncatedPreview(
                                        whole, PasteboardMonitor::previewTitleMaxLength));
    EXPECT_EQ(stored->contentHash, ContentHasher::sha256(whole));
    EXPECT_EQ(stored->byteSize, whole.toUtf8().size());
    ASSERT_EQ(repository.fetchAll().size(), 1);
    EXPECT_TRUE(repository.fetchAll()[0].textContent == whole);

    pasteboard.copyText(whole); // the same text again refreshes its row
    monitor().pollOnce();
    EXPECT_EQ(repository.fetchAll().size(), 1);
}

TEST_F(PasteboardMonitorTest, ARepeatedCopyRefreshesTheRowAndWritesNoMediaAgain)
{
    monitor();
    pasteboard.copyText(QStringLiteral("hello"));
    const std::optional<ClipboardItem> first = monitor().pollOnce();
    time.advance(60s);
    front = {QStringLiteral("org.example.Other"), QStringLiteral("Other")};
    pasteboard.copyText(QStringLiteral("hello"));
    const std::optional<ClipboardItem> second = monitor().pollOnce();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->id, first->id);
    EXPECT_EQ(second->createdAt, first->createdAt);
    EXPECT_EQ(second->lastCopiedAt, time.now());
    EXPECT_EQ(second->sourceAppName, QStringLiteral("Other"));
    EXPECT_EQ(captured.size(), 2); // the refresh is told too

    // The same screenshot twice: one row and one pair of files; the second copy writes
    // nothing, not even into the Trash.
    const QByteArray shot = imageBytes(50, 50);
    pasteboard.copy({{PasteboardType::png, shot}});
    const std::optional<ClipboardItem> image = monitor().pollOnce();
    time.advance(1s);
    pasteboard.copy({{PasteboardType::png, shot}});
    const std::optional<ClipboardItem> again = monitor().pollOnce();
    ASSERT_TRUE(image && again);
    EXPECT_EQ(again->id, image->id);
    EXPECT_EQ(again->lastCopiedAt, time.now());
    EXPECT_EQ(captured.last(), *again);
    EXPECT_EQ(filesIn(QStringLiteral("Images")).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(base + u'/' + *image->imageRelativePath));
    EXPECT_TRUE(trash.trashed.isEmpty());

    // A video copied twice from one place: no second copy; after a change of size it is new
    // content.
    frames.frame = QImage(16, 16, QImage::Format_RGB32);
    const QByteArray mp4 = QByteArray("\0\0\0\x18"
                                      "ftypisom",
                                      12) +
                           QByteArray(12, '\0');
    const QString clip = sourceFile(QStringLiteral("clip.mp4"), mp4 + "frames");
    for (int i = 0; i < 2; ++i) {
        pasteboard.copy({}, {QUrl::fromLocalFile(clip)});
        ASSERT_TRUE(monitor().pollOnce());
    }
    EXPECT_EQ(filesIn(QStringLiteral("Videos")).size(), 2);
    EXPECT_TRUE(trash.trashed.isEmpty());
    sourceFile(QStringLiteral("clip.mp4"), mp4 + "more frames");
    pasteboard.copy({}, {QUrl::fromLocalFile(clip)});
    const std::optional<ClipboardItem> changed = monitor().pollOnce();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->byteSize, mp4.size() + 11);
    EXPECT_EQ(repository.fetchAll().size(), 4);
}

TEST_F(PasteboardMonitorTest, SkipsOwnWritesConcealedCopiesAndExcludedApplications)
{
    ClipboardPasteboardWriter writer(images, videos, audio, tracker);
    monitor();
    ClipboardItem ours{.kind = ClipboardItemKind::text, .textContent = QStringLiteral("ours")};
    ASSERT_TRUE(writer.write(ours, pasteboard));
    EXPECT_FALSE(monitor().pollOnce());
    pasteboard.copyText(QStringLiteral("theirs"));
    EXPECT_TRUE(monitor().pollOnce());

    pasteboard.copy({{PasteboardType::string, "hunter2"}, {PasteboardType::concealed, "secret"}});
    EXPECT_FALSE(monitor().pollOnce());

    exclude({QStringLiteral("org.example.Editor")});
    pasteboard.copyText(QStringLiteral("from an excluded app"));
    EXPECT_FALSE(monitor().pollOnce());
    EXPECT_FALSE(monitor().pollOnce());
    // The list is asked at every copy, so a change counts from the next one.
    exclude({});
    pasteboard.copyText(QStringLiteral("allowed again"));
    EXPECT_TRUE(monitor().pollOnce());

    // Several files: nothing, and the change is not looked at again.
    pasteboard.copy(
        {}, {QUrl::fromLocalFile(QStringLiteral("/a")), QUrl::fromLocalFile(QStringLiteral("/b"))});
    EXPECT_FALSE(monitor().pollOnce());
    EXPECT_FALSE(monitor().pollOnce());

    QStringList texts;
    for (const ClipboardItem &item : repository.fetchAll())
        texts.append(*item.textContent);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("allowed again"), QStringLiteral("theirs")}));
}

TEST_F(PasteboardMonitorTest, AFailedStoreEndsThePollAndTheNextCopyIsRecorded)
{
    monitor();
    repository.failInserts = true;
    pasteboard.copy({{PasteboardType::png, imageBytes(20, 20)}});
    EXPECT_FALSE(monitor().pollOnce());
    EXPECT_TRUE(captured.isEmpty());
    // No row names the files written for it: they are gone at once, not left to a sweep.
    EXPECT_EQ(filesIn(QStringLiteral("Images")), QStringList());
    repository.failInserts = false;
    EXPECT_FALSE(monitor().pollOnce()); // the failed change is not retried

    // A plain file where the folder belongs: the store now fails.
    QDir(base + QStringLiteral("/Audio")).removeRecursively();
    {
        QFile blocker(base + QStringLiteral("/Audio"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    pasteboard.copy({},
                    {QUrl::fromLocalFile(sourceFile(QStringLiteral("a.mp3"), "ID3 tagged sound"))});
    EXPECT_FALSE(monitor().pollOnce());

    pasteboard.copyText(QStringLiteral("next"));
    EXPECT_TRUE(monitor().pollOnce());
}

TEST_F(PasteboardMonitorTest, ACopyThatMetADamagedHistoryIsSavedOnceInTheFreshOne)
{
    monitor();
    // Only damage keeps the copy: after an I/O error there is nothing to wait for.
    repository.failInserts = true;
    pasteboard.copyText(QStringLiteral("lost to a failing disk"));
    EXPECT_FALSE(monitor().pollOnce());
    EXPECT_FALSE(monitor().hasCopyLostToDamage());

    repository.failureCode = 11; // SQLITE_CORRUPT
    pasteboard.copy({{PasteboardType::png, imageBytes(30, 30)}});
    EXPECT_FALSE(monitor().pollOnce());
    pasteboard.copy({{PasteboardType::png, imageBytes(20, 20)}});
    EXPECT_FALSE(monitor().pollOnce());
    EXPECT_TRUE(monitor().hasCopyLostToDamage());
    EXPECT_TRUE(captured.isEmpty());
    // Only the newest such copy waits, with its two files; the older one's are gone.
    EXPECT_EQ(filesIn(QStringLiteral("Images")).size(), 2);

    // The history was set aside and started afresh.
    repository.failInserts = false;
    monitor().storeCopyLostToDamage();
    ASSERT_EQ(captured.size(), 1);
    const ClipboardItemList rows = repository.fetchAll();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().kind, ClipboardItemKind::image);
    EXPECT_TRUE(QFileInfo::exists(base + u'/' + *rows.front().imageRelativePath));
    EXPECT_FALSE(monitor().hasCopyLostToDamage());
    // A second recovery finds nothing waiting.
    const int inserts = repository.insertCalls;
    monitor().storeCopyLostToDamage();
    EXPECT_EQ(repository.insertCalls, inserts);
    EXPECT_EQ(repository.fetchAll().size(), 1);

    // A waiting copy the fresh history cannot take either is given up with its files.
    repository.failInserts = true;
    pasteboard.copy({{PasteboardType::png, imageBytes(40, 40)}});
    EXPECT_FALSE(monitor().pollOnce());
    EXPECT_EQ(filesIn(QStringLiteral("Images")).size(), 4);
    monitor().storeCopyLostToDamage();
    EXPECT_FALSE(monitor().hasCopyLostToDamage());
    EXPECT_EQ(filesIn(QStringLiteral("Images")).size(), 2);
}

// With a capture thread the poll hands media on and returns; what follows waits its turn, and
// every item is saved on this thread in the order the copies were made. At the end nothing
// handed on is left behind.
TEST_F(PasteboardMonitorTest, ACaptureThreadStoresCopiesInTheOrderTheyWereMade)
{
    const std::unique_ptr<PasteboardMonitor> made =
        makeMonitor(pasteboard, std::make_unique<CaptureThread>());
    PasteboardMonitor &threaded = *made;
    const QStringList copies{QStringLiteral("first text"), QStringLiteral("second text")};
    pasteboard.copy({{PasteboardType::png, imageBytes(2000, 1500)}});
    EXPECT_FALSE(threaded.pollOnce());
    for (const QString &text : copies) {
        pasteboard.copyText(text);
        EXPECT_FALSE(threaded.pollOnce());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() == 3; }, 10000));
    EXPECT_EQ(captured[0].kind, ClipboardItemKind::image);
    EXPECT_EQ(captured[1].textContent, copies[0]);
    EXPECT_EQ(captured[2].textContent, copies[1]);
    EXPECT_EQ(repository.fetchAll().size(), 3);

    // When the program ends, a copy not yet polled is stored before the call returns, its
    // media built on the thread, without the event loop turning.
    pasteboard.copy({{PasteboardType::png, imageBytes(1600, 1200)}});
    threaded.finishCapturing(10s);
    ASSERT_EQ(captured.size(), 4);
    EXPECT_EQ(captured[3].kind, ClipboardItemKind::image);
    EXPECT_EQ(repository.fetchAll().size(), 4);
}

TEST_F(PasteboardMonitorTest, PollsOnItsTimerUntilHeld)
{
    monitor().start(0.4);
    pasteboard.copyText(QStringLiteral("one"));
    time.advance(399ms);
    EXPECT_TRUE(captured.isEmpty());
    time.advance(1ms);
    EXPECT_EQ(captured.size(), 1);

    monitor().start(0.4); // a restart replaces the timer rather than adding one
    EXPECT_EQ(time.pendingCount(), 1);
    monitor().holdPolling();
    pasteboard.copyText(QStringLiteral("two"));
    time.advance(2s);
    EXPECT_EQ(captured.size(), 1);
}

// A pasteboard that tells of every copy wakes the monitor at once, and nothing else does:
// no timer runs while nothing is copied. A copy made while the poll was held is recorded
// when it starts again.
TEST_F(PasteboardMonitorTest, PollsAtEachToldChangeAndSchedulesNothingMeanwhile)
{
    pasteboard.announcing = true;
    monitor().start(0.4);
    time.advance(0ms);
    EXPECT_EQ(time.pendingCount(), 0);
    pasteboard.copyText(QStringLiteral("one"));
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured[0].textContent, QStringLiteral("one"));
    time.advance(1h);
    EXPECT_EQ(captured.size(), 1);
    EXPECT_EQ(time.pendingCount(), 0);

    monitor().holdPolling();
    pasteboard.copyText(QStringLiteral("two"));
    EXPECT_EQ(captured.size(), 1);
    monitor().start(0.4);
    time.advance(0ms);
    ASSERT_EQ(captured.size(), 2);
    EXPECT_EQ(captured[1].textContent, QStringLiteral("two"));
    EXPECT_EQ(time.pendingCount(), 0);

    destroyMonitor();
    EXPECT_FALSE(pasteboard.hasChangeHandler()) << "a monitor that is gone is never called";
}

// Holding the poll (for the retention sweep) records the copies made meanwhile once it
// resumes: each once, in the order they were made, and judged as any copy is. The history's
// own writes among them are all recognised, not only the last.
TEST_F(PasteboardMonitorTest, AHeldPollRecordsTheCopiesMadeMeanwhileOnceInOrder)
{
    KeptChanges display;
    display.addText(QStringLiteral("there before"));
    const std::unique_ptr<PasteboardMonitor> held = makeMonitor(display);
    held->resumePolling();
    EXPECT_FALSE(held->isRunning()) << "never started: nothing to resume";
    held->start(0.4);
    held->holdPolling();

    display.addText(QStringLiteral("one"));
    tracker->markOwnWrite(display.addText(QStringLiteral("pasted back")));
    display.add({{PasteboardType::string, "hunter2"}, {PasteboardType::concealed, "secret"}});
    tracker->markOwnWrite(display.addText(QStringLiteral("pasted back again")));
    display.addText(QStringLiteral("two"));
    time.advance(10s);
    EXPECT_TRUE(captured.isEmpty());

    held->resumePolling();
    QStringList recorded;
    for (const ClipboardItem &item : captured)
        recorded.append(*item.textContent);
    EXPECT_EQ(recorded, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    held->resumePolling(); // polling already: nothing more
    time.advance(1s);
    EXPECT_EQ(captured.size(), 2);
    EXPECT_EQ(repository.fetchAll().size(), 2);
}

} // namespace
} // namespace tolvi
