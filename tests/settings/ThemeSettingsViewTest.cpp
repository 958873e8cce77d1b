#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviModalFooter.h"
#include "ThemesFixture.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ThemeCard.h"
#include "settings/ThemeSettingsView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace tolvi {
namespace {

using test::galleryLooks;

const char *lightOnly = R"({"name":"Paper Mint","light":{"backgroundWindow":"#F4FBF7","backgroundCard":"#E4F4EA","accent":"#1E9E6A"}})";
const char *darkOnly = R"({"name":"Deep Sea","dark":{"backgroundWindow":"#0B1A2A","backgroundCard":"#13263A","accent":"#4FC3F7","categoryLink":"#F78C6C"}})";

class ThemesPane : public test::ThemesTest
{
protected:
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

    ThemeCard *card(ThemeSettingsView &pane, const QString &name)
    {
        for (ThemeCard *c : pane.cards())
            if (c->theme().name == name)
                return c;
        return nullptr;
    }
};

TEST_F(ThemesPane, ListsTheThemesWithTheirOwnSetForTheAppearanceInInstalledOrder)
{
    const TolviThemeDefinition mint = importTheme(lightOnly);
    const TolviThemeDefinition sea = importTheme(darkOnly);
    auto pane = makePane();
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance.setDark(dark);
        QCoreApplication::processEvents();
        QStringList expected;
        for (const auto &theme : TolviPresetThemes::all())
            if (dark ? theme.dark.has_value() : theme.light.has_value())
                expected.append(theme.name);
        expected.append(dark ? sea.name : mint.name);
        EXPECT_EQ(names(pane->cards()), expected);
        EXPECT_TRUE(expected.contains(QStringLiteral("Default")));
        EXPECT_EQ(expected.contains(QStringLiteral("Nord")), dark);
    }
    // A present but empty set counts.
    TolviThemeDefinition empty{QStringLiteral("custom.E"), QStringLiteral("Empty"), true,
                               TolviThemeAppearanceColors{}, std::nullopt};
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
        EXPECT_EQ(names(pane->cards()), c.expected);
        EXPECT_EQ(pane->emptyState()->isVisible(), c.expected.isEmpty());
    }
    pane->setSearchText(QString());
    EXPECT_EQ(pane->cards().size(), pane->appearanceThemes().size());
}

TEST_F(ThemesPane, ANoMatchFilterShowsTheEmptyStateAndTheClearButtonBringsTheListBack)
{
    auto pane = makePane();
    const qsizetype all = pane->cards().size();
    EXPECT_FALSE(pane->clearFilterButton()->isVisible());
    QTest::keyClicks(pane->filterField(), QStringLiteral("zz top"));
    EXPECT_TRUE(pane->emptyState()->isVisible());
    EXPECT_EQ(pane->emptyStateText()->text(), QStringLiteral("No themes match “zz top”"));
    QCoreApplication::processEvents();
    EXPECT_GE(pane->emptyStateText()->width(), pane->emptyStateText()->sizeHint().width());
    EXPECT_TRUE(pane->cards().isEmpty());
    ASSERT_TRUE(pane->clearFilterButton()->isVisible());
    QTest::mouseClick(pane->clearFilterButton(), Qt::LeftButton);
    EXPECT_EQ(pane->searchText(), QString());
    EXPECT_FALSE(pane->emptyState()->isVisible());
    EXPECT_FALSE(pane->clearFilterButton()->isVisible());
    EXPECT_EQ(pane->cards().size(), all);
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
    const Case cases[] = {
        {std::nullopt, true, QStringLiteral("Switch to compact view"), QStringLiteral("list")},
        {QStringLiteral("grid"), true, QStringLiteral("Switch to compact view"), QStringLiteral("list")},
        {QStringLiteral("list"), false, QStringLiteral("Switch to grid view"), QStringLiteral("grid")},
        {QStringLiteral("mosaic"), false, QStringLiteral("Switch to grid view"), QStringLiteral("grid")},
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
        EXPECT_EQ(qobject_cast<ThemePreviewCard *>(pane->cards().first()) != nullptr, c.grid);
        EXPECT_EQ(qobject_cast<CompactThemeCard *>(pane->cards().first()) != nullptr, !c.grid);

        QTest::mouseClick(pane->viewStyleButton(), Qt::LeftButton);
        EXPECT_EQ(defaults.stringIfString(ThemeSettingsView::viewStyleKey), c.afterToggle);
        const bool nowGrid = c.afterToggle == QStringLiteral("grid");
        EXPECT_EQ(qobject_cast<ThemePreviewCard *>(pane->cards().first()) != nullptr, nowGrid);
        EXPECT_EQ(pane->cards().size(), pane->appearanceThemes().size());
    }
}

TEST_F(ThemesPane, GridColumnsAdaptToTheWidth)
{
    auto pane = makePane({600, 480});
    // About 560 px inside the page margins (less the scroll bar): three columns.
    const int available = pane->cards().at(0)->parentWidget()->width();
    ASSERT_GT(available, 2 * 150 + 2 * 12 + 150);
    ASSERT_LT(available, 4 * 150 + 3 * 12);
    const QRect first = pane->cards().at(0)->geometry();
    const QRect second = pane->cards().at(1)->geometry();
    const QRect fourth = pane->cards().at(3)->geometry();
    EXPECT_EQ(first.width(), (available - 24) / 3);
    EXPECT_EQ(second.left() - first.right() - 1, 12);
    EXPECT_EQ(fourth.left(), first.left());
    EXPECT_EQ(fourth.top() - first.bottom() - 1, 12);
    // Room for one column only: it stops at 200 px and is centred.
    pane->resize(340, 480);
    QCoreApplication::processEvents();
    const QRect narrow = pane->cards().at(0)->geometry();
    EXPECT_EQ(narrow.width(), 200);
    EXPECT_EQ(pane->cards().at(1)->geometry().left(), narrow.left());
    EXPECT_NEAR(narrow.left(), (pane->cards().at(0)->parentWidget()->width() - 200) / 2, 1);
}

TEST_F(ThemesPane, OnlyImportedThemesGetEditAndRemoveButtons)
{
    importTheme(lightOnly);
    auto pane = makePane();
    for (ThemeCard *c : pane->cards()) {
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
    EXPECT_TRUE(card(*pane, QStringLiteral("Default"))->isActive());
    test::clickAt(gruvbox, {40, 40});
    EXPECT_EQ(manager->current().id, QStringLiteral("gruvbox"));
    EXPECT_TRUE(card(*pane, QStringLiteral("Gruvbox"))->isActive());
    EXPECT_FALSE(card(*pane, QStringLiteral("Default"))->isActive());
    // The page follows the applied theme.
    EXPECT_EQ(pane->scrollArea()->viewport()->palette().color(QPalette::Window),
              themed(TolviTheme::Background::window, false));

    pane.reset();
    makeManager();
    EXPECT_EQ(manager->current().id, QStringLiteral("gruvbox"));
}

TEST_F(ThemesPane, RemovingAsksFirstAndOnlyDeleteRemoves)
{
    const TolviThemeDefinition mint = importTheme(lightOnly);
    manager->select(mint);
    auto pane = makePane();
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
    pane->deleteConfirmation()->cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->themeToDelete(), std::nullopt);
    EXPECT_EQ(manager->customThemes().size(), 1);

    removeCard();
    ASSERT_NE(pane->deleteConfirmation(), nullptr);
    QAbstractButton *remove = pane->deleteConfirmation()->actionButton();
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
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

    QTest::mouseClick(pane->importButton(), Qt::LeftButton);
    QWidget *window = importWindow->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Import Theme"));
    EXPECT_EQ(importWindow->sheet()->jsonText(), QString());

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
    importWindow->sheet()->setJsonText(QStringLiteral("{\"name\": \"Half typed"));
    // The settings window rebuilds its pane on every tab change; the window stays.
    pane.reset();
    QCoreApplication::processEvents();
    ASSERT_NE(importWindow->sheet(), nullptr);
    EXPECT_TRUE(importWindow->window()->isVisible());
    EXPECT_EQ(importWindow->sheet()->jsonText(), QStringLiteral("{\"name\": \"Half typed"));
}

TEST_F(ThemesPane, AStoredListThatDoesNotDecodeShowsNoImportsAndIsKeptAtTheFirstImport)
{
    const QString damaged = QStringLiteral(R"([{"id":"custom.X","name":"Half written)");
    defaults.setString(TolviThemeManager::customThemesKey, damaged);
    makeManager();
    importWindow = std::make_unique<ImportThemeWindowController>(pasteboard, *manager, defaults);
    auto pane = makePane();
    EXPECT_EQ(pane->cards().size(), themesForAppearance(TolviPresetThemes::all(), false).size());

    QTest::mouseClick(pane->importButton(), Qt::LeftButton);
    importWindow->sheet()->setJsonText(QString::fromUtf8(lightOnly));
    importWindow->sheet()->importTheme();
    EXPECT_EQ(defaults.stringIfString(TolviThemeManager::unreadableCustomThemesKey), damaged);
    EXPECT_NE(card(*pane, QStringLiteral("Paper Mint")), nullptr);
}

TEST_F(ThemesPane, Gallery)
{
    importTheme(lightOnly);
    importTheme(darkOnly);
    for (const auto &look : galleryLooks) {
        use(look);
        for (const QString &style : {QStringLiteral("grid"), QStringLiteral("list")}) {
            defaults.setString(ThemeSettingsView::viewStyleKey, style);
            auto pane = makePane({600, 550});
            QCoreApplication::processEvents();
            test::saveToGallery(pane->grab(), QStringLiteral("themes-pane-%1-%2").arg(style, look.tag()));
        }
    }
    use(galleryLooks[0]);
    auto pane = makePane({600, 300});
    pane->setSearchText(QStringLiteral("zz top"));
    QCoreApplication::processEvents();
    test::saveToGallery(pane->grab(), QStringLiteral("themes-pane-no-match-%1").arg(galleryLooks[0].tag()));
}

} // namespace
} // namespace tolvi
