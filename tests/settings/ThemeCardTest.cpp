/*
 * Tests the theme cards: ThemePreviewCard for the grid and CompactThemeCard for the list. A card
 * takes a theme, an active flag, callbacks in ThemeCardActions and a preview palette. The tests
 * check that hidden hover buttons let the card be selected, that layout differs with and without
 * buttons, and that the border colour and width follow the card's state. They also check that the
 * compact card's active mark yields to the buttons, and save a gallery image for each look.
 */
#include "settings/ThemeCard.h"
#include "DesignSystem/SymbolGlyphs.h"
#include "ThemesFixture.h"

#include <QHBoxLayout>

namespace tolvi {
namespace {

using test::galleryLooks;

class ThemeCards : public test::ThemesTest
{
protected:
    // Counts how often each card callback ran.
    struct Calls
    {
        int select = 0;
        int edit = 0;
        int remove = 0;
    };

    // Built-in themes get only onSelect. The next tests show that cards given no onEdit or
    // onDelete have no edit or remove button.
    ThemeCardActions actions(Calls &calls, bool imported)
    {
        ThemeCardActions a;
        a.onSelect = [&calls] { ++calls.select; };
        if (imported) {
            a.onEdit = [&calls] { ++calls.edit; };
            a.onDelete = [&calls] { ++calls.remove; };
        }
        return a;
    }

    // Works for both card types. Height comes from heightForWidth when the card supports it,
    // otherwise from its size hint, and the card sits 10 px inside its host on every side.
    template <typename Card>
    Card *makeCard(QWidget &host, const TolviThemeDefinition &theme, bool active, Calls &calls,
                   bool imported, int width)
    {
        auto *card = new Card(theme, active, actions(calls, imported),
                              ThemePreviewPalette(theme, *manager), *manager, &host);
        const int height =
            card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
        card->setGeometry(10, 10, width, height);
        host.resize(width + 20, height + 20);
        host.show();
        return card;
    }

    // An imported theme with only a light set. Its borderCard is the resting border expected
    // later, and its backgroundWindow is the colour the border is blended over in the pixel check.
    const char *sunrise =
        R"({"name":"Sunrise","light":{"backgroundWindow":"#FFF4E0","backgroundCard":"#FFE7C2",
        "borderCard":"#E0A060","textPrimary":"#3A2410","textSecondary":"#8A6A50","accent":"#E0602A",
        "categoryLink":"#2A8AE0","categoryImage":"#40A040"}})";
};

TEST_F(ThemeCards, HiddenHoverButtonsTakeNoClicksSoTheCornerSelects)
{
    const TolviThemeDefinition theme = importTheme(sunrise);
    QWidget host;
    Calls calls;
    auto *card = makeCard<ThemePreviewCard>(host, theme, false, calls, true, 180);
    ASSERT_NE(card->editButton(), nullptr);
    ASSERT_NE(card->removeButton(), nullptr);
    // Edit, then remove, 6 px in from the top-right corner.
    EXPECT_EQ(card->removeButton()->geometry(), QRect(180 - 6 - 20, 6, 20, 20));
    EXPECT_EQ(card->editButton()->geometry(), QRect(180 - 6 - 20 - 4 - 20, 6, 20, 20));
    const QPoint corner = card->removeButton()->geometry().center();

    // Not hovered, a click on the remove button's centre reaches the card and selects it.
    test::clickAt(card, corner);
    EXPECT_EQ(calls.select, 1);
    EXPECT_EQ(calls.remove, 0);

    test::pointerEnters(card);
    EXPECT_TRUE(card->isHovering());
    // Hovered, the same points hit remove and edit, and the select count stays at 1.
    test::clickAt(card, corner);
    test::clickAt(card, card->editButton()->geometry().center());
    EXPECT_EQ(calls.select, 1);
    EXPECT_EQ(calls.remove, 1);
    EXPECT_EQ(calls.edit, 1);
    EXPECT_EQ(card->editButton()->toolTip(), QStringLiteral("Edit this imported theme"));
    EXPECT_EQ(card->removeButton()->toolTip(), QStringLiteral("Remove this imported theme"));

    // Once the pointer leaves, the corner selects again, bringing select to 2.
    test::pointerLeaves(card);
    test::clickAt(card, corner);
    EXPECT_EQ(calls.select, 2);
    EXPECT_EQ(calls.remove, 1);
}

TEST_F(ThemeCards, BuiltInCardsHaveNoButtonsAndTheirNameTakesTheTrailingRoom)
{
    const TolviThemeDefinition imported = importTheme(sunrise);
    QWidget host;
    Calls calls;
    auto *builtIn =
        makeCard<CompactThemeCard>(host, TolviPresetThemes::gruvbox(), false, calls, false, 200);
    auto *own = makeCard<CompactThemeCard>(host, imported, false, calls, true, 200);
    EXPECT_EQ(builtIn->editButton(), nullptr);
    EXPECT_EQ(builtIn->removeButton(), nullptr);
    EXPECT_NE(own->editButton(), nullptr);
    // The built-in card's name is 34 px (26 + 8) wider, which is the room the imported card keeps
    // for its buttons.
    EXPECT_EQ(builtIn->nameBox().width(), own->nameBox().width() + 26 + 8);

    auto *grid =
        makeCard<ThemePreviewCard>(host, TolviPresetThemes::gruvbox(), true, calls, false, 180);
    EXPECT_EQ(grid->editButton(), nullptr);
    EXPECT_EQ(grid->removeButton(), nullptr);
}

TEST_F(ThemeCards, BorderShowsActiveAndHoverInTheAppliedAccentAndRestsInTheThemesOwnColour)
{
    // A preset theme is applied so the applied accent is distinct from Sunrise's own colours.
    manager->select(TolviPresetThemes::gruvbox());
    const QColor applied = themed(TolviTheme::Border::selectedCard, false);
    QColor faint = applied;
    // A hovered, inactive card draws the applied colour at 45% of its alpha.
    faint.setAlphaF(faint.alphaF() * 0.45f);
    const TolviThemeDefinition theme = importTheme(sunrise);

    struct Case
    {
        bool active;
        bool hovering;
        QColor color;
        qreal width;
    };
    // Active cards get the 2 px applied border whether hovered or not. An inactive hovered card
    // gets the faint 1 px one, and a resting card gets Sunrise's borderCard at 1 px.
    const Case cases[] = {
        {true, false, applied, 2},
        {true, true, applied, 2},
        {false, true, faint, 1},
        {false, false, QColor(0xE0, 0xA0, 0x60), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << " hovering " << c.hovering);
        QWidget host;
        Calls calls;
        auto *card = makeCard<ThemePreviewCard>(host, theme, c.active, calls, true, 180);
        card->setHovering(c.hovering);
        EXPECT_EQ(card->border().color.rgba(), c.color.rgba());
        EXPECT_EQ(card->border().width, c.width);
        // Drawn inside the outline along the straight part of the left edge.
        const QImage image = card->grab().toImage();
        // Column 0 at y = 60 lies on the straight left edge, where the border colour should appear
        // blended over the card's window colour, within 6.
        EXPECT_TRUE(test::near(test::pixelAt(image, {0, 60}),
                               test::over(c.color, QColor(0xFF, 0xF4, 0xE0)), 6));
    }
}

TEST_F(ThemeCards, CompactActiveMarkGivesWayToTheButtonsWhileHovered)
{
    const TolviThemeDefinition theme = importTheme(sunrise);
    QWidget host;
    Calls calls;
    auto *card = makeCard<CompactThemeCard>(host, theme, true, calls, true, 200);
    // The slot is the area both buttons cover, which is where the compact card draws its active
    // mark when not hovered.
    const QRect slot = card->editButton()->geometry().united(card->removeButton()->geometry());
    const QColor accent(0xE0, 0x60, 0x2A);
    const QColor secondary(0x8A, 0x6A, 0x50);

    QImage image = card->grab().toImage();
    // Not hovered, the accent mark is drawn in the slot and no remove glyph in textSecondary is.
    EXPECT_TRUE(test::anyPixelNear(image, slot, accent, 30));
    EXPECT_FALSE(test::anyPixelNear(image, card->removeButton()->geometry(), secondary, 10));

    test::pointerEnters(card);
    // settle runs the hover fade to its end before the card is grabbed.
    test::settle();
    EXPECT_NEAR(card->hoverOpacity(), 1, 0.02);
    image = card->grab().toImage();
    EXPECT_FALSE(test::anyPixelNear(image, slot, accent, 30));
    EXPECT_TRUE(test::anyPixelNear(image, card->removeButton()->geometry(), secondary, 30));

    test::pointerLeaves(card);
    test::settle();
    EXPECT_NEAR(card->hoverOpacity(), 0, 0.02);
    // After the pointer leaves and the fade ends, the mark is back.
    EXPECT_TRUE(test::anyPixelNear(card->grab().toImage(), slot, accent, 30));
}

TEST_F(ThemeCards, Gallery)
{
    const TolviThemeDefinition imported = importTheme(sunrise);
    // For each look, a 600×200 host holds a row of four preview cards above a row of four compact
    // cards.
    for (const auto &look : galleryLooks) {
        use(look);
        auto host = test::makeHost(themed(TolviTheme::Background::window, look.dark));
        host->resize(600, 200);
        auto *row = new QHBoxLayout;
        auto *column = new QVBoxLayout(host.get());
        column->addLayout(row);
        Calls calls;
        const TolviThemeDefinition themes[] = {TolviPresetThemes::defaultTheme(),
                                               TolviPresetThemes::gruvbox(),
                                               TolviPresetThemes::solarized(), imported};
        auto *compact = new QHBoxLayout;
        column->addLayout(compact);
        for (const auto &theme : themes) {
            // A preview card is active only for the applied theme, while its compact card also
            // marks the imported theme active.
            const bool active = theme.id == manager->current().id;
            const bool own = theme.id == imported.id;
            auto *card =
                new ThemePreviewCard(theme, active, actions(calls, own),
                                     ThemePreviewPalette(theme, *manager), *manager, host.get());
            card->setFixedSize(140, card->heightForWidth(140));
            row->addWidget(card);
            auto *small =
                new CompactThemeCard(theme, active || own, actions(calls, own),
                                     ThemePreviewPalette(theme, *manager), *manager, host.get());
            small->setFixedSize(140, small->sizeHint().height());
            compact->addWidget(small);
            // The imported preview card is forced into hover so the gallery shows its buttons.
            if (own) {
                card->setHovering(true);
            }
        }
        host->show();
        test::settle();
        const QPixmap picture = host->grab();
        test::saveToGallery(picture, QStringLiteral("theme-cards-%1").arg(look.tag()));
        // The cards stand on the window colour of the look.
        EXPECT_EQ(picture.size(), QSize(600, 200));
        // The bottom-right pixel lies outside every card, so it must be the look's window colour.
        EXPECT_TRUE(
            test::near(picture.toImage().pixelColor(picture.width() - 2, picture.height() - 2),
                       themed(TolviTheme::Background::window, look.dark)))
            << look.tag().toStdString();
        // Building and painting the cards must call none of their actions.
        EXPECT_EQ(calls.select + calls.edit + calls.remove, 0);
    }
}

} // namespace
} // namespace tolvi
