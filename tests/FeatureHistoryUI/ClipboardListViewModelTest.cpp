#include "HistoryStoreFixture.h"

#include "logbook/Logbook.h"
#include "platform/DefaultsStore.h"

#include <QSignalSpy>

namespace tolvi {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Kind = ClipboardItemKind;

class ListViewModelTest : public HistoryStoreFixture
{
protected:
    void SetUp() override
    {
        storeText(QStringLiteral("apple pie"), 50);
        storeText(QStringLiteral("banana split"), 40);
        storeText(QStringLiteral("#ff8800"), 30, Kind::color);
        storeText(QStringLiteral("cherry apple tart"), 20);
        storeText(QStringLiteral("https://example.org/apple"), 10, Kind::link);
        makeModel();
    }
    void type(const QString &text, std::chrono::milliseconds pause = 50ms)
    {
        model->setSearchQuery(text);
        time.advance(pause);
        deliver();
    }
};

TEST_F(ListViewModelTest, theListArrivesAfterTheDebounceAndFollowsTheStore)
{
    deliver();
    EXPECT_TRUE(model->items().isEmpty()); // the initial query waits out the debounce too
    settle();
    EXPECT_EQ(titles(), (QStringList{"https://example.org/apple", "cherry apple tart", "#ff8800",
                                     "banana split", "apple pie"}));
    model->setSelectedIndex(2);
    storeText(QStringLiteral("fresh copy"));
    deliver();
    EXPECT_EQ(titles().first(), QStringLiteral("fresh copy"));
    EXPECT_EQ(model->lastItemsChange(), ClipboardListViewModel::ItemsChange::refresh);
    EXPECT_EQ(model->selectedIndex(), 2); // the position stays, not the item
}

TEST_F(ListViewModelTest, searchRunsOnceTypingPausesAndOnlyForAChangedText)
{
    settle();
    type(QStringLiteral("a"));
    type(QStringLiteral("ap"));
    type(QStringLiteral("apple"), 150ms);
    EXPECT_EQ(repository.searches, QStringList{"apple"});
    EXPECT_EQ(titles(),
              (QStringList{"https://example.org/apple", "cherry apple tart", "apple pie"}));
    EXPECT_EQ(model->lastItemsChange(), ClipboardListViewModel::ItemsChange::newList);

    // Deleting the last letter and typing it again within the debounce runs nothing.
    type(QStringLiteral("appl"));
    type(QStringLiteral("apple"), 200ms);
    EXPECT_EQ(repository.searches, QStringList{"apple"});
}

TEST_F(ListViewModelTest, blankAndWordlessQueries)
{
    settle();
    struct Case
    {
        const char *query;
        bool searches;     // whether the store's search runs
        int expectedCount; // rows shown
    };
    const Case cases[] = {
        {"   \n ", false, 5},  // only white space: the whole history, no search
        {" banana ", true, 1}, // passed on untrimmed; the matching ignores the spaces
        {"?!", true, 0},       // no word to look for: an empty list
        {"", false, 5},
    };
    for (const Case &c : cases) {
        repository.searches.clear();
        model->setSearchQuery(QString::fromUtf8(c.query));
        settle();
        EXPECT_EQ(repository.searches.size(), c.searches ? 1 : 0) << c.query;
        if (c.searches) {
            EXPECT_EQ(repository.searches.first(), QString::fromUtf8(c.query));
        }
        EXPECT_EQ(model->items().size(), c.expectedCount) << c.query;
    }
}

TEST_F(ListViewModelTest, aSlowResultOfAnOlderQueryNeverReplacesTheNewerOne)
{
    settle();
    model->setSearchQuery(QStringLiteral("banana"));
    time.advance(150ms); // the banana search starts in the background...
    model->setSearchQuery(QStringLiteral("cherry"));
    time.advance(150ms); // ...and is overtaken before its result is delivered
    settle();
    EXPECT_EQ(titles(), QStringList{"cherry apple tart"});
}

TEST_F(ListViewModelTest, selectionKeepsItsPositionClampsAndResetsOnAFilterChange)
{
    settle();
    model->setSelectedIndex(4);
    const ClipboardItemList before = model->items();
    store.deleteItem(*before[0].id);
    store.deleteItem(*before[1].id);
    deliver();
    EXPECT_EQ(model->selectedIndex(), 2); // the removed last row moves it to the new last row

    model->setSelectedIndex(1);
    model->setSelectedKindFilter(Kind::text);
    EXPECT_EQ(model->items().size(), 3); // narrowed on a later turn...
    deliver();
    EXPECT_EQ(titles(), (QStringList{"banana split", "apple pie"}));
    EXPECT_EQ(model->selectedIndex(), 0); // ...and any filter change selects row 0

    store.deleteAll(false);
    deliver();
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_FALSE(model->selectedItem());
}

TEST_F(ListViewModelTest, navigationWrapsAndFiltersCycle)
{
    model->moveSelectionDown(); // empty list: nothing
    model->moveSelectionUp();
    EXPECT_EQ(model->selectedIndex(), 0);
    settle();
    model->moveSelectionUp();
    EXPECT_EQ(model->selectedIndex(), 4);
    model->moveSelectionDown();
    EXPECT_EQ(model->selectedIndex(), 0);

    struct Case
    {
        std::optional<Kind> from;
        bool next;
        std::optional<Kind> to;
    };
    const Case cases[] = {
        {std::nullopt, true, Kind::text},  {Kind::code, true, std::nullopt},
        {std::nullopt, false, Kind::code}, {Kind::text, false, std::nullopt},
        {Kind::image, true, Kind::file},   {Kind::email, false, Kind::color},
    };
    for (const Case &c : cases) {
        model->setSelectedKindFilter(c.from);
        c.next ? model->selectNextFilter() : model->selectPreviousFilter();
        EXPECT_EQ(model->selectedKindFilter(), c.to);
    }
}

TEST_F(ListViewModelTest, pinnedCountCountsOnlyTheLeadingPinnedItems)
{
    settle();
    EXPECT_EQ(model->pinnedCount(), 0);
    const ClipboardItemList items = model->items();
    store.setPinned(*items[3].id, true);
    time.advance(1s);
    store.setPinned(*items[1].id, true);
    deliver();
    EXPECT_EQ(model->pinnedCount(), 2);
    EXPECT_EQ(titles().mid(0, 2), (QStringList{"banana split", "cherry apple tart"}));
}

TEST_F(ListViewModelTest, quickPastePastesByPositionFromTheNarrowedList)
{
    settle();
    model->setSelectedKindFilter(Kind::text);
    deliver();
    RunningApp editor;
    editor.window = 7;
    editor.bundleId = QStringLiteral("editor");
    model->pasteBackSlot(4, editor); // three items: out of range, nothing
    model->pasteBackSlot(-1, editor);
    EXPECT_TRUE(pasteboard.items().empty());
    model->pasteBackSlot(1, editor);
    ASSERT_FALSE(pasteboard.items().empty());
    EXPECT_EQ(pasteboard.string(PasteboardType::string), QStringLiteral("banana split"));
    time.advance(100ms);
    EXPECT_EQ(input.chords, 1);

    // The panel pastes the selection into the application recorded at show.
    model->recordFrontmostApp(editor);
    model->setSelectedIndex(2);
    model->pasteBackSelected();
    EXPECT_EQ(pasteboard.string(PasteboardType::string), QStringLiteral("apple pie"));
}

// A search with more matches than its first part: the first rows are shown as soon as they
// are read (the test holds the whole list back), and the whole list then leaves the panel
// exactly where a single delivery of it would.
class SearchInPartsTest : public HistoryStoreFixture
{
protected:
    static constexpr int firstPart = ClipboardListViewModel::searchFirstPartSize;

    void SetUp() override
    {
        // 90 items holding "word" (every tenth code), newest last; ten newer ones without.
        for (int i = 0; i < 90; ++i)
            storeText(QStringLiteral("word %1").arg(i), 1000 - i,
                      i % 10 == 3 ? Kind::code : Kind::text);
        for (int i = 0; i < 10; ++i)
            storeText(QStringLiteral("other %1").arg(i), 500 - i);
        makeModel();
        settle();
        repository.holdWholeResults = true;
    }
    void search(const QString &query)
    {
        model->setSearchQuery(query);
        settle();
    }
    // The titles of the store's search for "word", narrowed to `kind`.
    QStringList wholeResult(std::optional<Kind> kind = std::nullopt)
    {
        QStringList result;
        for (const ClipboardItem &item :
             store.searchFirstSummaries(QStringLiteral("word"), 1000, kind))
            result << item.previewTitle;
        return result;
    }
    RunningApp editor{.window = 7, .bundleId = QStringLiteral("editor")};
};

TEST_F(SearchInPartsTest, theFirstRowsComeFirstAndTheWholeListEndsAsOneDeliveryWould)
{
    model->setSelectedIndex(80);
    search(QStringLiteral("word"));
    ASSERT_FALSE(model->itemsAreComplete());
    EXPECT_EQ(titles(), wholeResult().mid(0, firstPart));
    EXPECT_EQ(model->lastItemsChange(), ClipboardListViewModel::ItemsChange::newList);
    EXPECT_EQ(model->selectedIndex(), firstPart - 1); // on the last row shown, for now

    repository.releaseWholeResults();
    EXPECT_TRUE(model->itemsAreComplete());
    EXPECT_EQ(titles(), wholeResult());
    EXPECT_EQ(titles().size(), 90);
    // Added below the first rows; the selection is where one delivery would have left it.
    EXPECT_EQ(model->lastItemsChange(), ClipboardListViewModel::ItemsChange::refresh);
    EXPECT_EQ(model->selectedIndex(), 80);

    // A selection the user moves while the first rows are shown stays where it was put.
    search(QStringLiteral("  word"));
    model->setSelectedIndex(40);
    repository.releaseWholeResults();
    EXPECT_EQ(model->items().size(), 90);
    EXPECT_EQ(model->selectedIndex(), 40);
}

TEST_F(SearchInPartsTest, quickPasteAndArrowsNeverActOnTheFirstRowsAsIfTheyWereAll)
{
    model->setSelectedKindFilter(Kind::code);
    search(QStringLiteral("word"));
    ASSERT_FALSE(model->itemsAreComplete());
    const QStringList snippets = wholeResult(Kind::code);
    ASSERT_EQ(snippets.size(), 9);
    ASSERT_EQ(titles(), snippets.mid(0, 6)); // the snippets among the first rows

    model->pasteBackSlot(2, editor);
    EXPECT_EQ(pasteboard.string(PasteboardType::string), snippets[2]);
    model->pasteBackSlot(7, editor); // beyond the rows shown, within the whole result
    EXPECT_EQ(pasteboard.string(PasteboardType::string), snippets[7]);
    pasteboard.clearContents();
    model->pasteBackSlot(9, editor); // beyond the whole result: nothing
    EXPECT_TRUE(pasteboard.items().empty());

    // No wrapping around while the end of the list is not known.
    model->setSelectedIndex(5);
    model->moveSelectionDown();
    EXPECT_EQ(model->selectedIndex(), 5);
    model->setSelectedIndex(0);
    model->moveSelectionUp();
    EXPECT_EQ(model->selectedIndex(), 0);

    repository.releaseWholeResults();
    EXPECT_EQ(titles(), snippets);
    model->moveSelectionUp();
    EXPECT_EQ(model->selectedIndex(), 8);
}

TEST_F(SearchInPartsTest, aFirstPartWithoutARowOfTheKindWaitsForTheWholeList)
{
    storeText(QStringLiteral("word old colour"), 5000, Kind::color); // the oldest item
    settle();
    model->setSelectedKindFilter(Kind::color);
    settle();
    search(QStringLiteral("word"));
    EXPECT_EQ(titles(), QStringList{"word old colour"}); // still the list before the search
    repository.releaseWholeResults();
    EXPECT_EQ(titles(), QStringList{"word old colour"});
    EXPECT_TRUE(model->itemsAreComplete());
}

TEST_F(SearchInPartsTest, theLateWholeListOfAnOlderSearchNeverReplacesTheNewerResult)
{
    search(QStringLiteral("word"));
    ASSERT_FALSE(model->itemsAreComplete());
    repository.holdWholeResults = false;
    search(QStringLiteral("other"));
    const QStringList others = titles();
    ASSERT_EQ(others.size(), 10);
    repository.releaseWholeResults(); // the older search's whole list, late
    settle();
    EXPECT_EQ(titles(), others);
    EXPECT_TRUE(model->itemsAreComplete());
}

// The list keeps only the start of a long text; what is previewed and pasted is the text
// as stored.
TEST_F(ListViewModelTest, aLongTextIsCutInTheListButPreviewedAndPastedWhole)
{
    const QString longText = QStringLiteral("lorem ipsum ").repeated(5000);
    storeText(longText, 5);
    settle();
    const ClipboardItem entry = model->items().first();
    EXPECT_TRUE(entry.textIsCut);
    EXPECT_EQ(entry.textContent, longText.left(ClipboardRepository::summaryTextLength));
    EXPECT_FALSE(model->items().at(1).textIsCut);

    model->setSelectedIndex(0);
    const std::optional<ClipboardItem> selected = model->selectedItem();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->textContent, longText);
    EXPECT_FALSE(selected->textIsCut);

    RunningApp editor;
    editor.window = 7;
    model->pasteBackSlot(0, editor);
    EXPECT_EQ(pasteboard.string(PasteboardType::string), longText);

    // When the store cannot be read, nothing is pasted rather than the start of the text.
    pasteboard.clearContents();
    repository.failFetches = true;
    model->pasteBackSlot(0, editor);
    EXPECT_TRUE(pasteboard.items().empty());
}

TEST_F(ListViewModelTest, quickAccessItemsComeFromTheWholeHistory)
{
    settle();
    model->setSearchQuery(QStringLiteral("banana"));
    settle();
    EXPECT_EQ(model->fetchQuickAccessItems(9).size(), 5); // search and filter ignored
    EXPECT_EQ(model->fetchQuickAccessItems(2).size(), 2);
    EXPECT_TRUE(model->fetchQuickAccessItems(0).isEmpty());
    repository.failFetches = true;
    EXPECT_TRUE(model->fetchQuickAccessItems(9).isEmpty());
}

TEST_F(ListViewModelTest, aFailedObservationEmptiesTheListUntilTheNextChange)
{
    settle();
    repository.failObservations = true;
    model->setSearchQuery(QStringLiteral("apple"));
    settle();
    EXPECT_TRUE(model->items().isEmpty());
    repository.failObservations = false;
    model->recordFrontmostApp(std::nullopt); // the next show follows the store again
    settle();
    EXPECT_EQ(model->items().size(), 3);
}

class MediaCleanupTest : public HistoryStoreFixture
{
protected:
    void SetUp() override { makeModel(); }
};

TEST_F(MediaCleanupTest, deleteTrashesMediaByKindOnlyOnceTheRowIsGone)
{
    const ClipboardItem video = storeMedia(Kind::video, "V");
    const ClipboardItem image = storeMedia(Kind::image, "I");
    const ClipboardItem colour = storeText(QStringLiteral("#123456"), 0, Kind::color);

    model->deleteItem(video);
    EXPECT_EQ(trash.trashedNames(), (QStringList{"V.mp4", "V_thumb.jpg"}));
    model->deleteItem(colour);
    EXPECT_EQ(trash.trashedNames().size(), 2);

    repository.failDeletes = true;
    model->deleteItem(image);
    EXPECT_TRUE(mediaExists("Images/I.png")); // the row is still stored, and so is its image
    EXPECT_TRUE(mediaExists("Images/I_thumb.png"));
    EXPECT_EQ(store.fetchAll().size(), 1);

    ClipboardItem unsaved = image;
    unsaved.id.reset();
    repository.failDeletes = false;
    model->deleteItem(unsaved); // no id: nothing at all
    EXPECT_TRUE(mediaExists("Images/I.png"));
}

TEST_F(MediaCleanupTest, clearKeepsPinnedItemsAndTheirMediaAndTrashesTheRest)
{
    const ClipboardItem pinned = storeMedia(Kind::image, "P");
    store.setPinned(*pinned.id, true);
    storeMedia(Kind::image, "U");
    storeMedia(Kind::audio, "A");
    storeMedia(Kind::video, "W");
    // A whole file no item names goes to the Trash with the rest (an empty one would be
    // removed outright as the remains of a failed write).
    QFile stray(base + QStringLiteral("/Images/stray.png"));
    stray.open(QIODevice::WriteOnly);
    stray.write("\x89PNG");
    stray.close();

    // A failed removal, or a failed read of what remains, touches no media file.
    repository.failDeletes = true;
    model->clearHistory();
    repository.failDeletes = false;
    repository.failFetches = true;
    model->clearHistory();
    repository.failFetches = false;
    EXPECT_TRUE(trash.trashed.isEmpty());
    EXPECT_EQ(store.fetchAll().size(), 1); // the second clear removed the rows

    model->clearHistory();
    EXPECT_EQ(store.fetchAll().size(), 1);
    EXPECT_TRUE(mediaExists("Images/P.png"));
    EXPECT_TRUE(mediaExists("Images/P_thumb.png"));
    EXPECT_EQ(trash.trashedNames(),
              (QStringList{"A.wav", "U.png", "U_thumb.png", "W.mp4", "W_thumb.jpg", "stray.png"}));
}

// A failure of the store is never silent: each leaves a warning naming what failed, from
// the part of the view model that met it.
TEST_F(MediaCleanupTest, everyFailureIsLoggedWithItsOperation)
{
    DefaultsStore::standard().setBool(QStringLiteral("Logbook.isEnabled"), true);
    const ClipboardItem image = storeMedia(Kind::image, "I");
    const struct
    {
        const char *service;
        const char *operation;
        std::function<void()> fail;
    } cases[] = {
        {"HistoryItemActions", "deleteItem",
         [&] {
             repository.failDeletes = true;
             model->deleteItem(image);
         }},
        {"HistoryItemActions", "setPinned",
         [&] {
             repository.failPins = true;
             EXPECT_FALSE(model->togglePin(image));
         }},
        {"HistoryItemActions", "deleteAll",
         [&] {
             repository.failDeletes = true;
             model->clearHistory();
         }},
        {"HistoryItemActions", "fetchFirstSummaries",
         [&] {
             repository.failFetches = true;
             model->fetchQuickAccessItems(3);
         }},
        {"HistorySearch", "searchSummariesInParts",
         [&] {
             repository.failObservations = true;
             model->setSearchQuery(QStringLiteral("apple"));
             settle();
         }},
        {"HistoryItemActions", "fetchMediaReferences",
         [&] {
             repository.failFetches = true;
             model->clearHistory();
         }},
    };
    for (const auto &failure : cases) {
        repository.failDeletes = repository.failFetches = repository.failObservations =
            repository.failPins = false;
        const QString expected = QString::fromLatin1(failure.operation) + QStringLiteral(" failed");
        const auto logged = [&] {
            return Logbook::shared().recentLogs(LogLevel::warning, std::nullopt,
                                                QString::fromLatin1(failure.service), expected,
                                                100);
        };
        const qsizetype before = logged().size();
        failure.fail();
        EXPECT_EQ(logged().size(), before + 1) << failure.operation;
    }
    DefaultsStore::standard().removeObject(QStringLiteral("Logbook.isEnabled"));
}

} // namespace
} // namespace tolvi
