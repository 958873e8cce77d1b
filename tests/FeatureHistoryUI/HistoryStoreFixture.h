/*
 * Test scaffolding that puts a real clipboard history database, in a temporary folder, behind a
 * switchable wrapper and hands it to the list view model. The model also gets a fake clock,
 * pasteboard, window system, input and Trash. Tests seed rows through `store` directly, so seeding
 * is neither logged as a search nor hit by the failure switches; they then call makeModel and
 * drive timers and background reads with settle or deliver. ProbedRepository forwards every call
 * to the real store, logs search queries and, when a switch is set, throws a database error or
 * fails a subscription on a later event turn. Members are declared in dependency order, so each is
 * built from those above it.
 */
#pragma once

#include "FeatureHistoryUI/ClipboardListViewModel.h"
#include "clipboard/ClipboardPasteboardWriter.h"
#include "clipboard/PasteBackCoordinator.h"
#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/SyntheticInput.h"
#include "support/FakePasteboard.h"
#include "support/FakeTime.h"
#include "support/MediaFixtures.h"
#include "support/RecordingTrash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tolvi::test {

// The real history store with switches: it records the searches it is asked for and can
// fail a call as a broken database would.
class ProbedRepository final : public ClipboardRepository
{
public:
    explicit ProbedRepository(ClipboardRepository &store) : m_store(store) {}

    // Every query passed to search, searchSummaries or searchSummariesInParts, in call order; the
    // observe and fetch calls are not logged.
    QStringList searches;
    // Checked at each subscription, not when the publisher is created.
    bool failObservations = false;
    // While set, the whole lists of searches read in parts wait in `heldWholeResults` (the
    // first parts are delivered): a test sees the panel between the two, or lets a whole
    // list arrive late, after a newer search.
    bool holdWholeResults = false;
    std::vector<std::function<void()>> heldWholeResults;
    void releaseWholeResults()
    {
        // The list is swapped out before any delivery runs, so a delivery that leads to another
        // held result leaves it for the next release instead of changing the vector being walked.
        const auto held = std::exchange(heldWholeResults, {});
        for (const auto &deliver : held)
            deliver();
    }
    // Covers deleteItem and deleteAll.
    bool failDeletes = false;
    // Covers every synchronous fetch, including searchFirstSummaries, and makes fetchItemLater
    // fall back to the base class.
    bool failFetches = false;
    bool failPins = false;

    ClipboardItemListPublisher observeAll() override { return probe(m_store.observeAll()); }
    ClipboardItemListPublisher search(const QString &query) override
    {
        searches << query;
        return probe(m_store.search(query));
    }
    ClipboardItemListPublisher observeAllSummaries() override
    {
        return probe(m_store.observeAllSummaries());
    }
    ClipboardItemListPublisher searchSummaries(const QString &query) override
    {
        searches << query;
        return probe(m_store.searchSummaries(query));
    }
    SearchResultPublisher searchSummariesInParts(const QString &query, int firstCount) override
    {
        searches << query;
        const SearchResultPublisher parts = m_store.searchSummariesInParts(query, firstCount);
        // The real part publisher is wrapped twice: the inner wrapper may hold back whole results,
        // and probe outside it can fail the subscription before the inner one is reached.
        return probe(SearchResultPublisher(
            [this, parts](QObject *context, auto onValue, auto onError, FirstValue first) {
                // Only parts flagged isWhole are held, and only if holdWholeResults is set when
                // they arrive; first parts, and every part arriving with the switch off, go
                // straight to onValue.
                auto hold = [this, onValue](const SearchResultPart &part) {
                    if (part.isWhole && holdWholeResults)
                        heldWholeResults.push_back([onValue, part] { onValue(part); });
                    else
                        onValue(part);
                };
                return parts.subscribe(context, hold, onError, first);
            }));
    }
    ClipboardItemList searchFirstSummaries(const QString &query, int count,
                                           std::optional<ClipboardItemKind> kind) override
    {
        if (failFetches)
            throw failure();
        return m_store.searchFirstSummaries(query, count, kind);
    }
    ClipboardItemList fetchFirstSummaries(int count) override
    {
        if (failFetches)
            throw failure();
        return m_store.fetchFirstSummaries(count);
    }
    std::optional<ClipboardItem> fetchItem(qint64 id, int textLength = 0) override
    {
        if (failFetches)
            throw failure();
        return m_store.fetchItem(id, textLength);
    }
    DatabaseObservation fetchItemLater(qint64 id, QObject *context, OnFetchedItem onItem) override
    {
        // A failing store answers none, on a later turn.
        if (failFetches)
            return ClipboardRepository::fetchItemLater(id, context, std::move(onItem));
        return m_store.fetchItemLater(id, context, std::move(onItem));
    }
    // No switch applies here or to runRetentionSweep; both always forward.
    ClipboardItem insertOrBumpDuplicate(const ClipboardItem &item) override
    {
        return m_store.insertOrBumpDuplicate(item);
    }
    void setPinned(qint64 id, bool pinned) override
    {
        if (failPins)
            throw failure();
        m_store.setPinned(id, pinned);
    }
    void deleteItem(qint64 id) override
    {
        if (failDeletes)
            throw failure();
        m_store.deleteItem(id);
    }
    void deleteAll(bool keepingPinned) override
    {
        if (failDeletes)
            throw failure();
        m_store.deleteAll(keepingPinned);
    }
    void runRetentionSweep(qint64 maxCount, std::optional<double> maxAge) override
    {
        m_store.runRetentionSweep(maxCount, maxAge);
    }
    ClipboardItemList fetchAll() override
    {
        if (failFetches)
            throw failure();
        return m_store.fetchAll();
    }
    ClipboardItemList fetchFirst(int count) override
    {
        if (failFetches)
            throw failure();
        return m_store.fetchFirst(count);
    }

private:
    // Every injected failure is this same error value.
    static DatabaseError failure() { return DatabaseError(10, "disk I/O error"); }
    template <typename Publisher> Publisher probe(Publisher publisher)
    {
        return Publisher(
            [this, publisher](QObject *context, auto onValue, auto onError, FirstValue first) {
                // Instead of subscribing, the error is posted to `context` for a later turn of its
                // event loop and an empty observation is returned, so the subscriber never sees
                // the error inside its own subscribe call.
                if (failObservations) {
                    QMetaObject::invokeMethod(
                        context, [onError] { onError(failure()); }, Qt::QueuedConnection);
                    return DatabaseObservation();
                }
                return publisher.subscribe(context, onValue, onError, first);
            });
    }

    ClipboardRepository &m_store;
};

// A window system whose frontmost app is whatever a test puts in `front`, and whose activation
// always succeeds.
class RecordingWindows final : public WindowSystem
{
public:
    std::optional<RunningApp> front;
    std::optional<RunningApp> frontmostApp() const override { return front; }
    bool activate(const RunningApp &) override { return true; }
};

// Synthetic input that is always available, accepts every paste chord and counts them in `chords`.
class CountingInput final : public SyntheticInput
{
public:
    int chords = 0;
    bool isAvailable() const override { return true; }
    bool postPasteChord(PasteChord) override
    {
        ++chords;
        return true;
    }
};

// A view model over a real history database in a temporary data folder, with a fake clock
// for the debounce and recording fakes for the clipboard, the input and the Trash.
class HistoryStoreFixture : public ::testing::Test
{
protected:
    // Runs after all members are built, so `base` already names the data folder inside the
    // temporary directory.
    HistoryStoreFixture() { QDir().mkpath(base); }

    // Builds the model over the probed repository, not the raw store, with fresh media storages
    // sharing the data folder, codec and Trash. Calling it again replaces the previous model.
    void makeModel()
    {
        model = std::make_unique<ClipboardListViewModel>(repository, coordinator, pasteboard,
                                                         imageStorage(), videoStorage(),
                                                         AudioStorage(base, trash), time);
    }

    ImageStorage imageStorage() { return ImageStorage(base, codec, trash); }
    VideoStorage videoStorage() { return VideoStorage(base, frames, codec, trash); }

    // Lets every pending timer, background read and queued delivery run, as the event loop
    // would once the user stops typing.
    void settle()
    {
        // Four rounds of 200 ms move the fake clock 800 ms in all. Each round fires due timers,
        // waits for the database's background observations, then delivers queued events. Repeating
        // lets a delivery that starts another timer or read finish too.
        for (int round = 0; round < 4; ++round) {
            time.advance(std::chrono::milliseconds(200));
            database.dbWriter()->waitForObservations();
            QCoreApplication::sendPostedEvents();
        }
    }
    // Reads and deliveries only, without moving the clock.
    void deliver()
    {
        database.dbWriter()->waitForObservations();
        QCoreApplication::sendPostedEvents();
        // Advancing by zero fires only timers already due, after the reads and deliveries above.
        time.advance(std::chrono::milliseconds(0));
    }

    // Stores a text item copied `secondsAgo` before the fake now; returns it as stored.
    ClipboardItem storeText(const QString &text, int secondsAgo = 0,
                            ClipboardItemKind kind = ClipboardItemKind::text)
    {
        // Each call bumps the counter, so items come out one second apart in call order. With
        // secondsAgo 0, the first is 999 seconds before now and the second 998.
        const QDateTime at = time.now().addSecs(-secondsAgo - 1000 + (++m_counter));
        // Goes to the real store, bypassing the probe. The hash mixes in the counter, so storing
        // the same text twice gives two different hashes.
        return store.insertOrBumpDuplicate(ClipboardItem{
            .kind = kind,
            .textContent = text,
            .previewTitle = text,
            .contentHash = QString::number(qHash(text) + m_counter, 16),
            .byteSize = text.size(),
            .createdAt = at,
            .lastCopiedAt = at,
        });
    }

    // An item with a media file (and, for images and videos, a thumbnail) in the data folder.
    ClipboardItem storeMedia(ClipboardItemKind kind, const QString &name)
    {
        ClipboardItem item{.kind = kind, .previewTitle = name};
        // Writes a five-byte file under the data folder, creating its directory first, and returns
        // the relative path unchanged; the file closes when `out` leaves scope.
        auto file = [&](const QString &relative) {
            QDir().mkpath(QFileInfo(base + '/' + relative).path());
            QFile out(base + '/' + relative);
            out.open(QIODevice::WriteOnly);
            out.write("media");
            return relative;
        };
        if (kind == ClipboardItemKind::image) {
            item.imageRelativePath = file("Images/" + name + ".png");
            item.thumbnailRelativePath = file("Images/" + name + "_thumb.png");
        } else if (kind == ClipboardItemKind::video) {
            item.videoRelativePath = file("Videos/" + name + ".mp4");
            item.thumbnailRelativePath = file("Videos/" + name + "_thumb.jpg");
        } else if (kind == ClipboardItemKind::audio) {
            item.audioRelativePath = file("Audio/" + name + ".wav");
        }
        // Media items are stamped counter seconds after now, while storeText items fall before it.
        // So for non-negative secondsAgo and under a thousand calls, media items are always the
        // newer.
        const QDateTime at = time.now().addSecs(++m_counter);
        // The hash is the name alone, so two media items with the same name share a hash.
        item.contentHash = name;
        item.createdAt = at;
        item.lastCopiedAt = at;
        return store.insertOrBumpDuplicate(item);
    }

    bool mediaExists(const QString &relative) const { return QFile::exists(base + '/' + relative); }

    // Preview titles in the model's current item order.
    QStringList titles() const
    {
        QStringList result;
        for (const ClipboardItem &item : model->items())
            result << item.previewTitle;
        return result;
    }

    QTemporaryDir dir;
    // Declared after `dir`, so the temporary path exists when this is computed.
    QString base = dir.path() + QStringLiteral("/data");
    FakeTime time;
    AppDatabase database{dir.path() + QStringLiteral("/tolvi.sqlite")};
    RowkitClipboardRepository store{database, time};
    // The model reaches the store through this wrapper; the seeding helpers use `store` itself.
    ProbedRepository repository{store};
    RecordingTrash trash{dir.path() + QStringLiteral("/trash")};
    QtOnlyImageCodec codec;
    FixedFrameExtractor frames;
    FakePasteboard pasteboard;
    RecordingWindows windows;
    CountingInput input;
    // The paste-back path writes through its own media storages over the same data folder. Its
    // permission check always grants, and its request callback does nothing.
    PasteBackCoordinator coordinator{
        ClipboardPasteboardWriter(ImageStorage(base, codec, trash),
                                  VideoStorage(base, frames, codec, trash),
                                  AudioStorage(base, trash), std::make_shared<OwnWriteTracker>()),
        pasteboard,
        windows,
        input,
        PasteBackCoordinator::Permission{[] { return true; }, [](const QString &) {}},
        time};
    // Declared last, so it is destroyed before the repository, coordinator and fakes it was made
    // with.
    std::unique_ptr<ClipboardListViewModel> model;

private:
    // Orders and distinguishes the items made by storeText and storeMedia.
    int m_counter = 0;
};

} // namespace tolvi::test
