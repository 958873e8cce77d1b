/*
 * Tests the history row in three layers. First come the pure functions: layoutHistoryItemRow's
 * trailing area and title width, hitTestHistoryItemRow, title shortening and slot badge text. Then
 * the HistoryItemRow fixture paints rows through HistoryItemRowDelegate into a 2x image and
 * samples pixels against theme colours, with each expected translucent colour composited over the
 * window fill by test::over. Finally, with the delegate attached to a shown QListView, the tests
 * check click signals, tooltips and the hover animation. The fixture's delegate reads slot
 * shortcuts through a callback on boundSlots, so a test can change bindings between paints.
 */
#include "FeatureHistoryUI/HistoryItemRowDelegate.h"
#include "FeatureHistoryUI/HistoryItemRowLayout.h"
#include "FeatureHistoryUI/HistoryKindStyle.h"
#include "HistoryRowFixture.h"

#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviSystemColors.h"

#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace tolvi {
namespace {

using test::appendHeaderRow;
using test::appendItemRow;
using test::galleryLooks;
using test::historyItem;

// The expected coordinates below are derived from this width. The trailing area's right edge is
// 360 - 20 = 340, it is 48 wide, and the title ends 8 px before it, at 284.
constexpr int rowWidth = 360;

// Which trailing elements a row shows in each state, and what the pin button says.
TEST(HistoryItemRowLayoutTest, TrailingAreaFollowsPinSlotAndHover)
{
    // One combination of pinned, slot and hover, with the trailing parts it must produce. An empty
    // pinSymbol means neither the pin nor the delete button is expected, and an empty pinHelp
    // means no help text.
    struct Case
    {
        bool pinned;
        int slot;
        bool hover;
        bool pinMark;
        bool slotBadge;
        const char *pinSymbol; // empty: no buttons
        const char *pinHelp;
    };
    const Case cases[] = {
        {false, 0, false, false, false, "", ""},
        {true, 0, false, true, false, "", ""}, // index 9 and beyond: pin mark only
        {false, 3, false, false, true, "", ""},
        {true, 9, false, true, true, "", ""},
        {false, 1, true, false, false, "pin", "Pin"},
        {true, 2, true, false, false, "pin.slash", "Unpin"},
        {true, 0, true, false, false, "pin.slash", "Unpin"},
    };
    // Taken from the first layout and then compared against every later case and selection state.
    // A title therefore ends at one x whatever the trailing area shows, and the final check pins
    // that x to 284.
    std::optional<qreal> titleRight;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pinned " << c.pinned << " slot " << c.slot << " hover " << c.hover);
        // Each case runs both unselected and selected, so selection must not change any trailing
        // part.
        for (const bool selected : {false, true}) {
            const HistoryItemRowLayout layout = layoutHistoryItemRow(
                QRectF(0, 0, rowWidth, 50),
                {c.pinned, c.slot, c.hover, selected, QString::number(c.slot)});
            EXPECT_EQ(layout.pinMark.has_value(), c.pinMark);
            EXPECT_EQ(layout.slotBadge.has_value(), c.slotBadge);
            // A pinSymbol is non-empty when its first character is not NUL, and only then are both
            // buttons expected.
            const bool buttons = *c.pinSymbol != 0;
            EXPECT_EQ(layout.pinButton.has_value(), buttons);
            EXPECT_EQ(layout.deleteButton.has_value(), buttons);
            EXPECT_EQ(layout.pinSymbol, QLatin1String(c.pinSymbol));
            EXPECT_EQ(layout.pinHelp, QLatin1String(c.pinHelp));
            // Whatever the trailing area holds, it keeps its 48 px, so every title ends alike.
            EXPECT_EQ(layout.trailing.width(), 48);
            EXPECT_EQ(layout.trailing.right(), rowWidth - 20);
            if (!titleRight)
                titleRight = layout.title.right();
            EXPECT_EQ(layout.title.right(), *titleRight);
            for (const auto &part :
                 {layout.pinMark, layout.slotBadge, layout.pinButton, layout.deleteButton}) {
                if (part) {
                    // Widening the trailing rect by one pixel above and below lets a part overhang
                    // it vertically by at most 1 px. Horizontally, each part must still lie fully
                    // inside it.
                    EXPECT_TRUE(layout.trailing.adjusted(0, -1, 0, 1).contains(*part));
                }
            }
        }
    }
    EXPECT_EQ(*titleRight, rowWidth - 20 - 48 - 8);
}

TEST(HistoryItemRowLayoutTest, SlotBadgeGrowsWithItsTextAndSitsRightOfThePinMark)
{
    const HistoryItemRowLayout digit =
        layoutHistoryItemRow(QRectF(0, 0, rowWidth, 50), {true, 4, false, false, "4"});
    ASSERT_TRUE(digit.slotBadge && digit.pinMark);
    // A one-character badge measures 22 by 16 and is flush with the trailing area's right edge.
    // The pin mark ends 2 px left of the badge.
    EXPECT_EQ(digit.slotBadge->width(), 16 + 6);
    EXPECT_EQ(digit.slotBadge->height(), 16);
    EXPECT_EQ(digit.slotBadge->right(), digit.trailing.right());
    EXPECT_EQ(digit.pinMark->right(), digit.slotBadge->left() - 2);
    // The three-character text "F14" must give a wider badge than the digit "4".
    const HistoryItemRowLayout chord = layoutHistoryItemRow(
        QRectF(0, 0, rowWidth, 50), {false, 4, false, false, QStringLiteral("F14")});
    EXPECT_GT(chord.slotBadge->width(), digit.slotBadge->width());
}

TEST(HistoryItemRowLayoutTest, ClicksLandOnTheButtonsOnlyWhereTheyAre)
{
    // The row starts at y 100, so the hit test works in the same absolute coordinates as the
    // layout. That is why a point at y 90 falls outside the row.
    const HistoryItemRowLayout hovered =
        layoutHistoryItemRow(QRectF(0, 100, rowWidth, 50), {false, 1, true, false, "1"});
    EXPECT_EQ(hitTestHistoryItemRow(hovered, hovered.pinButton->center()),
              HistoryItemRowHit::pinButton);
    EXPECT_EQ(hitTestHistoryItemRow(hovered, hovered.deleteButton->center()),
              HistoryItemRowHit::deleteButton);
    EXPECT_EQ(hitTestHistoryItemRow(hovered, hovered.title.center()), HistoryItemRowHit::row);
    // The gap between the title and the trailing area, and the padding, still select.
    EXPECT_EQ(hitTestHistoryItemRow(hovered, QPointF(hovered.title.right() + 4, 125)),
              HistoryItemRowHit::row);
    // The point (3, 102) lies in the row's left padding, outside the title, and still counts as
    // the row.
    EXPECT_EQ(hitTestHistoryItemRow(hovered, QPointF(3, 102)), HistoryItemRowHit::row);
    EXPECT_EQ(hitTestHistoryItemRow(hovered, QPointF(10, 90)), HistoryItemRowHit::none);
    // Without hover there are no buttons: the same point selects.
    const HistoryItemRowLayout plain =
        layoutHistoryItemRow(QRectF(0, 100, rowWidth, 50), {false, 1, false, false, "1"});
    // The plain layout has no buttons, so the hovered layout's pin-button centre must hit the row.
    EXPECT_EQ(hitTestHistoryItemRow(plain, hovered.pinButton->center()), HistoryItemRowHit::row);
}

TEST(HistoryItemRowLayoutTest, TitleStaysOnOneLineCutAtItsEnd)
{
    const QFontMetricsF metrics(HistoryItemRowFonts::standard().title);
    // The ellipsis is a single QChar, so chopped(1) below removes exactly it, and what remains
    // must be a prefix of the original.
    const QString ellipsis(QChar(0x2026));
    EXPECT_EQ(historyItemRowTitle(QStringLiteral("Hello world"), metrics, 400),
              QStringLiteral("Hello world"));
    // Only the first line is kept, followed by an ellipsis, even though 400 px would fit both
    // lines.
    EXPECT_EQ(historyItemRowTitle(QStringLiteral("first line\nsecond line"), metrics, 400),
              QStringLiteral("first line") + ellipsis);
    const QString longTitle =
        QStringLiteral("A rather long title that cannot possibly fit in so little room");
    const QString cut = historyItemRowTitle(longTitle, metrics, 120);
    EXPECT_TRUE(cut.endsWith(ellipsis));
    EXPECT_TRUE(longTitle.startsWith(cut.chopped(1)));
    // The shortened title, ellipsis included, must fit the 120 px it was given.
    EXPECT_LE(metrics.horizontalAdvance(cut), 120);
    // A NUL in a copied text shows as the replacement character, with what follows it.
    EXPECT_EQ(historyItemRowTitle(QStringLiteral("before") + QChar(0) + QStringLiteral("after"),
                                  metrics, 400),
              QStringLiteral("before\uFFFDafter"));
}

TEST(HistoryItemRowLayoutTest, SlotBadgeShowsTheShortcutElseTheDigit)
{
    // Both a missing shortcut and an empty string fall back to the digit, and a shortcut equal to
    // the digit gives that same text.
    EXPECT_EQ(slotBadgeText(3, std::nullopt), QStringLiteral("3"));
    EXPECT_EQ(slotBadgeText(3, QString()), QStringLiteral("3"));
    EXPECT_EQ(slotBadgeText(3, QStringLiteral("3")), QStringLiteral("3"));
    EXPECT_EQ(slotBadgeText(3, QStringLiteral("F3")), QStringLiteral("F3"));
}

// The delegate is built from the base fixture's manager and a slot callback. The callback returns
// "F<slot>" while boundSlots is set and nullopt otherwise, so flipping the flag changes bindings
// without rebuilding the delegate.
class HistoryItemRow : public test::ThemedWidgetTest
{
protected:
    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        delegate = std::make_unique<HistoryItemRowDelegate>(
            *manager, [this](int slot) -> std::optional<QString> {
                if (boundSlots)
                    return QStringLiteral("F%1").arg(slot);
                return std::nullopt;
            });
    }
    void TearDown() override
    {
        // The delegate is destroyed before the base TearDown, which reverses the order of
        // construction from *manager.
        delegate.reset();
        ThemedWidgetTest::TearDown();
    }

    // Only the rect and state are set. State_Enabled is always on, and State_Selected and
    // State_MouseOver follow the flags.
    QStyleOptionViewItem optionFor(const QRect &rect, bool selected, bool hovered)
    {
        QStyleOptionViewItem option;
        option.rect = rect;
        option.state = QStyle::State_Enabled;
        if (selected)
            option.state |= QStyle::State_Selected;
        if (hovered)
            option.state |= QStyle::State_MouseOver;
        return option;
    }

    // Paints the model's rows one under the other on the window colour, each in the state
    // `stateOf` gives for its row.
    QImage render(QStandardItemModel &model, bool dark,
                  const std::function<std::pair<bool, bool>(int row)> &stateOf)
    {
        // The image holds the rows plus 16 logical pixels, and painting starts at y 4. The pixel
        // checks below therefore add 4 to each row offset.
        int height = 8;
        for (int row = 0; row < model.rowCount(); ++row)
            height += delegate->sizeHint(QStyleOptionViewItem(), model.index(row, 0)).height();
        // The size is doubled with a device pixel ratio of 2, so the painter and the rect math
        // stay in logical pixels.
        QImage image(QSize(rowWidth, height + 8) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // Filling with the window colour gives translucent row fills a known background to be
        // composited over.
        image.fill(themed(TolviTheme::Background::window, dark));
        QPainter painter(&image);
        int y = 4;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            const int h = delegate->sizeHint(QStyleOptionViewItem(), index).height();
            // stateOf returns the pair (selected, hovered) for the row being painted.
            const auto [selected, hovered] = stateOf(row);
            delegate->paint(&painter, optionFor(QRect(0, y, rowWidth, h), selected, hovered),
                            index);
            y += h;
        }
        return image;
    }

    bool boundSlots = false;
    std::unique_ptr<HistoryItemRowDelegate> delegate;
};

TEST_F(HistoryItemRow, HeadersAreShorterThanItemRowsAndEveryItemRowIsAlike)
{
    QStandardItemModel model;
    appendHeaderRow(model, QStringLiteral("Pinned"));
    appendItemRow(model, historyItem(ClipboardItemKind::text, QStringLiteral("short"), 1), 1);
    appendItemRow(model,
                  historyItem(ClipboardItemKind::image, QStringLiteral("Image 1200 × 800"), 2), 0);
    const QSize header = delegate->sizeHint(QStyleOptionViewItem(), model.index(0, 0));
    const QSize row = delegate->sizeHint(QStyleOptionViewItem(), model.index(1, 0));
    // Item rows of different kinds and slots must report the same size hint.
    EXPECT_EQ(row, delegate->sizeHint(QStyleOptionViewItem(), model.index(2, 0)));
    // The item row's lower bound is 9 + 26 + 9 = 44 px, and the header's bound below is 4 + 10 + 2
    // = 16 px.
    EXPECT_GE(row.height(), 9 + 26 + 9);
    EXPECT_LT(header.height(), row.height());
    EXPECT_GE(header.height(), 4 + 10 + 2);
}

TEST_F(HistoryItemRow, SelectedRowIsFilledWithTheAccentAndDrawsInTheContrastingColour)
{
    for (const auto &look : galleryLooks) {
        use(look);
        SCOPED_TRACE(look.tag().toStdString());
        QStandardItemModel model;
        appendItemRow(
            model, historyItem(ClipboardItemKind::link, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), 1),
            1);
        appendItemRow(
            model, historyItem(ClipboardItemKind::link, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), 2),
            2);
        const QImage image = render(model, look.dark, [](int row) {
            return std::pair{row == 0, false};
        });
        const int h = delegate->sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height();
        const QColor window = themed(TolviTheme::Background::window, look.dark);
        const QColor accent = themed(TolviTheme::TextColor::accent, look.dark);
        // The selection fill is the accent at 0.85 alpha, and the expected pixel is that fill
        // composited over the window.
        QColor fill = accent;
        fill.setAlphaF(0.85f);
        // Between the title column and the trailing area: only the row's highlight.
        const QPointF gap(rowWidth - 20 - 48 - 4, 4 + h / 2.0);
        EXPECT_TRUE(test::near(test::pixelAt(image, gap), test::over(fill, window)));
        // The same point one row lower belongs to the unselected row, which shows only the window.
        EXPECT_TRUE(test::near(test::pixelAt(image, gap + QPointF(0, h)), window));
        // Outside the 6 px inset the selected row leaves the window as it is.
        EXPECT_TRUE(test::near(test::pixelAt(image, QPointF(2, 4 + h / 2.0)), window));

        const QColor onSelected =
            TolviTheme::TextColor::onSelectedRow(*manager, look.dark).toQColor();
        const QColor primary = themed(TolviTheme::TextColor::primary, look.dark);
        // The title column starts at x 56 (20 padding + 26 badge + 10 gap) and y 13 (4 image
        // margin + 9 row padding). A tolerance of 40 lets antialiased glyph pixels match.
        const QRect title(20 + 26 + 10, 4 + 9, 100, 16);
        EXPECT_TRUE(
            test::anyPixelNear(image, title, test::over(onSelected, test::over(fill, window)), 40));
        EXPECT_TRUE(test::anyPixelNear(image, title.translated(0, h), primary, 40));

        // The kind badge is the link tint on either row.
        const QColor tint = themed(kindTint(ClipboardItemKind::link), look.dark);
        // x 23 is 3 px into the kind badge, sampled at the vertical centre of the second,
        // unselected row.
        EXPECT_TRUE(test::near(test::pixelAt(image, QPointF(20 + 3, 4 + h / 2.0 + h)), tint, 3));
        // The slot keycap keeps the card colour and the secondary text on the selected row.
        const QColor card = themed(TolviTheme::Background::card, look.dark);
        // x 338 is 2 px inside the trailing right edge, 6 px above the row centre, within the slot
        // keycap of the selected row.
        EXPECT_TRUE(test::near(test::pixelAt(image, QPointF(rowWidth - 20 - 2, 4 + h / 2.0 - 6)),
                               test::over(card, test::over(fill, window)), 3));
    }
}

TEST_F(HistoryItemRow, HoveredRowShowsItsButtonsInsteadOfPinMarkAndSlot)
{
    QStandardItemModel model;
    appendItemRow(model, historyItem(ClipboardItemKind::text, QStringLiteral("pinned"), 1, 5, true),
                  1);
    const QColor window = themed(TolviTheme::Background::window, false);
    const QColor secondary = test::over(themed(TolviTheme::TextColor::secondary, false), window);
    const QColor primary = themed(TolviTheme::TextColor::primary, false);
    const QImage plain = render(model, false, [](int) { return std::pair{false, false}; });
    const QImage hovered = render(model, false, [](int) { return std::pair{false, true}; });
    // The rect matches where render paints the single row, so the layout's rects index straight
    // into the rendered images.
    const QStyleOptionViewItem option = optionFor(QRect(0, 4, rowWidth, 50), false, false);
    const HistoryItemRowLayout plainLayout = delegate->layoutFor(option, model.index(0, 0));
    // The item is pinned, so its unhovered layout must carry a pin mark, drawn in the secondary
    // colour over the window.
    ASSERT_TRUE(plainLayout.pinMark);
    EXPECT_TRUE(test::anyPixelNear(plain, plainLayout.pinMark->toRect(), secondary, 30));
    const QColor card = themed(TolviTheme::Background::card, false);
    // This point is 1.5 px inside the badge's left edge at its vertical centre. It shows the card
    // colour without hover and something else once the hover buttons replace the badge.
    const QPointF keycapEdge(plainLayout.slotBadge->left() + 1.5,
                             plainLayout.slotBadge->center().y());
    EXPECT_TRUE(test::near(test::pixelAt(plain, keycapEdge), card, 3));
    EXPECT_FALSE(test::near(test::pixelAt(hovered, keycapEdge), card, 3));
    const HistoryItemRowLayout hoverLayout =
        delegate->layoutFor(optionFor(QRect(0, 4, rowWidth, 50), false, true), model.index(0, 0));
    const QColor hoverFill = tolviPaletteRowFill(false, true, *manager, false);
    const QColor buttonFill = TolviSystemColors::primaryLabel(false).withOpacity(0.08).toQColor();
    // The expected delete-button pixel is the primary text over an 8% primary-label fill, over the
    // hover fill, over the window.
    EXPECT_TRUE(test::anyPixelNear(
        hovered, hoverLayout.deleteButton->toRect(),
        test::over(primary, test::over(buttonFill, test::over(hoverFill, window))), 30));
}

TEST_F(HistoryItemRow, SlotBadgeTextFollowsTheBoundShortcutAtTheNextPaint)
{
    QStandardItemModel model;
    appendItemRow(model, historyItem(ClipboardItemKind::text, QStringLiteral("one"), 1), 3);
    const QStyleOptionViewItem option = optionFor(QRect(0, 0, rowWidth, 50), false, false);
    // layoutFor asks the slot callback on each call, so setting boundSlots takes effect at the
    // next layout with the same delegate.
    EXPECT_EQ(delegate->layoutFor(option, model.index(0, 0)).slotText, QStringLiteral("3"));
    boundSlots = true;
    EXPECT_EQ(delegate->layoutFor(option, model.index(0, 0)).slotText, QStringLiteral("F3"));
}

class HistoryItemRowInView : public HistoryItemRow
{
protected:
    // The rows are: 0 header, 1 pinned text item with slot 1, 2 header, 3 code item with slot 2.
    // The view must be exposed before any mouse event or visualRect is used.
    void SetUp() override
    {
        HistoryItemRow::SetUp();
        appendHeaderRow(model, QStringLiteral("Pinned"));
        appendItemRow(
            model, historyItem(ClipboardItemKind::text, QStringLiteral("pinned one"), 1, 3, true),
            1);
        appendHeaderRow(model, QStringLiteral("Recent"));
        appendItemRow(model, historyItem(ClipboardItemKind::code, QStringLiteral("int main()"), 2),
                      2);
        view.setModel(&model);
        delegate->attachTo(view);
        view.resize(rowWidth, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QPoint centreOf(const QRectF &rect) { return rect.center().toPoint(); }
    // Builds a layout as if the row were hovered, so its button rects exist even before the
    // pointer reaches the row.
    HistoryItemRowLayout hoveredLayout(int row)
    {
        return delegate->layoutFor(optionFor(view.visualRect(model.index(row, 0)), false, true),
                                   model.index(row, 0));
    }

    QStandardItemModel model;
    QListView view;
};

TEST_F(HistoryItemRowInView, ClicksActivatePinOrDeleteAndNeverMoveTheSelection)
{
    QSignalSpy activated(delegate.get(), &HistoryItemRowDelegate::rowActivated);
    QSignalSpy pin(delegate.get(), &HistoryItemRowDelegate::pinToggleRequested);
    QSignalSpy del(delegate.get(), &HistoryItemRowDelegate::deleteRequested);
    // Items fill the view's width, below their header.
    EXPECT_EQ(view.visualRect(model.index(1, 0)).width(), view.viewport()->width());
    EXPECT_EQ(view.visualRect(model.index(1, 0)).top(),
              view.visualRect(model.index(0, 0)).bottom() + 1);

    // A click on row 3's title emits rowActivated with that row's index.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(hoveredLayout(3).title));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<QModelIndex>().row(), 3);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(*hoveredLayout(1).pinButton));
    ASSERT_EQ(pin.count(), 1);
    EXPECT_EQ(pin.at(0).at(0).value<QModelIndex>().row(), 1);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      centreOf(*hoveredLayout(3).deleteButton));
    ASSERT_EQ(del.count(), 1);
    EXPECT_EQ(del.at(0).at(0).value<QModelIndex>().row(), 3);

    // A header, or a press on one row released on another, does nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(model.index(0, 0)).center());
    // The press and the release land on different rows, so none of the three signals fires.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centreOf(hoveredLayout(1).title));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, centreOf(hoveredLayout(3).title));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(pin.count(), 1);
    EXPECT_EQ(del.count(), 1);
    // None of these clicks, activations included, may change the view's selection.
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

TEST_F(HistoryItemRowInView, HoverButtonsExplainThemselves)
{
    // The option passed is not hovered, yet the points come from the hovered layout. Tooltips must
    // therefore be found where the buttons would appear.
    const auto tip = [&](int row, const QPointF &point) {
        return delegate->toolTipAt(optionFor(view.visualRect(model.index(row, 0)), false, false),
                                   model.index(row, 0), point.toPoint());
    };
    EXPECT_EQ(tip(1, hoveredLayout(1).pinButton->center()), QStringLiteral("Unpin"));
    EXPECT_EQ(tip(3, hoveredLayout(3).pinButton->center()), QStringLiteral("Pin"));
    EXPECT_EQ(tip(3, hoveredLayout(3).deleteButton->center()), QStringLiteral("Delete"));
    EXPECT_EQ(tip(3, hoveredLayout(3).title.center()), std::nullopt);
    EXPECT_EQ(tip(0, view.visualRect(model.index(0, 0)).center()), std::nullopt);
}

// The hover fill and buttons spring in as the pointer enters a row and back out as it moves
// on, rather than switching at once.
TEST_F(HistoryItemRowInView, HoverSpringsInAndOut)
{
    const QModelIndex pinned = model.index(1, 0);
    const QModelIndex code = model.index(3, 0);
    // Reads the delegate's hover progress for an index, from 0 (none) to 1 (full), given the
    // option's hover state.
    const auto amount = [&](const QModelIndex &index, bool hovered) {
        return delegate->hoverAmount(optionFor(view.visualRect(index), false, hovered), index);
    };
    EXPECT_EQ(amount(code, false), 0);

    QTest::mouseMove(view.viewport(), view.visualRect(code).center());
    QCoreApplication::processEvents();
    // Just after the pointer enters the row, the amount is still below half. After 400 ms it must
    // be within 0.02 of 1.
    EXPECT_LT(amount(code, true), 0.5);
    QTest::qWait(400);
    EXPECT_NEAR(amount(code, true), 1, 0.02);

    QTest::mouseMove(view.viewport(), view.visualRect(pinned).center());
    QCoreApplication::processEvents();
    // Moving to the pinned row starts both springs at once: the code row is still mostly hovered
    // while the pinned row has barely begun.
    EXPECT_GT(amount(code, false), 0.5);
    EXPECT_LT(amount(pinned, true), 0.5);
    QTest::qWait(400);
    EXPECT_NEAR(amount(code, false), 0, 0.02);
    EXPECT_NEAR(amount(pinned, true), 1, 0.02);
}

// Pictures of rows for people to look at: every kind, selected, hovered, pinned, with and
// without slot badges, and the section headers.
TEST_F(HistoryItemRow, Gallery)
{
    const std::pair<ClipboardItemKind, const char *> kinds[] = {
        {ClipboardItemKind::text, "Meeting notes: ship the panel on Thursday"},
        {ClipboardItemKind::link, "https://example.org/articles/clipboard-history"},
        {ClipboardItemKind::image, "Image 1920 × 1080"},
        {ClipboardItemKind::file, "quarterly-report-final-v3.pdf"},
        {ClipboardItemKind::video, "screen-recording.mp4"},
        {ClipboardItemKind::audio, "voice memo 12.m4a"},
        {ClipboardItemKind::color, "#FF6B35"},
        {ClipboardItemKind::email, "someone@example.com"},
        {ClipboardItemKind::code, "for (auto &row : rows) { paint(row); }"},
    };
    for (const auto &look : galleryLooks) {
        use(look);
        {
            // The rows as the program draws them: each slot's key alone (the panel names the
            // modifiers once), whether a shortcut is bound to the slot or not.
            QStandardItemModel model;
            appendHeaderRow(model, QStringLiteral("Pinned"));
            appendItemRow(model,
                          historyItem(ClipboardItemKind::text,
                                      QStringLiteral("Pinned and selected"), 100, 90, true),
                          1);
            appendItemRow(model,
                          historyItem(ClipboardItemKind::link, QStringLiteral("Pinned and hovered"),
                                      101, 600, true),
                          2);
            appendHeaderRow(model, QStringLiteral("Recent"));
            int id = 1;
            for (const auto &[kind, title] : kinds) {
                // Ids 1 to 7 get slots 3 to 9, following the two pinned rows' slots 1 and 2. Ids 8
                // and 9 get slot 0, which shows no badge.
                const int slot = id + 2 <= 9 ? id + 2 : 0;
                appendItemRow(model, historyItem(kind, QString::fromUtf8(title), id, id * 7), slot);
                ++id;
            }
            appendItemRow(
                model,
                historyItem(
                    ClipboardItemKind::text,
                    QStringLiteral(
                        "A title long enough that it has to be cut off at the end of the row"),
                    50, 3000, true),
                0);
            // Row 1 (the first pinned item) is painted selected and row 2 hovered. Every other row
            // is plain.
            const QImage image = render(model, look.dark, [](int row) {
                return std::pair{row == 1, row == 2};
            });
            test::saveToGallery(QPixmap::fromImage(image),
                                QStringLiteral("history-rows-%1").arg(look.tag()));

            // Each kind's row carries its badge in the kind's tint of this look.
            int y = 4;
            // y accumulates the row heights in the same order render painted them, so each row's
            // vertical centre is y + h / 2.
            for (int row = 0; row < model.rowCount(); ++row) {
                const int h =
                    delegate->sizeHint(QStyleOptionViewItem(), model.index(row, 0)).height();
                const int kindRow = row - 4; // under the two pinned rows and two headers
                if (kindRow >= 0 && kindRow < int(std::size(kinds))) {
                    const ClipboardItemKind kind = kinds[kindRow].first;
                    // The sample at x 23 is inside the kind badge, compared with that kind's tint
                    // in the current look within a tolerance of 3.
                    EXPECT_TRUE(test::near(test::pixelAt(image, QPointF(20 + 3, y + h / 2.0)),
                                           themed(kindTint(kind), look.dark), 3))
                        << look.tag().toStdString() << " " << kinds[kindRow].second;
                }
                y += h;
            }
        }
    }
}

} // namespace
} // namespace tolvi
