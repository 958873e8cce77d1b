/*
 * Tests ThemeSettingsView through the ThemesTest fixture, which supplies the theme manager, the
 * import window controller, the stored defaults, the appearance and a pasteboard. The pane lists
 * the themes that have a color set for the current appearance and filters them by name. It shows
 * either a grid of preview cards or a compact list, chosen by the string stored under
 * viewStyleKey. Cards are built lazily: only the places in view get a ThemeCard, and revealCard
 * scrolls a theme into view and returns its card. Importing and editing go through the one import
 * window, which outlives the pane, while selecting and removing themes go through the manager.
 */
#include "settings/ThemeSettingsView.h"
#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviModalFooter.h"
#include "ThemesFixture.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ThemeCard.h"
#include "support/GuiTurnMeter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <iostream>

namespace tolvi {
namespace {

using test::galleryLooks;

// A theme with only a light set, so once imported it is listed only in the light appearance.
const char *lightOnly =
    R"({"name":"Paper Mint","light":{"backgroundWindow":"#F4FBF7","backgroundCard":"#E4F4EA","accent":"#1E9E6A"}})";
// A theme with only a dark set, so it is listed only in the dark appearance.
const char *darkOnly =
    R"({"name":"Deep Sea","dark":{"backgroundWindow":"#0B1A2A","backgroundCard":"#13263A","accent":"#4FC3F7","categoryLink":"#F78C6C"}})";

class ThemesPane : public test::ThemesTest
{
protected:
    // Builds the pane on the fixture's import window, manager and defaults, then shows it at the
    // given size. It processes events once so that the layout and the first visible cards exist
    // before the test inspects them.
    std::unique_ptr<ThemeSettingsView> makePane(QSize size = {600, 480})
    {
        auto pane = std::make_unique<ThemeSettingsView>(*importWindow, *manager, defaults);
        pane->resize(size);
        pane->show();
        QCoreApplication::processEvents();
        return pane;
    }

    static QStringList names(const QList<ThemeCard *> &cards)
    {
        QStringList result;
        for (const ThemeCard *card : cards)
            result.append(card->theme().name);
        return result;
    }

    static QStringList names(const QList<TolviThemeDefinition> &themes)
    {
        QStringList result;
        for (const auto &theme : themes)
            result.append(theme.name);
        return result;
    }

    // The card of the shown theme with that name, scrolled into view (cards are built only
    // there); null when no such theme is shown.
    ThemeCard *card(ThemeSettingsView &pane, const QString &name)
    {
        // Only shownThemes is searched, so a theme that is installed but hidden by the filter or
        // by the appearance gives null.
        for (const TolviThemeDefinition &theme : pane.shownThemes())
            if (theme.name == name)
                return pane.revealCard(theme.id);
        return nullptr;
    }
};

TEST_F(ThemesPane, ListsTheThemesWithTheirOwnSetForTheAppearanceInInstalledOrder)
{
    const TolviThemeDefinition mint = importTheme(lightOnly);
    const TolviThemeDefinition sea = importTheme(darkOnly);
    auto pane = makePane();
    // Going light, dark, then light again checks that switching back restores the light list
    // instead of keeping the dark one.
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance.setDark(dark);
        QCoreApplication::processEvents();
        QStringList expected;
        // Presets keep their own order and the imported theme follows them, so imports always come
        // after every preset.
        for (const auto &theme : TolviPresetThemes::all())
            if (dark ? theme.dark.has_value() : theme.light.has_value())
                expected.append(theme.name);
        expected.append(dark ? sea.name : mint.name);
        EXPECT_EQ(names(pane->shownThemes()), expected);
        // The cards built are those of the first places, in the same order.
        const QStringList built = names(pane->cards());
        ASSERT_FALSE(built.isEmpty());
        EXPECT_EQ(built, expected.mid(0, built.size()));
        // Default must be listed in both appearances, and Nord only in dark.
        EXPECT_TRUE(expected.contains(QStringLiteral("Default")));
        EXPECT_EQ(expected.contains(QStringLiteral("Nord")), dark);
    }
    // A present but empty set counts.
    TolviThemeDefinition empty{QStringLiteral("custom.E"), QStringLiteral("Empty"), true,
                               TolviThemeAppearanceColors{}, std::nullopt};
    // themesForAppearance checks whether a set is present, not whether it holds colors: the
    // default-constructed light set still lists the theme, while the missing dark set hides it.
    EXPECT_EQ(names(themesForAppearance({empty}, false)), QStringList{QStringLiteral("Empty")});
    EXPECT_TRUE(themesForAppearance({empty}, true).isEmpty());
}

TEST_F(ThemesPane, FiltersByNameOnlyIgnoringCaseAndKeepingSpaces)
{
    appearance.setDark(true);
    const TolviThemeDefinition sea = importTheme(darkOnly);
    auto pane = makePane();
    const QString idStart = sea.id.left(10); // "custom." and the id's first letters
    struct Case
    {
        QString filter;
        QStringList expected;
    };
    // "NORD " with a trailing space matches nothing, which shows the filter is not trimmed, while
    // "catppuccin m" shows that inner spaces count. The last two cases show that the "custom." id
    // is never searched, only the name.
    const Case cases[] = {
        {QStringLiteral("NORD"), {QStringLiteral("Nord")}},
        {QStringLiteral("NORD "), {}},
        {QStringLiteral("catppuccin m"), {QStringLiteral("Catppuccin Macchiato")}},
        {QStringLiteral("sea"), {QStringLiteral("Deep Sea")}},
        {idStart, {}},
        {QStringLiteral("custom"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        pane->setSearchText(c.filter);
        EXPECT_EQ(names(pane->shownThemes()), c.expected);
        EXPECT_EQ(names(pane->cards()), c.expected);
        // The empty state is visible exactly when no theme matches, and no cards are built in that
        // case.
        EXPECT_EQ(pane->emptyState()->isVisible(), c.expected.isEmpty());
    }
    pane->setSearchText(QString());
    // Clearing the filter lists every theme of the appearance again.
    EXPECT_EQ(pane->shownThemes().size(), pane->appearanceThemes().size());

    // Case is ignored by the locale's rules, not letter by letter.
    auto themeNamed = [](const char *name) {
        TolviThemeDefinition theme;
        theme.id = QStringLiteral("custom.") + QString::fromUtf8(name);
        theme.name = QString::fromUtf8(name);
        return theme;
    };
    // These themes have only an id and a name, which is enough for themesMatchingFilter. The
    // function is called directly so that each case can choose its own locale.
    const QList<TolviThemeDefinition> named = {themeNamed("Işık"), themeNamed("Straße"),
                                               themeNamed("Istanbul")};
    struct LocaleCase
    {
        const char *locale;
        const char *filter;
        QStringList expected;
    };
    // In Turkish, dotless ı and dotted İ are letters of their own, so neither "istanbul" nor
    // "İSTANBUL" matches "Istanbul". In English and German, "ß" is expected to match "ss" in
    // either case.
    const LocaleCase localeCases[] = {
        {"tr_TR", "ışık", {QStringLiteral("Işık")}},
        {"tr_TR", "istanbul", {}}, // Turkish capital of "i" is "İ"
        {"tr_TR", "İSTANBUL", {}},
        {"en_US", "istanbul", {QStringLiteral("Istanbul")}},
        {"en_US", "STRASSE", {QStringLiteral("Straße")}},
        {"de_DE", "strasse", {QStringLiteral("Straße")}},
    };
    for (const LocaleCase &c : localeCases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.filter);
        EXPECT_EQ(names(themesMatchingFilter(named, QString::fromUtf8(c.filter),
                                             QLocale(QString::fromLatin1(c.locale)))),
                  c.expected);
    }
}

TEST_F(ThemesPane, ANoMatchFilterShowsTheEmptyStateAndTheClearButtonBringsTheListBack)
{
    auto pane = makePane();
    const qsizetype all = pane->shownThemes().size();
    // The clear button stays hidden while the filter is empty.
    EXPECT_FALSE(pane->clearFilterButton()->isVisible());
    // Typing into the field instead of calling setSearchText checks that the field itself drives
    // the filter.
    QTest::keyClicks(pane->filterField(), QStringLiteral("zz top"));
    EXPECT_TRUE(pane->emptyState()->isVisible());
    EXPECT_EQ(pane->emptyStateText()->text(), QStringLiteral("No themes match “zz top”"));
    QCoreApplication::processEvents();
    // After a layout pass the message label is at least as wide as its size hint, so its text is
    // not cut off.
    EXPECT_GE(pane->emptyStateText()->width(), pane->emptyStateText()->sizeHint().width());
    EXPECT_TRUE(pane->cards().isEmpty());
    ASSERT_TRUE(pane->clearFilterButton()->isVisible());
    // A click on the clear button empties the search, hides the empty state and the button itself,
    // and builds cards again.
    QTest::mouseClick(pane->clearFilterButton(), Qt::LeftButton);
    EXPECT_EQ(pane->searchText(), QString());
    EXPECT_FALSE(pane->emptyState()->isVisible());
    EXPECT_FALSE(pane->clearFilterButton()->isVisible());
    EXPECT_EQ(pane->shownThemes().size(), all);
    EXPECT_FALSE(pane->cards().isEmpty());
}

TEST_F(ThemesPane, TheViewStyleIsStoredAndAnyOtherTextShowsTheCompactList)
{
    struct Case
    {
        std::optional<QString> stored;
        bool grid;
        QString help;
        QString afterToggle;
    };
    // No stored value and "grid" both give the grid, while "list" and any other text, such as
    // "mosaic", give the compact list. A click always stores the name of the other style, so
    // "mosaic" becomes "grid".
    const Case cases[] = {
        {std::nullopt, true, QStringLiteral("Switch to compact view"), QStringLiteral("list")},
        {QStringLiteral("grid"), true, QStringLiteral("Switch to compact view"),
         QStringLiteral("list")},
        {QStringLiteral("list"), false, QStringLiteral("Switch to grid view"),
         QStringLiteral("grid")},
        {QStringLiteral("mosaic"), false, QStringLiteral("Switch to grid view"),
         QStringLiteral("grid")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(none)")).toStdString());
        if (c.stored)
            defaults.setString(ThemeSettingsView::viewStyleKey, *c.stored);
        else
            defaults.removeObject(ThemeSettingsView::viewStyleKey);
        auto pane = makePane();
        EXPECT_EQ(pane->showsGrid(), c.grid);
        EXPECT_EQ(pane->viewStyleButton()->toolTip(), c.help);
        ASSERT_FALSE(pane->cards().isEmpty());
        // The class of the first card tells which layout built it: ThemePreviewCard in the grid,
        // CompactThemeCard in the list.
        EXPECT_EQ(qobject_cast<ThemePreviewCard *>(pane->cards().first()) != nullptr, c.grid);
        EXPECT_EQ(qobject_cast<CompactThemeCard *>(pane->cards().first()) != nullptr, !c.grid);

        QTest::mouseClick(pane->viewStyleButton(), Qt::LeftButton);
        EXPECT_EQ(defaults.stringIfString(ThemeSettingsView::viewStyleKey), c.afterToggle);
        const bool nowGrid = c.afterToggle == QStringLiteral("grid");
        EXPECT_EQ(qobject_cast<ThemePreviewCard *>(pane->cards().first()) != nullptr, nowGrid);
        // Switching the layout keeps every theme of the appearance listed.
        EXPECT_EQ(pane->shownThemes().size(), pane->appearanceThemes().size());
    }
}

TEST_F(ThemesPane, GridColumnsAdaptToTheWidth)
{
    auto pane = makePane({600, 480});
    // About 560 px inside the page margins (less the scroll bar): three columns.
    const int available = pane->cards().at(0)->parentWidget()->width();
    // Three 150 px columns with two 12 px gaps need 474 px, and four with three gaps need 636 px,
    // so the width lies in the range where exactly three fit.
    ASSERT_GT(available, 2 * 150 + 2 * 12 + 150);
    ASSERT_LT(available, 4 * 150 + 3 * 12);
    const QRect first = pane->cards().at(0)->geometry();
    const QRect second = pane->cards().at(1)->geometry();
    const QRect fourth = pane->cards().at(3)->geometry();
    // Each column gets an equal share of what is left after the two 12 px gaps; for example, 560
    // px gives (560 − 24) / 3 = 178 px per card.
    EXPECT_EQ(first.width(), (available - 24) / 3);
    // Columns of a fractional width are placed on whole pixels: 12 apart, give or take one.
    EXPECT_NEAR(second.left() - first.right() - 1, 12, 1);
    // The fourth card starts the second row under the first one, 12 px below it. QRect::bottom()
    // is the last pixel row, which is why the check subtracts one.
    EXPECT_EQ(fourth.left(), first.left());
    EXPECT_EQ(fourth.top() - first.bottom() - 1, 12);
    // Room for one column only: it stops at 200 px and is centred.
    pane->resize(340, 480);
    QCoreApplication::processEvents();
    const QRect narrow = pane->cards().at(0)->geometry();
    EXPECT_EQ(narrow.width(), 200);
    EXPECT_EQ(pane->cards().at(1)->geometry().left(), narrow.left());
    // The card is centred to within a pixel; on a 300 px page it would start near (300 − 200) / 2
    // = 50.
    EXPECT_NEAR(narrow.left(), (pane->cards().at(0)->parentWidget()->width() - 200) / 2, 1);
}

// The pane scrolls exactly as far as its cards go: to the last card and the page's margin
// under it, never into blank space, in both layouts and appearances; the header's buttons
// stay where they are when the layout changes.
TEST_F(ThemesPane, ScrollsToItsLastCardAndNoFurther)
{
    // Six imports that have both sets make the list long enough to scroll in every look and
    // layout.
    for (int i = 0; i < 6; ++i)
        importTheme(
            QStringLiteral(
                R"({"name":"Imported %1","light":{"accent":"#1E9E6A"},"dark":{"accent":"#4FC3F7"}})")
                .arg(i)
                .toUtf8()
                .constData());
    // The first combination records where the import button is, and every later combination must
    // put it at the same place in the pane.
    std::optional<QPoint> importButtonPlace;
    for (const auto &look : galleryLooks) {
        use(look);
        for (const QString &style : {QStringLiteral("grid"), QStringLiteral("list")}) {
            SCOPED_TRACE((style + u' ' + look.tag()).toStdString());
            defaults.setString(ThemeSettingsView::viewStyleKey, style);
            auto pane = makePane({620, 550});
            // The scroll bar's coming narrows the page, which is laid out again after that.
            for (int round = 0; round < 3; ++round)
                QCoreApplication::processEvents();
            QScrollArea *scroll = pane->scrollArea();
            const QWidget *page = scroll->widget();
            const QPoint place = pane->importButton()->mapTo(pane.get(), QPoint(0, 0));
            if (!importButtonPlace)
                importButtonPlace = place;
            EXPECT_EQ(place, *importButtonPlace);

            // Only the cards in view are built: the last one is built by showing it.
            const ThemeCard *last = pane->revealCard(pane->shownThemes().last().id);
            ASSERT_NE(last, nullptr);
            // The content ends at the bottom edge of the last card, mapped into page coordinates.
            const int contentBottom = last->mapTo(page, QPoint(0, last->height())).y();
            const int margin = page->layout()->contentsMargins().bottom();
            // The expected range is the content bottom plus the page's bottom margin, less the
            // viewport height, clamped at zero. For example, content ending at 900 with a 20 px
            // margin in a 500 px viewport gives a range of 420.
            const int range = std::max(0, contentBottom + margin - scroll->viewport()->height());
            EXPECT_NEAR(scroll->verticalScrollBar()->maximum(), range, 1);
            // The scroll bar is visible only when there is something to scroll.
            EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), range > 0);

            // Scrolling to the end before the grab puts the last card and the margin under it into
            // the saved picture.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            test::saveToGallery(
                pane->grab(),
                QStringLiteral("themes-pane-scrolled-to-end-%1-%2").arg(style, look.tag()));
        }
    }
}

TEST_F(ThemesPane, OnlyImportedThemesGetEditAndRemoveButtons)
{
    importTheme(lightOnly);
    auto pane = makePane();
    for (const TolviThemeDefinition &theme : pane->shownThemes()) {
        ThemeCard *c = pane->revealCard(theme.id);
        ASSERT_NE(c, nullptr) << theme.name.toStdString();
        // Imported themes are the ones whose id starts with "custom."; presets must have neither
        // an edit nor a remove button.
        const bool imported = c->theme().id.startsWith(QStringLiteral("custom."));
        EXPECT_EQ(c->editButton() != nullptr, imported) << c->theme().name.toStdString();
        EXPECT_EQ(c->removeButton() != nullptr, imported) << c->theme().name.toStdString();
    }
}

TEST_F(ThemesPane, AClickSelectsTheThemeForTheWholeProgramAndTheChoiceIsKept)
{
    auto pane = makePane();
    ThemeCard *gruvbox = card(*pane, QStringLiteral("Gruvbox"));
    ASSERT_NE(gruvbox, nullptr);
    // With nothing selected yet, the Default card is the active one.
    EXPECT_TRUE(card(*pane, QStringLiteral("Default"))->isActive());
    // A click inside the card selects its theme in the manager, not just in the pane.
    test::clickAt(gruvbox, {40, 40});
    EXPECT_EQ(manager->current().id, QStringLiteral("gruvbox"));
    EXPECT_TRUE(card(*pane, QStringLiteral("Gruvbox"))->isActive());
    EXPECT_FALSE(card(*pane, QStringLiteral("Default"))->isActive());
    // The page follows the applied theme.
    EXPECT_EQ(pane->scrollArea()->viewport()->palette().color(QPalette::Window),
              themed(TolviTheme::Background::window, false));

    // Dropping the pane and building a new manager from the same defaults shows that the choice
    // was stored, not only held in memory.
    pane.reset();
    makeManager();
    EXPECT_EQ(manager->current().id, QStringLiteral("gruvbox"));
}

TEST_F(ThemesPane, RemovingAsksFirstAndOnlyDeleteRemoves)
{
    const TolviThemeDefinition mint = importTheme(lightOnly);
    manager->select(mint);
    auto pane = makePane();
    // The card is scrolled into view and entered by the pointer first, then its remove button is
    // clicked at the button's centre.
    auto removeCard = [&] {
        ThemeCard *c = card(*pane, QStringLiteral("Paper Mint"));
        pane->scrollArea()->ensureWidgetVisible(c);
        QCoreApplication::processEvents();
        test::pointerEnters(c);
        test::clickAt(c, c->removeButton()->geometry().center());
    };

    removeCard();
    ASSERT_NE(pane->deleteConfirmation(), nullptr);
    EXPECT_EQ(pane->themeToDelete(), mint);
    EXPECT_EQ(pane->deleteConfirmation()->title(), QStringLiteral("Delete “Paper Mint”?"));
    EXPECT_EQ(pane->deleteConfirmation()->message(),
              QStringLiteral("This removes it from your theme list. You can always import it again "
                             "from the same JSON."));
    // Cancelling clears the pending theme and leaves the imported theme installed.
    pane->deleteConfirmation()->cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->themeToDelete(), std::nullopt);
    EXPECT_EQ(manager->customThemes().size(), 1);

    removeCard();
    ASSERT_NE(pane->deleteConfirmation(), nullptr);
    QAbstractButton *remove = pane->deleteConfirmation()->actionButton();
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
    // Only the dialog's Delete button actually removes the theme.
    remove->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->themeToDelete(), std::nullopt);
    EXPECT_TRUE(manager->customThemes().isEmpty());
    EXPECT_EQ(card(*pane, QStringLiteral("Paper Mint")), nullptr);
    // The removed theme was current: the default theme takes over and shows as active.
    EXPECT_TRUE(card(*pane, QStringLiteral("Default"))->isActive());
}

TEST_F(ThemesPane, ImportAndEditsGoThroughTheOneImportWindow)
{
    const TolviThemeDefinition mint = importTheme(lightOnly);
    const TolviThemeDefinition second =
        importTheme(R"({"name":"Oat","light":{"accent":"#AA7733"}})");
    auto pane = makePane();

    // The import button opens the shared window empty, with the title "Import Theme".
    QTest::mouseClick(pane->importButton(), Qt::LeftButton);
    QWidget *window = importWindow->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Import Theme"));
    EXPECT_EQ(importWindow->sheet()->jsonText(), QString());

    // Each edit reuses the same window, retitles it "Edit Theme" and fills it with that theme's
    // JSON. Editing the second theme therefore replaces the first in that window instead of
    // opening another one.
    for (const auto &theme : {mint, second}) {
        ThemeCard *c = card(*pane, theme.name);
        pane->scrollArea()->ensureWidgetVisible(c);
        QCoreApplication::processEvents();
        test::pointerEnters(c);
        test::clickAt(c, c->editButton()->geometry().center());
        EXPECT_EQ(importWindow->window(), window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Edit Theme"));
        EXPECT_EQ(importWindow->sheet()->editingTheme(), theme);
        EXPECT_TRUE(importWindow->sheet()->jsonText().contains(theme.name));
    }
}

TEST_F(ThemesPane, TypedJsonSurvivesThePaneGoingAway)
{
    auto pane = makePane();
    QTest::mouseClick(pane->importButton(), Qt::LeftButton);
    // The JSON is deliberately incomplete; the test only checks that the text is kept.
    importWindow->sheet()->setJsonText(QStringLiteral("{\"name\": \"Half typed"));
    // The settings window rebuilds its pane on every tab change; the window stays.
    pane.reset();
    QCoreApplication::processEvents();
    ASSERT_NE(importWindow->sheet(), nullptr);
    EXPECT_TRUE(importWindow->window()->isVisible());
    // The window and its text belong to importWindow, so destroying the pane does not lose what
    // was typed.
    EXPECT_EQ(importWindow->sheet()->jsonText(), QStringLiteral("{\"name\": \"Half typed"));
}

TEST_F(ThemesPane, AStoredListThatDoesNotDecodeShowsNoImportsAndIsKeptAtTheFirstImport)
{
    // The stored list breaks off inside a string, so it cannot be decoded.
    const QString damaged = QStringLiteral(R"([{"id":"custom.X","name":"Half written)");
    defaults.setString(TolviThemeManager::customThemesKey, damaged);
    makeManager();
    // A new import window controller is built so that it works with the manager that was just
    // made.
    importWindow = std::make_unique<ImportThemeWindowController>(pasteboard, *manager, defaults);
    auto pane = makePane();
    // Only presets are shown, because the unreadable list adds no themes.
    EXPECT_EQ(pane->shownThemes().size(),
              themesForAppearance(TolviPresetThemes::all(), false).size());

    QTest::mouseClick(pane->importButton(), Qt::LeftButton);
    importWindow->sheet()->setJsonText(QString::fromUtf8(lightOnly));
    importWindow->sheet()->importTheme();
    // After the first import, the damaged text is expected under unreadableCustomThemesKey, so it
    // is kept rather than overwritten.
    EXPECT_EQ(defaults.stringIfString(TolviThemeManager::unreadableCustomThemesKey), damaged);
    EXPECT_NE(card(*pane, QStringLiteral("Paper Mint")), nullptr);
}

// Ten thousand imported themes lay out as places of the grid, with cards built only for
// those in view, in both layouts; scrolled to the last place, the last theme has its card.
// The longest turn of the event loop while the pane opens and scrolls is reported.
TEST_F(ThemesPane, TenThousandThemesBuildOnlyTheCardsInView)
{
    constexpr int count = 10000;
    QList<TolviThemeDefinition> many;
    many.reserve(count);
    for (int i = 0; i < count; ++i) {
        TolviThemeAppearanceColors colours;
        // Each theme gets colors derived from its index, reduced below 0xFFFFFF and zero-padded to
        // six hex digits.
        colours.backgroundWindow =
            QStringLiteral("#%1").arg(i * 97 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
        colours.accent = QStringLiteral("#%1").arg(i * 7919 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
        // Every theme has both sets, so all ten thousand are listed in either appearance.
        many.append({QStringLiteral("custom.bulk%1").arg(i), QStringLiteral("Bulk %1").arg(i), true,
                     colours, colours});
    }
    // The list is written straight into the defaults and the manager is rebuilt, instead of
    // importing ten thousand themes one by one.
    defaults.setString(TolviThemeManager::customThemesKey,
                       QString::fromUtf8(TolviThemeDefinition::encodeList(many)));
    makeManager();
    importWindow = std::make_unique<ImportThemeWindowController>(pasteboard, *manager, defaults);
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        defaults.setString(ThemeSettingsView::viewStyleKey,
                           grid ? QStringLiteral("grid") : QStringLiteral("list"));
        // A plain window is shown first, and the pane is created inside it by a queued call. This
        // way the meter measures the loop turn in which the pane is built and shown.
        QWidget window;
        window.resize(600, 550);
        window.show();
        test::GuiTurnMeter meter;
        // A short idle run before the restart keeps the window's own start-up turns out of the
        // measurement.
        test::GuiTurnMeter::runLoop(20);
        meter.restart();
        ThemeSettingsView *pane = nullptr;
        QTimer::singleShot(0, &window, [&] {
            pane = new ThemeSettingsView(*importWindow, *manager, defaults, &window);
            pane->resize(window.size());
            pane->show();
        });
        // The loop runs until the pane is visible, within the first limit, and then a while longer
        // so its layout and first cards settle before the longest turn is read.
        test::GuiTurnMeter::runLoop(300, [&] { return pane && pane->isVisible(); });
        test::GuiTurnMeter::runLoop(100);
        const double openTurn = meter.longestTurnMs();
        const double openCpu = meter.longestTurnCpuMs();
        ASSERT_TRUE(pane);
        const qsizetype themes = pane->shownThemes().size();
        // The count is every preset with a light set plus all the imports, because false asks for
        // the light appearance.
        EXPECT_EQ(themes, themesForAppearance(TolviPresetThemes::all(), false).size() + count);
        ASSERT_NE(pane->revealCard(pane->shownThemes().first().id), nullptr);
        const qsizetype built = pane->cards().size();
        // Only about a screenful of cards is built. findChildren bounds every ThemeCard under the
        // pane, not only those that cards() lists.
        EXPECT_GT(built, 3);
        EXPECT_LT(built, 80);
        EXPECT_LT(pane->findChildren<ThemeCard *>().size(), 120);

        // The last theme, a scroll of hundreds of thousands of pixels away.
        meter.restart();
        ThemeCard *last = nullptr;
        // Revealing the last theme is queued as well, so the jump and the card building happen
        // inside a measured turn.
        QTimer::singleShot(0, pane, [&] { last = pane->revealCard(many.last().id); });
        test::GuiTurnMeter::runLoop(300, [&] { return last != nullptr; });
        test::GuiTurnMeter::runLoop(100);
        const double scrollTurn = meter.longestTurnMs();
        const double scrollCpu = meter.longestTurnCpuMs();
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->theme().id, many.last().id);
        EXPECT_TRUE(last->isVisible());
        // After the jump, the revealed card is the last one built, and the number of built cards
        // stays bounded.
        EXPECT_EQ(pane->cards().last(), last);
        EXPECT_LT(pane->cards().size(), 80);
        EXPECT_LT(pane->findChildren<ThemeCard *>().size(), 120);
        // The timings are only printed, not asserted.
        std::cout << "[ turn     ] 10,000 themes, " << (grid ? "grid" : "list")
                  << ", longest GUI-thread turn (wall / CPU): open " << openTurn << " / " << openCpu
                  << " ms, scroll to the end " << scrollTurn << " / " << scrollCpu << " ms\n";
    }
}

TEST_F(ThemesPane, Gallery)
{
    importTheme(lightOnly);
    importTheme(darkOnly);
    // A picture is saved for each look and layout, and each must be the full pane size with no
    // empty state showing.
    for (const auto &look : galleryLooks) {
        use(look);
        for (const QString &style : {QStringLiteral("grid"), QStringLiteral("list")}) {
            defaults.setString(ThemeSettingsView::viewStyleKey, style);
            auto pane = makePane({600, 550});
            QCoreApplication::processEvents();
            const QPixmap picture = pane->grab();
            test::saveToGallery(picture,
                                QStringLiteral("themes-pane-%1-%2").arg(style, look.tag()));
            EXPECT_EQ(picture.size(), QSize(600, 550));
            EXPECT_EQ(pane->showsGrid(), style == QStringLiteral("grid"));
            EXPECT_FALSE(pane->emptyState()->isVisible());
        }
    }
    // A single no-match picture, in the first look, covers the empty state.
    use(galleryLooks[0]);
    auto pane = makePane({600, 300});
    pane->setSearchText(QStringLiteral("zz top"));
    QCoreApplication::processEvents();
    test::saveToGallery(pane->grab(),
                        QStringLiteral("themes-pane-no-match-%1").arg(galleryLooks[0].tag()));
    EXPECT_TRUE(pane->emptyState()->isVisible());
    EXPECT_EQ(pane->emptyStateText()->text(), QStringLiteral("No themes match “zz top”"));
}

} // namespace
} // namespace tolvi
