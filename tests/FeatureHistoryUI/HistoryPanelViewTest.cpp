#include "FeatureHistoryUI/HistoryPanelView.h"
#include "FeatureHistoryUI/HistoryListModel.h"
#include "FeatureHistoryUI/PanelParts.h"
#include "FeatureHistoryUI/preview/PreviewPaneView.h"
#include "FeatureHistoryUI/preview/PreviewTextView.h"
#include "PanelFixture.h"
#include "logbook/Logbook.h"
#include "models/ClipboardFormatting.h"
#include "platform/DefaultsStore.h"

#include "DesignSystem/SymbolView.h"
#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviModalFooter.h"
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace tolvi {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Kind = ClipboardItemKind;
using Command = HistoryPanelView::Command;

class HistoryPanelViewTest : public PanelFixture
{
protected:
    void start()
    {
        makeModel();
        settle();
        makeView();
    }
    void perform(HistoryPanelView::Command command) { view->perform(command); }
};

TEST_F(HistoryPanelViewTest, searchRowEndsWithTheClearButtonOrTheShortcutBadge)
{
    start();
    EXPECT_TRUE(view->shortcutBadge()->isVisibleTo(view.get()));
    EXPECT_EQ(view->shortcutBadge()->text(), QStringLiteral("Shift+Super+V"));
    EXPECT_FALSE(view->clearButton()->isVisibleTo(view.get()));
    // The quick-paste modifiers are named once, in the footer; the rows show only digits.
    EXPECT_EQ(view->quickPasteKeycap()->text(), QStringLiteral("Super+1–9"));
    EXPECT_TRUE(view->quickPasteKeycap()->isVisibleTo(view.get()));

    // A single space counts as text: the clear button, and "No matches" on an empty history.
    model->setSearchQuery(QStringLiteral(" "));
    EXPECT_EQ(view->searchField()->text(), QStringLiteral(" "));
    EXPECT_TRUE(view->clearButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->shortcutBadge()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view.get()));
    EXPECT_EQ(view->emptyStateText()->text(), QStringLiteral("No matches"));
    view->clearButton()->click();
    EXPECT_EQ(model->searchQuery(), QString());
    EXPECT_EQ(view->emptyStateText()->text(), QStringLiteral("No clipboard history yet"));

    // The empty list's symbol and the preview's "No selection" symbol are the one quiet
    // colour: the solid middle of each glyph's strokes, drawn alone.
    const auto inkOf = [](QWidget *symbol) {
        QImage drawn(symbol->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        symbol->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QColor ink = Qt::transparent;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixelColor(x, y).alpha() > ink.alpha())
                    ink = drawn.pixelColor(x, y);
        return ink;
    };
    SymbolView *empty = nullptr;
    SymbolView *placeholder = nullptr;
    for (SymbolView *symbol : view->findChildren<SymbolView *>()) {
        if (symbol->symbol() == QStringLiteral("doc.on.clipboard"))
            empty = symbol;
        if (symbol->symbol() == QStringLiteral("eye.slash"))
            placeholder = symbol;
    }
    ASSERT_TRUE(empty && placeholder);
    EXPECT_TRUE(test::near(inkOf(empty), inkOf(placeholder), 2))
        << inkOf(empty).name(QColor::HexArgb).toStdString() << " "
        << inkOf(placeholder).name(QColor::HexArgb).toStdString();

    // With no panel shortcut the row ends with the field.
    shortcutText.reset();
    makeView();
    EXPECT_FALSE(view->shortcutBadge()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->clearButton()->isVisibleTo(view.get()));

    // Typing edits the view model's query.
    QTest::keyClicks(view->searchField(), QStringLiteral("ab"));
    EXPECT_EQ(model->searchQuery(), QStringLiteral("ab"));
}

TEST_F(HistoryPanelViewTest, chipsSetClearAndShowTheKindFilterInTheThemesTint)
{
    storeText(QStringLiteral("https://example.org"), 5, Kind::link);
    start();
    const std::vector<KindChip *> &chips = view->chips();
    ASSERT_EQ(chips.size(), 10u);
    EXPECT_TRUE(chips[0]->isActive());
    chips[2]->click(); // link
    EXPECT_EQ(model->selectedKindFilter(), Kind::link);
    EXPECT_TRUE(chips[2]->isActive());
    EXPECT_FALSE(chips[0]->isActive());
    // The active chip is filled with its kind's tint from the theme.
    EXPECT_TRUE(near(chips[2]->circleColor(),
                     TolviTheme::Category::link.resolve(*manager, false).toQColor()));
    const QImage chip = chips[2]->grab().toImage();
    EXPECT_TRUE(near(pixelAt(chip, QPointF(4, 13)), chips[2]->circleColor(), 6));

    chips[2]->click(); // the active chip returns to all kinds
    EXPECT_EQ(model->selectedKindFilter(), std::nullopt);
    chips[5]->click();
    chips[0]->click(); // the first chip always does
    EXPECT_EQ(model->selectedKindFilter(), std::nullopt);

    // Right walks the chips in their order and wraps round to all kinds.
    for (std::size_t step = 1; step <= chips.size(); ++step) {
        perform(Command::filterNext);
        const KindChip *active = chips[step % chips.size()];
        EXPECT_TRUE(active->isActive()) << step;
        EXPECT_EQ(active->filter(), model->selectedKindFilter()) << step;
    }
}

TEST_F(HistoryPanelViewTest, panelCommandsDriveTheViewModel)
{
    storeText(QStringLiteral("one"), 30);
    storeText(QStringLiteral("two"), 20);
    storeText(QStringLiteral("three"), 10);
    start();
    perform(Command::navigateDown);
    EXPECT_EQ(model->selectedIndex(), 1);
    EXPECT_TRUE(view->listView()->selectionModel()->isSelected(view->listModel()->index(1)));
    perform(Command::navigateUp);
    perform(Command::navigateUp);
    EXPECT_EQ(model->selectedIndex(), 2);
    perform(Command::filterNext);
    EXPECT_EQ(model->selectedKindFilter(), Kind::text);
    perform(Command::filterPrevious);
    EXPECT_EQ(model->selectedKindFilter(), std::nullopt);
    deliver();

    // Confirm announces the paste before it runs, then pastes the selection.
    QStringList order;
    QObject::connect(view.get(), &HistoryPanelView::didPasteBack, [&] {
        order << (pasteboard.items().empty() ? "announced before the paste" : "too late");
    });
    model->setSelectedIndex(1);
    perform(Command::confirm);
    EXPECT_EQ(order, QStringList{"announced before the paste"});
    EXPECT_EQ(pasteboard.string(PasteboardType::string), QStringLiteral("two"));

    // A hide resets the search only when asked to.
    for (const bool resetState : {false, true}) {
        model->setSearchQuery(QStringLiteral("t"));
        view->panelDidHide(resetState);
        EXPECT_EQ(model->searchQuery().isEmpty(), resetState) << resetState;
    }
}

// A text longer than the view model reads for the selection: its start at once, then the
// whole text from a worker, counted whole; a list refresh keeps it, and a selection that
// moved on before it came never shows it.
TEST_F(HistoryPanelViewTest, aLongTextIsPreviewedByItsStartThenWhole)
{
    QString longText;
    for (int i = 0; longText.size() <= ClipboardListViewModel::previewTextLength + 5000; ++i)
        longText += QStringLiteral("row %1 of a long log\n").arg(i);
    storeText(QStringLiteral("short one"), 20);
    storeText(longText, 0);
    start();
    PreviewPaneView &pane = *view->previewPane();
    auto characters = [&] {
        for (const PreviewMetadataRow &row : pane.metadataRows())
            if (row.label == QStringLiteral("Characters"))
                return row.value;
        return QString();
    };
    ASSERT_TRUE(pane.item());
    EXPECT_TRUE(pane.item()->textIsCut);
    EXPECT_TRUE(pane.textView()->text().startsWith(
        longText.left(ClipboardListViewModel::previewTextLength)));
    EXPECT_TRUE(pane.textView()->text().endsWith(QStringLiteral("…")));

    QSignalSpy counted(&pane, &PreviewPaneView::metadataUpdated);
    deliver();
    ASSERT_FALSE(pane.item()->textIsCut);
    EXPECT_EQ(pane.textView()->text(), longText);
    while (characters() == pendingMetadataValue && counted.wait(10000)) {
    }
    EXPECT_EQ(characters(), QString::number(longText.size()));

    // Another copy refreshes the list; the same item stays selected and whole.
    storeText(QStringLiteral("an older copy"), 60);
    settle();
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_FALSE(pane.item()->textIsCut);
    EXPECT_EQ(pane.textView()->text(), longText);

    // Arrowing on lets go of it; arrowing back and on before the worker answers never
    // brings it back.
    perform(Command::navigateDown);
    EXPECT_EQ(pane.textView()->text(), QStringLiteral("short one"));
    perform(Command::navigateUp);
    EXPECT_TRUE(pane.item()->textIsCut);
    perform(Command::navigateDown);
    deliver();
    QTest::qWait(50);
    EXPECT_EQ(pane.textView()->text(), QStringLiteral("short one"));

    // When the store cannot be read, the start stays, marked as a start.
    repository.failFetches = true;
    perform(Command::navigateUp);
    deliver();
    QTest::qWait(50);
    EXPECT_TRUE(pane.item()->textIsCut);
}

TEST_F(HistoryPanelViewTest, theSearchFieldTakesTheFocusShortlyAfterEachShow)
{
    start();
    QWidget window;
    view->setParent(&window);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->searchField()->hasFocus(); }, 1000));
    view->searchField()->clearFocus();
    view->panelDidShow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->searchField()->hasFocus(); }, 1000));
    view->setParent(nullptr);
}

TEST_F(HistoryPanelViewTest, rowActionsPinDeleteAndPaste)
{
    const ClipboardItem kept = storeText(QStringLiteral("kept"), 20);
    const ClipboardItem doomed = storeText(QStringLiteral("doomed"), 10);
    start();

    view->togglePin(kept);
    deliver();
    EXPECT_TRUE(model->items().first().isPinned);
    ClipboardItem unsaved = kept;
    unsaved.id.reset();
    view->togglePin(unsaved); // not stored: nothing changes and nothing is claimed
    EXPECT_EQ(toasts, QStringList{"success: Pinned"});
    // A store that refuses the change: the item stays pinned, nothing is claimed, and the
    // failure is logged like that of every other item action.
    DefaultsStore::standard().setBool(QStringLiteral("Logbook.isEnabled"), true);
    const auto failures = [] {
        return Logbook::shared()
            .recentLogs(LogLevel::warning, std::nullopt, QStringLiteral("HistoryItemActions"),
                        QStringLiteral("setPinned failed"), 100)
            .size();
    };
    const qsizetype failedBefore = failures();
    repository.failPins = true;
    view->togglePin(model->items().first());
    repository.failPins = false;
    DefaultsStore::standard().removeObject(QStringLiteral("Logbook.isEnabled"));
    deliver();
    EXPECT_TRUE(model->items().first().isPinned);
    EXPECT_EQ(toasts, QStringList{"success: Pinned"});
    EXPECT_EQ(failures(), failedBefore + 1);

    // Cancelling the confirmation keeps the item and says nothing.
    view->requestDelete(doomed);
    ASSERT_TRUE(view->deleteConfirmation());
    EXPECT_EQ(view->deleteConfirmation()->title(), QStringLiteral("Delete “doomed”?"));
    EXPECT_EQ(view->deleteConfirmation()->message(), QStringLiteral("This can't be undone."));
    EXPECT_TRUE(view->hasOpenDialog());
    view->deleteConfirmation()->cancelButton()->click();
    EXPECT_FALSE(view->pendingDeleteItem());
    EXPECT_FALSE(view->hasOpenDialog());
    EXPECT_EQ(store.fetchAll().size(), 2);

    view->requestDelete(doomed);
    EXPECT_EQ(view->deleteConfirmation()->actionButton()->text(), QStringLiteral("Delete"));
    view->deleteConfirmation()->actionButton()->click();
    EXPECT_EQ(store.fetchAll().size(), 1);
    EXPECT_EQ(toasts.last(), QStringLiteral("info: Deleted"));

    // A click on a row pastes that item into the application recorded at show.
    int announced = 0;
    QObject::connect(view.get(), &HistoryPanelView::didPasteBack, [&] { ++announced; });
    deliver();
    view->activateItem(model->items().first());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(pasteboard.string(PasteboardType::string), QStringLiteral("kept"));

    view->settingsButton()->click();
    EXPECT_EQ(settingsOpened, 1);
}

// The rest of a long search result arrives below the first rows shown: the list is not
// reset, so the rows in view, the scroll position and the selection stay as they are.
TEST_F(HistoryPanelViewTest, theRestOfASearchResultKeepsTheListWhereItIs)
{
    // More than the view lays out in one batch.
    for (int i = 0; i < 500; ++i)
        storeText(QStringLiteral("word %1").arg(i), 1000 - i);
    start();
    view->resize(760, 480);
    view->show();
    repository.holdWholeResults = true;
    model->setSearchQuery(QStringLiteral("word"));
    settle();
    ASSERT_FALSE(model->itemsAreComplete());
    auto *list = view->findChild<QListView *>();
    auto *rows = qobject_cast<HistoryListModel *>(list->model());
    ASSERT_TRUE(list && rows);
    model->setSelectedIndex(12);
    QCoreApplication::processEvents();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 90);
    QCoreApplication::processEvents();
    const int scrolled = list->verticalScrollBar()->value();
    const QModelIndex top = list->indexAt(QPoint(10, 10));
    const int resets = rows->resetCount();
    ASSERT_GT(scrolled, 0);

    const QImage shown = list->viewport()->grab().toImage();
    repository.releaseWholeResults();
    // Laid out at once: a repaint before the next turn shows the same rows, not an empty list.
    EXPECT_EQ(list->viewport()->grab().toImage(), shown);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(rows->rowCount(), 500);
    EXPECT_EQ(rows->resetCount(), resets);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(list->indexAt(QPoint(10, 10)), top);
    EXPECT_EQ(list->selectionModel()->selectedIndexes(), QModelIndexList{rows->index(12)});
    EXPECT_GT(list->verticalScrollBar()->maximum(), scrolled);
}

// The ages of the rows and of the preview's "Copied" line, told against one reference time
// that is taken anew on every change of the panel's state and on a timer while it is open.
enum class AgeTrigger { none, selection, search, filter, timer };
struct AgeCase
{
    const char *name;
    int copiedBeforeShow;   // seconds
    int refreshedAfterShow; // seconds
    AgeTrigger trigger;
    const char *age;
};

class PanelAgesTest : public HistoryPanelViewTest, public ::testing::WithParamInterface<AgeCase>
{
};

TEST_P(PanelAgesTest, rowAndPreviewTellTheSameFreshAge)
{
    const AgeCase &c = GetParam();
    const QDateTime shown(QDate(2024, 6, 12), QTime(9, 30), Qt::UTC);
    const QDateTime copied = shown.addSecs(-c.copiedBeforeShow);
    for (const QString &text : {QStringLiteral("older"), QStringLiteral("newer")}) {
        store.insertOrBumpDuplicate(ClipboardItem{.kind = Kind::text,
                                                  .textContent = text,
                                                  .previewTitle = text,
                                                  .contentHash = text,
                                                  .byteSize = text.size(),
                                                  .createdAt = copied,
                                                  .lastCopiedAt = copied});
    }
    makeModel();
    settle();
    time.setNow(shown);
    makeView();
    view->show();

    const QDateTime later = shown.addSecs(c.refreshedAfterShow);
    switch (c.trigger) {
    case AgeTrigger::none:
        break;
    case AgeTrigger::selection:
        time.setNow(later);
        perform(Command::navigateDown);
        break;
    case AgeTrigger::search:
        time.setNow(later);
        model->setSearchQuery(QStringLiteral("e"));
        break;
    case AgeTrigger::filter:
        time.setNow(later);
        model->setSelectedKindFilter(Kind::text);
        break;
    case AgeTrigger::timer:
        time.advance(std::chrono::seconds(c.refreshedAfterShow));
        break;
    }

    const std::optional<ClipboardItem> selected = model->selectedItem();
    ASSERT_TRUE(selected);
    const QDateTime reference = view->listModel()->referenceDate();
    EXPECT_EQ(ClipboardFormatting::relativeDateString(selected->lastCopiedAt, reference),
              QString::fromUtf8(c.age));
    QString copiedLine;
    for (const PreviewMetadataRow &row : view->previewPane()->metadataRows())
        if (row.label == QStringLiteral("Copied"))
            copiedLine = row.value;
    EXPECT_EQ(copiedLine, QString::fromUtf8(c.age));
}

// Ages are refreshed on a timer only while the panel shows: a hidden panel wakes nothing,
// and tells the ages anew when it shows again.
TEST_F(HistoryPanelViewTest, onlyAShownPanelPlansItsAgeRefresh)
{
    storeText(QStringLiteral("fresh"), 5);
    start();
    const int hidden = time.pendingCount();
    view->show();
    EXPECT_EQ(time.pendingCount(), hidden + 1);
    view->hide();
    EXPECT_EQ(time.pendingCount(), hidden);
    perform(Command::navigateDown);
    EXPECT_EQ(time.pendingCount(), hidden);

    time.advance(std::chrono::minutes(5));
    view->show();
    EXPECT_EQ(view->listModel()->referenceDate(), time.now());
}

INSTANTIATE_TEST_SUITE_P(
    Ages, PanelAgesTest,
    ::testing::Values(AgeCase{"justCopied", 0, 0, AgeTrigger::none, "now"},
                      AgeCase{"atShow", 34, 0, AgeTrigger::none, "34 sec. ago"},
                      AgeCase{"selectionMoves", 12, 22, AgeTrigger::selection, "34 sec. ago"},
                      AgeCase{"searchTyped", 0, 40, AgeTrigger::search, "40 sec. ago"},
                      AgeCase{"filterChosen", 0, 50, AgeTrigger::filter, "50 sec. ago"},
                      AgeCase{"secondsCountEverySecond", 0, 1, AgeTrigger::timer, "1 sec. ago"},
                      AgeCase{"secondsIntoMinutes", 30, 45, AgeTrigger::timer, "1 min. ago"},
                      AgeCase{"minutesWaitForTheMinute", 150, 59, AgeTrigger::timer, "2 min. ago"},
                      AgeCase{"minutesMoveOnTheMinute", 150, 60, AgeTrigger::timer, "3 min. ago"}),
    [](const ::testing::TestParamInfo<AgeCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tolvi
