#include "database/RowkitClipboardRepository.h"
#include "database/ClipboardItemRecord.h"
#include "rowkit/RowMapping.h"
#include "support/FakeTime.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

class RepositoryTest : public ::testing::Test
{
protected:
    RepositoryTest()
        : database(folder.filePath(QStringLiteral("tolvi.sqlite"))), repository(database, time)
    {
    }

    // A captured text item, copied `secondsAgo` before the fake now.
    ClipboardItem textItem(const QString &text, double secondsAgo = 0,
                           const QString &hash = QString())
    {
        const QDateTime at = time.now().addMSecs(-qint64(secondsAgo * 1000));
        return ClipboardItem{.kind = ClipboardItemKind::text,
                             .textContent = text,
                             .previewTitle = text.left(120),
                             .sourceBundleID = QStringLiteral("org.example.Editor"),
                             .sourceAppName = QStringLiteral("Editor"),
                             .contentHash = hash.isEmpty() ? text : hash,
                             .byteSize = text.toUtf8().size(),
                             .createdAt = at,
                             .lastCopiedAt = at};
    }

    qint64 store(const QString &text, double secondsAgo = 0)
    {
        return *repository.insertOrBumpDuplicate(textItem(text, secondsAgo)).id;
    }

    QStringList titles(const ClipboardItemList &items)
    {
        QStringList result;
        for (const ClipboardItem &item : items)
            result << item.previewTitle;
        return result;
    }
    QStringList history() { return titles(repository.fetchAll()); }

    QStringList searchOnce(const QString &query)
    {
        QStringList found;
        auto subscription = repository.search(query).subscribe(
            nullptr, [&](const ClipboardItemList &items) { found = titles(items); },
            [&](const DatabaseError &error) { ADD_FAILURE() << error.what(); });
        return found;
    }

    int rawCount(const char *sql)
    {
        return database.dbWriter()->read([&](Connection &db) { return db.textValue(sql).toInt(); });
    }

    // The list a publisher hands a new subscriber at once.
    static ClipboardItemList once(ClipboardItemListPublisher publisher)
    {
        ClipboardItemList result;
        auto subscription = publisher.subscribe(
            nullptr, [&](const ClipboardItemList &items) { result = items; },
            [](const DatabaseError &error) { ADD_FAILURE() << error.what(); });
        return result;
    }

    // The values of the re-fetches started so far, delivered.
    void deliverQueued()
    {
        database.dbWriter()->waitForObservations();
        QCoreApplication::sendPostedEvents();
    }

    QTemporaryDir folder;
    test::FakeTime time;
    AppDatabase database;
    RowkitClipboardRepository repository;
};

TEST_F(RepositoryTest, aStoredItemReadsBackEqualWithDatesAsUtcText)
{
    ClipboardItem item = textItem(QStringLiteral("hello"));
    item.kind = ClipboardItemKind::link;
    item.url = QStringLiteral("https://example.com");
    item.thumbnailRelativePath = QStringLiteral("Images/X_thumb.png");
    item.sourceAppName.reset();
    item.createdAt =
        QDateTime::fromString(QStringLiteral("2024-03-01T12:34:56.789+01:00"), Qt::ISODateWithMs);
    const ClipboardItem stored = repository.insertOrBumpDuplicate(item);
    ASSERT_TRUE(stored.id.has_value());
    item.id = stored.id;
    EXPECT_EQ(stored, item);
    ASSERT_EQ(repository.fetchAll().size(), 1);
    EXPECT_EQ(repository.fetchAll()[0], item);
    EXPECT_EQ(database.dbWriter()->read([](Connection &db) {
        return db.textValue("SELECT createdAt FROM clipboard_item");
    }),
              QStringLiteral("2024-03-01 11:34:56.789"));
}

TEST_F(RepositoryTest, capturingStoredContentRefreshesTheNewestItemWithThatHash)
{
    const ClipboardItem first =
        repository.insertOrBumpDuplicate(textItem(QStringLiteral("same"), 60));
    store(QStringLiteral("other"), 30);

    // Same hash, other kind, title, media and source: only the time and source change.
    ClipboardItem again = textItem(QStringLiteral("ignored title"), 0, QStringLiteral("same"));
    again.kind = ClipboardItemKind::image;
    again.imageRelativePath = QStringLiteral("Images/NEW.png");
    again.sourceBundleID = QStringLiteral("org.example.Browser");
    again.sourceAppName.reset();
    const ClipboardItem bumped = repository.insertOrBumpDuplicate(again);

    ClipboardItem expected = first;
    expected.lastCopiedAt = again.lastCopiedAt;
    expected.sourceBundleID = QStringLiteral("org.example.Browser");
    expected.sourceAppName.reset(); // an absent source clears the stored one
    EXPECT_EQ(bumped, expected);
    const ClipboardItemList all = repository.fetchAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0], expected); // first among the unpinned now
    EXPECT_EQ(all[1].previewTitle, QStringLiteral("other"));
    EXPECT_EQ(searchOnce(QStringLiteral("same")), QStringList{"same"}); // index kept in step
}

TEST_F(RepositoryTest, aPinnedDuplicateKeepsItsPlaceInThePinnedBlock)
{
    const qint64 a = store(QStringLiteral("a"), 50);
    const qint64 b = store(QStringLiteral("b"), 40);
    store(QStringLiteral("c"), 30);
    repository.setPinned(a, true);
    time.advanceSeconds(1);
    repository.setPinned(b, true);
    EXPECT_EQ(history(), (QStringList{"a", "b", "c"}));

    time.advanceSeconds(1);
    const ClipboardItem bumped = repository.insertOrBumpDuplicate(textItem(QStringLiteral("a")));
    EXPECT_TRUE(bumped.isPinned);
    EXPECT_EQ(history(), (QStringList{"a", "b", "c"}));

    // Pinning again stamps a new pin time: a moves to the end of the pinned block.
    repository.setPinned(a, true);
    EXPECT_EQ(history(), (QStringList{"b", "a", "c"}));
    // Unpinned, b goes back among the others by its last copy time (40 s ago, before c).
    repository.setPinned(b, false);
    EXPECT_EQ(history(), (QStringList{"a", "c", "b"}));
    const ClipboardItemList all = repository.fetchAll();
    EXPECT_FALSE(all[2].pinnedAt.has_value());
    EXPECT_EQ(all[0].pinnedAt, time.now());

    // The first items of that same order, as a quick-paste slot reads them.
    EXPECT_EQ(titles(repository.fetchFirst(2)), (QStringList{"a", "c"}));
    EXPECT_EQ(titles(repository.fetchFirst(9)), (QStringList{"a", "c", "b"}));
    EXPECT_TRUE(repository.fetchFirst(0).isEmpty());
}

TEST_F(RepositoryTest, searchMatchesEveryWholeTokenAcrossTheIndexedTexts)
{
    store(QStringLiteral("hello there"));
    ClipboardItem link = textItem(QStringLiteral("foo fighters"));
    link.kind = ClipboardItemKind::link;
    link.url = QStringLiteral("https://bar.example.org/path");
    repository.insertOrBumpDuplicate(link);
    store(QStringLiteral("write an e-mail"));
    store(QStringLiteral("Café crème"));
    store(QStringLiteral("NEAR the AND gate"));

    struct Case
    {
        const char *query;
        QStringList hits;
    };
    const Case cases[] = {
        {"Hello", {"hello there"}},
        {"hel", {}},                     // no prefix matching
        {"foo bar", {"foo fighters"}},   // one token in the text, one in the link
        {"foo hello", {}},               // every token must match
        {"e-mail", {"write an e-mail"}}, // split at the hyphen: e, mail
        {"CAFE", {"Café crème"}},        // the index folds case and accents
        {"crème", {"Café crème"}},
        {"  ", {}},
        {"?!", {}},
        {"\"unbalanced", {}},
        {"NEAR(gate)", {"NEAR the AND gate"}}, // syntax becomes words: near, gate
        {"NEAR(gate, 2)", {}},                 // ... and 2, which no item holds
        {"and OR", {}},
        {"gate AND", {"NEAR the AND gate"}},
        {"*", {}},
        {"org:path", {"foo fighters"}},
        {"-hello", {"hello there"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(searchOnce(QString::fromUtf8(c.query)), c.hits) << "query: " << c.query;
}

TEST_F(RepositoryTest, observationsPublishTheCurrentListThenTheListAfterEachChange)
{
    std::vector<QStringList> all;
    std::vector<QStringList> searched;
    std::vector<QStringList> blank;
    auto allSubscription = repository.observeAll().subscribe(
        qApp, [&](const ClipboardItemList &items) { all.push_back(titles(items)); });
    auto searchSubscription = repository.search(QStringLiteral("apple"))
                                  .subscribe(qApp, [&](const ClipboardItemList &items) {
                                      searched.push_back(titles(items));
                                  });
    auto blankSubscription = repository.search(QStringLiteral(" ?! "))
                                 .subscribe(qApp, [&](const ClipboardItemList &items) {
                                     blank.push_back(titles(items));
                                 });
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(blank, std::vector<QStringList>{{}});

    const qint64 apple = store(QStringLiteral("apple pie"), 10);
    deliverQueued();
    EXPECT_EQ(all.back(), QStringList{"apple pie"});
    EXPECT_EQ(searched.back(), QStringList{"apple pie"});
    store(QStringLiteral("banana"), 5);
    deliverQueued();
    EXPECT_EQ(all.back(), (QStringList{"banana", "apple pie"}));
    repository.setPinned(apple, true);
    deliverQueued();
    EXPECT_EQ(all.back(), (QStringList{"apple pie", "banana"}));
    const size_t delivered = all.size();
    repository.setPinned(4242, true); // matches no row: no change, no delivery
    deliverQueued();
    EXPECT_EQ(all.size(), delivered);
    repository.deleteAll(false);
    deliverQueued();
    EXPECT_EQ(all.back(), QStringList{});
    EXPECT_EQ(searched.back(), QStringList{});
    EXPECT_EQ(blank.size(), 1u); // nothing was read, so nothing re-publishes
}

// A list read again takes over the entries of the rows that did not change from the list
// before it; after every kind of change it must still equal a list read afresh.
TEST_F(RepositoryTest, aListReadAgainAfterEachChangeEqualsOneReadAfresh)
{
    std::vector<qint64> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(store(QStringLiteral("item %1 ").arg(i).repeated(i % 3 ? 1 : 30), 100 - i));
    ClipboardItemList delivered;
    auto subscription = repository.observeAllSummaries().subscribe(
        qApp, [&](const ClipboardItemList &items) { delivered = items; });

    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"a new item", [&] { store(QStringLiteral("fresh"), 1); }},
        {"a copy again from another application",
         [&] {
             ClipboardItem again = textItem(QStringLiteral("item 7 "), 0);
             again.sourceAppName = QStringLiteral("Terminal");
             again.sourceBundleID.reset();
             repository.insertOrBumpDuplicate(again);
         }},
        {"a pin", [&] { repository.setPinned(ids[12], true); }},
        {"a second pin", [&] { repository.setPinned(ids[3], true); }},
        {"a pin again, later",
         [&] {
             time.advanceSeconds(5);
             repository.setPinned(ids[12], true);
         }},
        {"an unpin", [&] { repository.setPinned(ids[3], false); }},
        {"a removal", [&] { repository.deleteItem(ids[9]); }},
        {"the same content under a new id",
         [&] {
             repository.deleteItem(ids[15]);
             store(QStringLiteral("item 15 "), 50);
         }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        deliverQueued();
        EXPECT_EQ(delivered, once(repository.observeAllSummaries()));
    }
}

TEST_F(RepositoryTest, aBlankSearchAskedForLaterStillGivesOneEmptyList)
{
    std::vector<QStringList> blank;
    auto subscription =
        repository.search(QStringLiteral(" ?! "))
            .subscribe(
                qApp, [&](const ClipboardItemList &items) { blank.push_back(titles(items)); }, {},
                FirstValue::later);
    EXPECT_TRUE(blank.empty());
    deliverQueued();
    EXPECT_EQ(blank, std::vector<QStringList>{{}});
}

TEST_F(RepositoryTest, anUndecodableRowFailsTheFetchAndEndsTheObservation)
{
    store(QStringLiteral("fine"));
    std::vector<int> errors;
    auto subscription = repository.observeAll().subscribe(
        qApp, [](const ClipboardItemList &) {},
        [&](const DatabaseError &error) { errors.push_back(error.resultCode()); });
    database.dbWriter()->write(
        [](Connection &db) { db.execute("UPDATE clipboard_item SET kind = 'Text'"); });
    deliverQueued();
    EXPECT_EQ(errors, std::vector<int>{SQLITE_MISMATCH});
    EXPECT_FALSE(subscription.isActive());
    try {
        repository.fetchAll();
        ADD_FAILURE() << "the unknown kind was decoded";
    } catch (const DatabaseError &error) {
        EXPECT_NE(error.message().find("\"Text\""), std::string::npos) << error.what();
        EXPECT_NE(error.message().find("kind"), std::string::npos) << error.what();
    }
}

TEST_F(RepositoryTest, retentionPrunesUnpinnedItemsByAgeThenCount)
{
    const auto fill = [&] {
        repository.deleteAll(false);
        for (int i = 0; i < 250; ++i) // i = 0 is the newest; 210 and up are 31 days old
            store(QStringLiteral("item %1").arg(i), i < 210 ? i * 60 : 31 * 86400 + i);
        for (int i = 0; i < 5; ++i) {
            const qint64 id = store(QStringLiteral("pinned %1").arg(i), 40 * 86400);
            repository.setPinned(id, true);
        }
    };
    const auto unpinned = [&] {
        return rawCount("SELECT count(*) FROM clipboard_item WHERE isPinned = 0");
    };
    const auto pinned = [&] {
        return rawCount("SELECT count(*) FROM clipboard_item WHERE isPinned = 1");
    };
    const auto oldest = [&] {
        return database.dbWriter()->read([](Connection &db) {
            return db.textValue("SELECT textContent FROM clipboard_item WHERE isPinned = 0 "
                                "ORDER BY lastCopiedAt LIMIT 1");
        });
    };

    fill();
    repository.runRetentionSweep(200, std::nullopt);
    EXPECT_EQ(unpinned(), 200);
    EXPECT_EQ(oldest(), QStringLiteral("item 199"));
    EXPECT_EQ(pinned(), 5);

    fill();
    repository.runRetentionSweep(1000, 30 * 86400.0); // age alone, count far away
    EXPECT_EQ(unpinned(), 210);
    EXPECT_EQ(oldest(), QStringLiteral("item 209"));
    EXPECT_EQ(pinned(), 5);

    repository.runRetentionSweep(-1, std::nullopt); // negative count keeps all
    EXPECT_EQ(unpinned(), 210);
    repository.runRetentionSweep(0, std::nullopt);
    EXPECT_EQ(unpinned(), 0);
    EXPECT_EQ(pinned(), 5);
    repository.runRetentionSweep(0, std::numeric_limits<double>::quiet_NaN()); // no crash
    repository.runRetentionSweep(0, 1e300);
    EXPECT_EQ(pinned(), 5);
}

// A sweep that removes most of a large history re-indexes the rows that stay instead of
// un-indexing each removed one; either way the index and the schema must end up as if every
// row had gone through the delete trigger.
TEST_F(RepositoryTest, aSweepOfMostOfTheHistoryLeavesTheIndexAndTriggersAsBefore)
{
    const auto schema = [&] {
        return database.dbWriter()->read([](Connection &db) {
            QStringList objects;
            Statement statement(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
            StatementRun run(statement);
            while (statement.step()) {
                objects << statement.row().text(0) + ' ' + statement.row().text(1) + ' ' +
                               statement.row().text(2);
            }
            return objects;
        });
    };
    const auto indexIsSound = [&] {
        database.dbWriter()->write([](Connection &db) {
            db.execute("INSERT INTO clipboard_item_fts(clipboard_item_fts) "
                       "VALUES ('integrity-check')");
        });
    };
    const QStringList schemaBefore = schema();

    for (int i = 0; i < 1500; ++i) // item 0 is the newest
        store(QStringLiteral("word%1 common").arg(i), i);
    const qint64 pinnedId = store(QStringLiteral("pinned common"), 5000);
    repository.setPinned(pinnedId, true);

    struct Sweep
    {
        qint64 maxCount;
        int survivingUnpinned;
    };
    for (const Sweep sweep : {Sweep{1400, 1400}, Sweep{100, 100}}) { // row by row, then bulk
        SCOPED_TRACE(sweep.maxCount);
        repository.runRetentionSweep(sweep.maxCount, std::nullopt);
        EXPECT_NO_THROW(indexIsSound());
        EXPECT_EQ(searchOnce(QStringLiteral("common")).size(), sweep.survivingUnpinned + 1);
        EXPECT_EQ(searchOnce(QStringLiteral("word%1").arg(sweep.survivingUnpinned - 1)).size(), 1);
        EXPECT_TRUE(searchOnce(QStringLiteral("word%1").arg(sweep.survivingUnpinned)).isEmpty());
        EXPECT_EQ(schema(), schemaBefore);
    }

    // The delete trigger is back in force.
    repository.deleteItem(pinnedId);
    EXPECT_TRUE(searchOnce(QStringLiteral("pinned")).isEmpty());
    EXPECT_NO_THROW(indexIsSound());
    // The sweep's larger page cache ended with it.
    database.dbWriter()->writeWithoutTransaction(
        [](Connection &db) { EXPECT_EQ(db.integerValue("PRAGMA cache_size"), -2000); });
}

// Lists for display hold the start of each long text; the item itself reads back whole.
TEST_F(RepositoryTest, summariesCutLongTextsAndFetchItemReadsThemWhole)
{
    const int limit = ClipboardRepository::summaryTextLength;
    const QString exact = QString(limit, QLatin1Char('e')) + QStringLiteral("");
    const QString longer = QStringLiteral("ümlaut words ").repeated(100);
    // Characters are counted as code points: a pair of UTF-16 units is one character.
    const QString emoji = QStringLiteral("\U0001F600");
    const QString exactWithPair = QString(limit - 1, QLatin1Char('p')) + emoji;
    const QString longerWithPair = exactWithPair + QStringLiteral("!");
    const qint64 exactId = store(exact, 30);
    const qint64 longId = store(longer, 20);
    store(exactWithPair, 25);
    const qint64 longPairId = store(longerWithPair, 15);
    // Larger than a page: its start is read from the stored bytes, not from a loaded copy.
    const QString hugeStart = QString(limit - 1, QChar(0xE4)) + emoji;
    const qint64 hugeId = store(hugeStart + QStringLiteral(" more words").repeated(3000), 12);
    // A NUL ends a text for SQLite's text functions; a summary goes on past it.
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral(" words after");
    store(withNul, 11);
    const QString longWithNul =
        QStringLiteral("nul") + QChar(0) + QStringLiteral(" words").repeated(40);
    const qint64 longNulId = store(longWithNul, 11);
    ClipboardItem image = textItem(QStringLiteral("picture"), 10);
    image.kind = ClipboardItemKind::image;
    image.textContent.reset();
    image.imageRelativePath = QStringLiteral("Images/a.png");
    const qint64 imageId = *repository.insertOrBumpDuplicate(image).id;

    const ClipboardItemList whole = repository.fetchAll();
    for (const ClipboardItemList &summaries :
         {once(repository.observeAllSummaries()), once(repository.searchSummaries("words"))}) {
        ASSERT_FALSE(summaries.isEmpty());
        for (const ClipboardItem &summary : summaries) {
            const auto stored =
                std::find_if(whole.begin(), whole.end(),
                             [&](const ClipboardItem &item) { return item.id == summary.id; });
            ASSERT_NE(stored, whole.end());
            ClipboardItem expected = *stored;
            if (summary.id == longId) {
                expected.textContent = longer.left(limit);
                expected.textIsCut = true;
            }
            if (summary.id == longPairId) {
                expected.textContent = exactWithPair;
                expected.textIsCut = true;
            }
            if (summary.id == hugeId) {
                expected.textContent = hugeStart;
                expected.textIsCut = true;
            }
            if (summary.id == longNulId) {
                expected.textContent = longWithNul.left(limit);
                expected.textIsCut = true;
            }
            EXPECT_EQ(summary, expected) << summary.previewTitle.toStdString();
        }
    }
    EXPECT_EQ(once(repository.observeAllSummaries()).size(), 8);
    EXPECT_EQ(repository.fetchFirstSummaries(2), once(repository.observeAllSummaries()).mid(0, 2));

    EXPECT_EQ(repository.fetchItem(longId)->textContent, longer);
    EXPECT_FALSE(repository.fetchItem(longId)->textIsCut);
    EXPECT_EQ(repository.fetchItem(longId, 10)->textContent, longer.left(10));
    EXPECT_TRUE(repository.fetchItem(longId, 10)->textIsCut);
    EXPECT_FALSE(repository.fetchItem(exactId, limit)->textIsCut);
    EXPECT_EQ(repository.fetchItem(imageId)->imageRelativePath, QStringLiteral("Images/a.png"));
    EXPECT_FALSE(repository.fetchItem(9999));
}

// The start of a text, counted in characters as the store counts them: never a character cut
// in half, whatever the width of the characters at the cut, and a text that fits is whole.
// Long texts are read from their stored bytes, short ones in SQL: both are checked.
TEST_F(RepositoryTest, theStartOfATextIsReadByWholeCharacters)
{
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case
    {
        const char *name;
        QString text;
        int length;
        QString start;
        bool cut;
    };
    const Case cases[] = {
        {"ascii", QStringLiteral("abcdefgh"), 5, QStringLiteral("abcde"), true},
        {"fits exactly", QStringLiteral("abcde"), 5, QStringLiteral("abcde"), false},
        {"shorter", QStringLiteral("abc"), 5, QStringLiteral("abc"), false},
        {"two-byte", QStringLiteral("äöüßé"), 3, QStringLiteral("äöü"), true},
        {"three-byte", QStringLiteral("日本語の文章"), 2, QStringLiteral("日本"), true},
        {"four-byte", QStringLiteral("a") + emoji + emoji, 2, QStringLiteral("a") + emoji, true},
        {"mixed", QStringLiteral("aé日") + emoji + QStringLiteral("z"), 4,
         QStringLiteral("aé日") + emoji, true},
        {"empty", QStringLiteral(""), 5, QStringLiteral(""), false},
    };
    const QString tail(20000, u'x'); // makes a text long enough to be read from its bytes
    for (const bool stored : {false, true}) {
        for (const Case &c : cases) {
            if (stored && !c.cut)
                continue;
            SCOPED_TRACE(std::string(c.name) + (stored ? " (from the stored bytes)" : ""));
            const QString text = stored ? c.text + tail : c.text;
            ClipboardItem item =
                textItem(text, 0, QString::fromLatin1(c.name) + (stored ? "+" : ""));
            item.textContent = text; // empty, not absent
            const qint64 id = *repository.insertOrBumpDuplicate(item).id;
            const std::optional<ClipboardItem> start = repository.fetchItem(id, c.length);
            ASSERT_TRUE(start);
            ASSERT_TRUE(start->textContent);
            EXPECT_EQ(*start->textContent, c.start);
            EXPECT_EQ(start->textIsCut, c.cut);
            ClipboardItem expected = *repository.fetchItem(id);
            expected.textContent = c.start;
            expected.textIsCut = c.cut;
            EXPECT_EQ(*start, expected); // every other field as stored
        }
    }
    ClipboardItem image = textItem(QStringLiteral("picture"), 0, QStringLiteral("image"));
    image.kind = ClipboardItemKind::image;
    image.textContent.reset();
    const qint64 imageId = *repository.insertOrBumpDuplicate(image).id;
    EXPECT_FALSE(repository.fetchItem(imageId, 10)->textContent);
    EXPECT_FALSE(repository.fetchItem(9999, 10));
}

// The whole item, read on a worker, arrives through the event loop; a read given up before
// it arrives says nothing.
TEST_F(RepositoryTest, anItemReadLaterArrivesWholeUnlessGivenUp)
{
    const QString text = QStringLiteral("line of a long text\n").repeated(50000);
    const qint64 id = store(text);
    auto wait = [&](const bool &done) {
        for (int i = 0; i < 500 && !done; ++i) {
            database.dbWriter()->waitForObservations();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    QObject context;
    struct Answer
    {
        bool arrived = false;
        std::optional<ClipboardItem> item;
    };
    Answer whole, missing, givenUp;
    auto into = [](Answer &answer) {
        return [&answer](const std::optional<ClipboardItem> &item) {
            answer.arrived = true;
            answer.item = item;
        };
    };
    DatabaseObservation read = repository.fetchItemLater(id, &context, into(whole));
    DatabaseObservation none = repository.fetchItemLater(9999, &context, into(missing));
    DatabaseObservation cancelled = repository.fetchItemLater(id, &context, into(givenUp));
    cancelled.cancel();
    EXPECT_FALSE(whole.arrived); // never during the call
    wait(whole.arrived);
    wait(missing.arrived);
    ASSERT_TRUE(whole.item);
    EXPECT_EQ(whole.item->textContent, text);
    EXPECT_FALSE(whole.item->textIsCut);
    EXPECT_TRUE(missing.arrived);
    EXPECT_FALSE(missing.item);
    EXPECT_FALSE(givenUp.arrived);
}

// A search read in two parts: the first part is exactly the start of the whole list, in the
// history order (pins and a bumped copy make it differ from the order of the ids), and only
// the first list of a subscription is split.
TEST_F(RepositoryTest, aSearchInPartsStartsExactlyAsTheWholeResult)
{
    std::vector<qint64> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(store(QStringLiteral("common word %1").arg(i), 100 - i));
    store(QStringLiteral("something else"), 5);
    repository.insertOrBumpDuplicate(textItem(QStringLiteral("common word 2"), 1)); // to the top
    repository.setPinned(ids[6], true);
    time.advance(std::chrono::seconds(1));
    repository.setPinned(ids[1], true);
    ClipboardItem link = textItem(QStringLiteral("common word link"), 50);
    link.kind = ClipboardItemKind::link;
    repository.insertOrBumpDuplicate(link);

    ClipboardItemList whole;
    repository.searchSummaries(QStringLiteral("common"))
        .subscribe(nullptr, [&](const ClipboardItemList &items) { whole = items; })
        .cancel();
    ASSERT_EQ(titles(whole).mid(0, 4),
              (QStringList{"common word 6", "common word 1", "common word 2", "common word link"}));
    ASSERT_EQ(whole.size(), 9);

    struct Case
    {
        int firstCount;
        bool split; // a first part, then the whole list
    };
    const Case cases[] = {{3, true}, {8, true}, {9, false}, {50, false}, {0, false}};
    // First with the matches among the newest rows, then below many newer rows that do not
    // match: the first part is found either way.
    for (const bool belowOthers : {false, true}) {
        if (belowOthers) {
            for (int i = 0; i < 30; ++i)
                store(QStringLiteral("newer %1").arg(i));
        }
        for (const Case c : cases) {
            for (const FirstValue first : {FirstValue::later, FirstValue::duringSubscribe}) {
                std::vector<SearchResultPart> parts;
                auto observation =
                    repository.searchSummariesInParts(QStringLiteral("common"), c.firstCount)
                        .subscribe(
                            nullptr, [&](const SearchResultPart &part) { parts.push_back(part); },
                            [](const DatabaseError &error) { ADD_FAILURE() << error.what(); },
                            first);
                deliverQueued();
                std::vector<SearchResultPart> expected;
                if (c.split && first == FirstValue::later)
                    expected.push_back({whole.mid(0, c.firstCount), false});
                expected.push_back({whole, true});
                EXPECT_EQ(parts, expected) << c.firstCount;

                // After a change the list comes whole again.
                parts.clear();
                store(QStringLiteral("common word new %1").arg(c.firstCount));
                deliverQueued();
                ASSERT_EQ(parts.size(), 1u) << c.firstCount;
                EXPECT_TRUE(parts[0].isWhole);
                EXPECT_EQ(parts[0].items.size(), whole.size() + 1);
                repository.deleteItem(*parts[0].items.at(2).id); // the new one, after the pins
                deliverQueued();
            }
        }
    }

    EXPECT_EQ(repository.searchFirstSummaries(QStringLiteral("word common"), 4, std::nullopt),
              whole.mid(0, 4));
    const ClipboardItemList links =
        repository.searchFirstSummaries(QStringLiteral("common"), 4, ClipboardItemKind::link);
    EXPECT_EQ(titles(links), QStringList{"common word link"});
    EXPECT_TRUE(repository.searchFirstSummaries(QStringLiteral("?!"), 4, std::nullopt).isEmpty());
    EXPECT_TRUE(
        repository.searchFirstSummaries(QStringLiteral("common"), 0, std::nullopt).isEmpty());
}

// The whole list of a word that many items hold is put together from the history's list
// of summaries, as that list's observation read it last; the rows that changed since (a
// copy again, a pin, a new item) are read. It is the list a search that reads every row
// gives.
TEST_F(RepositoryTest, aSearchOfAWordManyItemsHoldIsTheListEveryRowWouldGive)
{
    std::vector<qint64> ids;
    database.dbWriter()->write([&](Connection &db) {
        const auto insert = [&](const QString &text, double secondsAgo) {
            return RowMapping::insert(db, ClipboardItem::databaseTableName,
                                      ClipboardItemRecord::columns(textItem(text, secondsAgo)));
        };
        for (int i = 0; i < 1200; ++i)
            ids.push_back(insert(QStringLiteral("common word %1").arg(i), 5000 - i));
        for (int i = 0; i < 50; ++i)
            insert(QStringLiteral("other %1").arg(i), 3000 - i);
    });
    repository.setPinned(ids[10], true);
    {
        // The history's list is read once, then no longer followed: what it holds goes stale.
        auto all =
            repository.observeAllSummaries().subscribe(nullptr, [](const ClipboardItemList &) {});
    }
    repository.insertOrBumpDuplicate(textItem(QStringLiteral("common word 7"), 1)); // to the top
    time.advance(std::chrono::seconds(1));
    repository.setPinned(ids[20], true);
    repository.setPinned(ids[10], false);
    store(QStringLiteral("common word new"), 0.5);
    repository.deleteItem(ids[30]);

    ClipboardItemList everyRow;
    repository.searchSummaries(QStringLiteral("common"))
        .subscribe(nullptr, [&](const ClipboardItemList &items) { everyRow = items; })
        .cancel();
    ASSERT_EQ(everyRow.size(), 1200);
    ASSERT_EQ(titles(everyRow).mid(0, 3),
              (QStringList{"common word 20", "common word new", "common word 7"}));

    std::vector<SearchResultPart> parts;
    auto observation =
        repository.searchSummariesInParts(QStringLiteral("common"), 64)
            .subscribe(
                nullptr, [&](const SearchResultPart &part) { parts.push_back(part); },
                [](const DatabaseError &error) { ADD_FAILURE() << error.what(); },
                FirstValue::later);
    deliverQueued();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[1].isWhole);
    EXPECT_EQ(parts[1].items, everyRow);
}

// The sweep learns which files the history still keeps without reading a single text; the
// answer must be the one the whole items give.
TEST_F(RepositoryTest, mediaReferencesAreThoseOfTheWholeItemsWithoutTheirTexts)
{
    auto media = [&](ClipboardItemKind kind, const char *name, std::optional<QString> image,
                     std::optional<QString> thumbnail, std::optional<QString> video,
                     std::optional<QString> audio) {
        ClipboardItem item = textItem(QString::fromLatin1(name));
        item.kind = kind;
        item.textContent.reset();
        item.imageRelativePath = image;
        item.thumbnailRelativePath = thumbnail;
        item.videoRelativePath = video;
        item.audioRelativePath = audio;
        repository.insertOrBumpDuplicate(item);
    };
    const QString shared = QStringLiteral("Images/shared.png");
    media(ClipboardItemKind::image, "shot", shared, QStringLiteral("Images/shot_thumb.png"), {},
          {});
    media(ClipboardItemKind::image, "same picture again", shared, {}, {}, {});
    media(ClipboardItemKind::video, "clip", {}, QStringLiteral("Videos/clip_thumb.jpg"),
          QStringLiteral("Videos/clip.mp4"), {});
    media(ClipboardItemKind::audio, "voice", {}, {}, {}, QStringLiteral("Audio/voice.m4a"));
    media(ClipboardItemKind::audio, "lost recording", {}, {}, {}, {});
    // A text that names a path keeps no file.
    ClipboardItem link = textItem(QStringLiteral("a link with a thumbnail path"));
    link.thumbnailRelativePath = QStringLiteral("Images/not-kept.png");
    repository.insertOrBumpDuplicate(link);
    store(QString(300000, QLatin1Char('x')));

    const StoredMediaReferences references = repository.fetchMediaReferences();
    EXPECT_EQ(references, repository.ClipboardRepository::fetchMediaReferences());
    EXPECT_EQ(references.itemCount, 7);
    EXPECT_EQ(references.imageItems, 2);
    EXPECT_EQ(references.audioItems, 2);
    EXPECT_EQ(references.images, (QSet<QString>{shared, QStringLiteral("Images/shot_thumb.png")}));
    EXPECT_EQ(references.videos, (QSet<QString>{QStringLiteral("Videos/clip.mp4"),
                                                QStringLiteral("Videos/clip_thumb.jpg")}));
}

TEST_F(RepositoryTest, deletingKeepsTheIndexInStepAndNeverReusesIds)
{
    const qint64 pinnedId = store(QStringLiteral("pinned words"), 20);
    repository.setPinned(pinnedId, true);
    const qint64 newest = store(QStringLiteral("loose words"), 10);

    repository.deleteItem(newest);
    repository.deleteItem(987654); // nothing to delete: no error
    EXPECT_EQ(searchOnce(QStringLiteral("words")), QStringList{"pinned words"});
    EXPECT_GT(store(QStringLiteral("fresh")), newest);

    repository.deleteAll(true);
    EXPECT_EQ(history(), QStringList{"pinned words"});
    repository.deleteAll(true); // only pinned items: nothing changes
    EXPECT_EQ(history(), QStringList{"pinned words"});
    repository.deleteAll(false);
    EXPECT_TRUE(history().isEmpty());
    EXPECT_EQ(
        rawCount("SELECT count(*) FROM clipboard_item_fts WHERE clipboard_item_fts MATCH 'words'"),
        0);
    EXPECT_EQ(rawCount("SELECT count(*) FROM clipboard_item_fts_docsize"), 0);
}

// A long copied text arrives as its UTF-8 bytes beside its beginning: the row holds the
// bytes, the index their words, and the item handed back only the beginning.
TEST_F(RepositoryTest, aTextGivenAsItsBytesIsStoredWholeAndIndexed)
{
    const QString withoutNul =
        QStringLiteral("Grüße words ").repeated(3000) + QStringLiteral("needle");
    // A NUL of its own changes how the bytes are bound, not what is stored.
    const QString withNul = QStringLiteral("nul") + QChar(0) + withoutNul;
    for (const QString &whole : {withoutNul, withNul}) {
        SCOPED_TRACE(whole.startsWith(u"nul") ? "with a NUL" : "without a NUL");
        ClipboardItem item = textItem(whole.left(40), 0, whole);
        item.textIsCut = true;
        item.wholeTextUtf8 = whole.toUtf8();
        item.byteSize = item.wholeTextUtf8->size();
        const ClipboardItem stored = repository.insertOrBumpDuplicate(item);
        ASSERT_TRUE(stored.id);
        EXPECT_FALSE(stored.wholeTextUtf8);
        EXPECT_EQ(stored.textContent, whole.left(40));
        EXPECT_TRUE(repository.fetchItem(*stored.id)->textContent == whole);
        EXPECT_EQ(searchOnce(QStringLiteral("grüße needle")), QStringList{whole.left(40)});
        repository.deleteItem(*stored.id);
        EXPECT_TRUE(searchOnce(QStringLiteral("needle")).isEmpty());
    }
}

TEST_F(RepositoryTest, aFiftyMegabyteTextStoresSearchesAndDeletes)
{
    QString huge;
    huge.reserve(50 * 1024 * 1024);
    const QString line = QStringLiteral("lorem ipsum dolor sit amet 0123456789 ");
    while (huge.size() < 50 * 1024 * 1024)
        huge += line;
    huge += QStringLiteral("needle");
    ClipboardItem item = textItem(huge, 0, QStringLiteral("huge"));
    item.previewTitle = QStringLiteral("huge");
    const qint64 id = *repository.insertOrBumpDuplicate(item).id;
    EXPECT_EQ(searchOnce(QStringLiteral("NEEDLE dolor")), QStringList{"huge"});

    // Copied again: the row gets the new time and source, its text and index entries stay,
    // and what is handed back holds the beginning of the text.
    const auto fullTextStructure = [&] {
        return database.dbWriter()->read([](Connection &db) {
            return db.textValue("SELECT hex(block) FROM clipboard_item_fts_data WHERE id = 10");
        });
    };
    const QString indexed = fullTextStructure();
    time.advanceSeconds(5);
    ClipboardItem again = textItem(QStringLiteral("huge"), 0, QStringLiteral("huge"));
    again.sourceAppName = QStringLiteral("Terminal");
    const ClipboardItem bumped = repository.insertOrBumpDuplicate(again);
    EXPECT_EQ(bumped.id, id);
    EXPECT_EQ(bumped.lastCopiedAt, time.now());
    EXPECT_EQ(bumped.sourceAppName, QStringLiteral("Terminal"));
    EXPECT_EQ(bumped.createdAt, item.createdAt);
    EXPECT_TRUE(bumped.textIsCut);
    EXPECT_TRUE(bumped.textContent && huge.startsWith(*bumped.textContent) &&
                bumped.textContent->size() >= ClipboardRepository::summaryTextLength);
    EXPECT_EQ(fullTextStructure(), indexed);
    repository.setPinned(id, true);
    EXPECT_EQ(fullTextStructure(), indexed);
    EXPECT_EQ(searchOnce(QStringLiteral("NEEDLE dolor")), QStringList{"huge"});
    EXPECT_TRUE(repository.fetchAll()[0].textContent == huge);
    repository.deleteItem(id);
    EXPECT_TRUE(searchOnce(QStringLiteral("needle")).isEmpty());
    EXPECT_TRUE(history().isEmpty());
}

} // namespace
} // namespace tolvi
