// The status menu: its texts, order and keys as a table, title truncation by grapheme, the
// update item by state, the icon's badge and tooltip, pasting into the application that was in
// front when the menu opened, and the gallery pictures of the menu.

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/ThemedWidgetFixture.h"
#include "FeatureMenuBar/MenuBarController.h"
#include "FeatureMenuBar/StatusIcon.h"
#include "FeatureMenuBar/updates/UpdaterController.h"
#include "chordkit/ShortcutText.h"
#include "platform/Clock.h"
#include "platform/x11/UsKeyboardLayout.h"

#include "system/ShortcutNames.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tolvi {
namespace {

using Action = StatusMenuEntry::Action;

ClipboardItem item(const QString &title, ClipboardItemKind kind = ClipboardItemKind::text,
                   qint64 id = 0)
{
    ClipboardItem result;
    result.id = id;
    result.kind = kind;
    result.previewTitle = title;
    result.textContent = title;
    return result;
}

QStringList titles(const QList<StatusMenuEntry> &entries)
{
    QStringList result;
    for (const StatusMenuEntry &entry : entries) {
        QString line = entry.isSeparator() ? QStringLiteral("---") : entry.title;
        if (entry.key)
            line += QLatin1Char('\t') + entry.key->text;
        result << line;
    }
    return result;
}

const QStringList fixedItems{"Clipboard History\tShift+Super+V",
                             "---",
                             "About Tolvi",
                             "Settings…\tCtrl+,",
                             "Help",
                             "Check for Updates…",
                             "---",
                             "Quit Tolvi\tCtrl+Q"};

// Chord texts as the registry writes them, over the US layout.
QString usText(const Shortcut &chord)
{
    static const UsKeyboardLayout us;
    return ShortcutText::displayText(chord, us);
}

TEST(StatusMenuModelTest, RecentItemsThenTheFixedCommands)
{
    StatusMenuInputs inputs;
    inputs.keyText = usText;
    inputs.panelKey = MenuKey{"Shift+Super+V", Shortcut{9, 768}};
    // Only slots 1 and 2 have a quick-paste shortcut.
    inputs.slotKey = [](int slot) -> std::optional<MenuKey> {
        if (slot > 2)
            return std::nullopt;
        return MenuKey{"Super+" + QString::number(slot), Shortcut{17 + slot, 256}};
    };

    struct Case
    {
        const char *name;
        int items;
        QStringList expectedStart;
    } cases[] = {
        {"empty history", 0, {}},
        {"three items", 3, {"item 1\tSuper+1", "item 2\tSuper+2", "item 3", "---"}},
        {"twelve items show nine",
         12,
         {"item 1\tSuper+1", "item 2\tSuper+2", "item 3", "item 4", "item 5", "item 6", "item 7",
          "item 8", "item 9", "---"}},
    };
    for (const Case &c : cases) {
        inputs.recentItems.clear();
        for (int i = 1; i <= c.items; ++i)
            inputs.recentItems << item(QStringLiteral("item %1").arg(i));
        EXPECT_EQ(titles(StatusMenuModel::build(inputs)), c.expectedStart + fixedItems) << c.name;
    }

    inputs.panelKey.reset();
    inputs.recentItems = {item("a", ClipboardItemKind::link)};
    const auto entries = StatusMenuModel::build(inputs);
    EXPECT_EQ(entries.at(2).title, "Clipboard History");
    EXPECT_FALSE(entries.at(2).key);
    EXPECT_EQ(entries.at(0).action, Action::pasteQuickAccessItem);
    EXPECT_EQ(entries.at(0).symbol, "link");
    EXPECT_EQ(entries.at(0).item, inputs.recentItems.at(0));
    const QList<Action> fixedActions{Action::toggle,    Action::none,
                                     Action::showAbout, Action::openSettings,
                                     Action::openHelp,  Action::checkForUpdates,
                                     Action::none,      Action::quit};
    QList<Action> actions;
    for (qsizetype i = 2; i < entries.size(); ++i)
        actions << entries.at(i).action;
    EXPECT_EQ(actions, fixedActions);
}

TEST(StatusMenuModelTest, LongTitlesAreCutAfterSixteenGraphemes)
{
    const QString family = QStringLiteral("👨‍👩‍👧"); // one grapheme of five code points
    const QString accented = QStringLiteral("e\u0301");          // é as two code points
    struct Case
    {
        QString title;
        QString expected;
    } cases[] = {
        {"1234567890123456", "1234567890123456"},
        {"12345678901234567", "1234567890123456…"},
        {"", ""},
        {family.repeated(16), family.repeated(16)},
        {family.repeated(17), family.repeated(16) + "…"},
        {accented.repeated(17), accented.repeated(16) + "…"},
        {"123456789012345" + family + "x", "123456789012345" + family + "…"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatusMenuModel::menuTitle(c.title), c.expected) << c.title.toStdString();
}

TEST(StatusMenuModelTest, CopiedTextIsNeverAMnemonicInEitherMenu)
{
    struct Case
    {
        QString title;
        QString ownMenu;  // QMenu: "&&" is an ampersand
        QString exported; // before Qt turns the first "&" into dbusmenu's "_"
    } cases[] = {
        {"plain", "plain", "plain"},
        {"R&D", "R&&D", "&R&D"},
        {"a & b & c", "a && b && c", "&a & b & c"},
        {"AT&", "AT&&", "&AT&"},
        {"snake_case", "snake_case", "snake__case"},
        {"_&_", "_&&_", "&__&__"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MenuBarController::menuText(c.title, false), c.ownMenu) << c.title.toStdString();
        EXPECT_EQ(MenuBarController::menuText(c.title, true), c.exported) << c.title.toStdString();
    }
}

TEST(StatusMenuModelTest, UpdateItemFollowsThePendingUpdate)
{
    struct Case
    {
        std::optional<QString> version;
        bool installable;
        QString title;
        QString symbol;
    } cases[] = {
        {std::nullopt, false, "Check for Updates…", "arrow.triangle.2.circlepath"},
        {std::nullopt, true, "Check for Updates…", "arrow.triangle.2.circlepath"},
        {"9.9.9", true, "Install Update 9.9.9…", "arrow.down.circle.fill"},
        // Only a release page: nothing to install, and never a restart.
        {"9.9.9", false, "View Update 9.9.9…", "arrow.down.circle.fill"},
    };
    for (const Case &c : cases) {
        const StatusMenuEntry entry = StatusMenuModel::updateEntry(c.version, c.installable);
        EXPECT_EQ(entry.title, c.title);
        EXPECT_EQ(entry.symbol, c.symbol);
        EXPECT_EQ(entry.action, Action::checkForUpdates);
        EXPECT_FALSE(entry.key);
    }
}

class MenuBarControllerTest : public test::ThemedWidgetTest
{
protected:
    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        MenuBarController::History history;
        history.fetchQuickAccessItems = [this](int limit) {
            fetchedLimits << limit;
            return history_.mid(0, limit);
        };
        history.pasteBack = [this](const ClipboardItem &i, const std::optional<RunningApp> &app) {
            pasted.append({i, app});
        };
        history.captureFrontmostApp = [this] { return frontmost; };
        auto updater = std::make_unique<UpdaterController>(
            [] { return UpdateService::Configuration{}; }, defaults, Scheduler::mainThread(), true);
        updaterPtr = updater.get();
        MenuBarController::Keys keys;
        keys.slotKey = [](int) { return std::nullopt; };
        keys.panelKey = [] { return std::nullopt; };
        controller = std::make_unique<MenuBarController>(history, std::move(updater), keys);
    }
    // A controller whose keys are those of the default shortcuts, and a key press's chord
    // read from the Qt key as the US layout places it.
    void useDefaultKeys()
    {
        controller.reset();
        MenuBarController::History history;
        history.fetchQuickAccessItems = [this](int limit) { return history_.mid(0, limit); };
        history.pasteBack = [this](const ClipboardItem &i, const std::optional<RunningApp> &app) {
            pasted.append({i, app});
        };
        history.captureFrontmostApp = [this] { return frontmost; };
        MenuBarController::Keys keys;
        keys.slotKey = [](int slot) -> std::optional<MenuKey> {
            const Shortcut chord{ShortcutNames::digitKeyCodes[size_t(slot - 1)],
                                 CarbonModifier::command};
            return MenuKey{usText(chord), chord};
        };
        keys.panelKey = []() -> std::optional<MenuKey> {
            return MenuKey{usText(ShortcutNames::togglePanel.defaultShortcut.value()),
                           ShortcutNames::togglePanel.defaultShortcut.value()};
        };
        keys.text = usText;
        keys.chordOf = [](const QKeyEvent &event) -> std::optional<Shortcut> {
            static const std::map<int, int> keyCodes{
                {Qt::Key_1, 18},     {Qt::Key_2, 19}, {Qt::Key_3, 20},    {Qt::Key_V, 9},
                {Qt::Key_Comma, 43}, {Qt::Key_Q, 12}, {Qt::Key_Down, 125}};
            const auto code = keyCodes.find(event.key());
            if (code == keyCodes.end())
                return std::nullopt;
            return Shortcut::fromEventFlags(code->second,
                                            eventFlagsFromQtModifiers(event.modifiers()));
        };
        controller = std::make_unique<MenuBarController>(
            history,
            std::make_unique<UpdaterController>([] { return UpdateService::Configuration{}; },
                                                defaults, Scheduler::mainThread(), true),
            keys);
        controller->onOpenSettings = [this] { ++settingsOpened; };
        controller->setPanel({[this] { ++panelToggled; }, [] { return false; }});
    }
    int settingsOpened = 0;
    int panelToggled = 0;
    void TearDown() override
    {
        controller.reset();
        ThemedWidgetTest::TearDown();
    }
    QStringList menuTexts() const
    {
        QStringList texts;
        for (QAction *action : controller->menu().actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }
    QAction *actionTitled(const QString &title) const
    {
        for (QAction *action : controller->menu().actions())
            if (action->text().section('\t', 0, 0) == title)
                return action;
        return nullptr;
    }
    // As our own popup opens: rebuilt whole, in the menu's colours of now.
    void open() { controller->menuWillOpen(), controller->menuNeedsUpdate(true); }

    QList<ClipboardItem> history_;
    QList<int> fetchedLimits;
    QList<std::pair<ClipboardItem, std::optional<RunningApp>>> pasted;
    std::optional<RunningApp> frontmost;
    UpdaterController *updaterPtr = nullptr;
    std::unique_ptr<MenuBarController> controller;
};

TEST_F(MenuBarControllerTest, OpeningRebuildsFromTheFirstNineItemsAndPastesIntoTheAppInFront)
{
    history_ = {item("alpha one", ClipboardItemKind::text, 1),
                item("beta two", ClipboardItemKind::code, 2)};
    frontmost = RunningApp{42, 7, "org.example.Editor", "Editor"};
    // Our own popup is not built before it first opens.
    controller->showStatusItem();
    controller->historyDidChange();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->menu().actions().isEmpty());
    open();
    EXPECT_EQ(fetchedLimits.last(), 9);
    EXPECT_EQ(menuTexts().mid(0, 4),
              (QStringList{"alpha one", "beta two", "---", "Clipboard History"}));

    // What is in front when the menu opens gets the paste, even if our own window came
    // forward meanwhile.
    frontmost.reset();
    controller->menuDidClose();
    actionTitled("beta two")->trigger();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.at(0).first.previewTitle, "beta two");
    EXPECT_EQ(pasted.at(0).second->window, 42u);

    // A history change rebuilds a closed menu; an open one stays as it is.
    history_.prepend(item("gamma three", ClipboardItemKind::text, 3));
    controller->historyDidChange();
    EXPECT_EQ(menuTexts().at(0), "gamma three");
    open();
    history_.prepend(item("delta four", ClipboardItemKind::text, 4));
    controller->historyDidChange();
    EXPECT_EQ(menuTexts().at(0), "gamma three");
}

TEST_F(MenuBarControllerTest, HighlightRecoloursOnlyTheHighlightedRecentItem)
{
    history_ = {item("alpha", ClipboardItemKind::text, 1),
                item("beta", ClipboardItemKind::link, 2)};
    open();
    QAction *alpha = actionTitled("alpha");
    QAction *beta = actionTitled("beta");
    QAction *about = actionTitled("About Tolvi");
    const QImage aboutBefore = about->icon().pixmap(16).toImage();
    const QImage plain = alpha->icon().pixmap(16).toImage();
    const QImage betaPlain = beta->icon().pixmap(16).toImage();
    controller->menuWillHighlight(alpha);
    EXPECT_NE(alpha->icon().pixmap(16).toImage(), plain);
    EXPECT_EQ(beta->icon().pixmap(16).toImage(), betaPlain);
    controller->menuWillHighlight(about);
    EXPECT_EQ(alpha->icon().pixmap(16).toImage(), plain);
    EXPECT_EQ(about->icon().pixmap(16).toImage(), aboutBefore);
}

TEST_F(MenuBarControllerTest, PendingUpdateBadgesTheIconOnlyOnceTheMenuIsClosed)
{
    EXPECT_FALSE(controller->statusIconIsBadged());
    open();
    // The updater reports while the menu is open: nothing changes under the menu.
    const UpdateOffer offer{"9.9.9",
                            {},
                            QUrl("https://tolvi.app/download/tolvi-9.9.9.tar.gz"),
                            QByteArray(32, 'x'),
                            1000,
                            QUrl("https://tolvi.app/releases"),
                            {}};
    controller->updaterController().scheduledCheckFoundUpdate(offer);
    EXPECT_FALSE(controller->statusIconIsBadged());
    EXPECT_TRUE(controller->statusItem().toolTip().isEmpty());

    controller->menuDidClose();
    EXPECT_TRUE(controller->statusIconIsBadged());
    EXPECT_EQ(controller->statusItem().toolTip(), "Tolvi 9.9.9 is ready to install");
    open();
    EXPECT_TRUE(actionTitled("Install Update 9.9.9…"));

    controller->menuDidClose();
    controller->updaterController().updateCycleEnded();
    EXPECT_FALSE(controller->statusIconIsBadged());
    EXPECT_TRUE(controller->statusItem().toolTip().isEmpty());
}

TEST_F(MenuBarControllerTest, ItsKeysActWhileTheMenuIsOpen)
{
    useDefaultKeys();
    history_ = {item("alpha", ClipboardItemKind::text, 1),
                item("beta", ClipboardItemKind::link, 2)};
    frontmost = RunningApp{42, 7, "org.example.Editor", "Editor"};
    QMenu &menu = controller->popupMenu();
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(menuTexts(), (QStringList{"alpha\tSuper+1", "beta\tSuper+2", "---",
                                        "Clipboard History\tShift+Super+V", "---", "About Tolvi",
                                        "Settings…\tCtrl+,", "Help", "Check for Updates…", "---",
                                        "Quit Tolvi\tCtrl+Q"}));

    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
        qsizetype pastes;
        int settings;
        int toggles;
    } cases[] = {
        {"Super+2 pastes the second item", Qt::Key_2, Qt::MetaModifier, true, 1, 0, 0},
        {"Ctrl+, opens Settings", Qt::Key_Comma, Qt::ControlModifier, true, 1, 1, 0},
        {"Shift+Super+V toggles the panel", Qt::Key_V, Qt::ShiftModifier | Qt::MetaModifier, true,
         1, 1, 1},
        {"Super+3 names no entry of a two-item menu", Qt::Key_3, Qt::MetaModifier, false, 1, 1, 1},
        {"a digit without Super is not quick paste", Qt::Key_1, Qt::NoModifier, false, 1, 1, 1},
        {"Down still moves through the menu", Qt::Key_Down, Qt::NoModifier, false, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!menu.isVisible())
            menu.popup(QPoint(10, 10));
        QTest::keyClick(&menu, c.key, c.modifiers);
        EXPECT_EQ(menu.isVisible(), !c.closes);
        EXPECT_EQ(controller->isMenuOpen(), !c.closes);
        EXPECT_EQ(pasted.size(), c.pastes);
        EXPECT_EQ(settingsOpened, c.settings);
        EXPECT_EQ(panelToggled, c.toggles);
    }
    menu.hide();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.at(0).first.previewTitle, "beta");
    EXPECT_EQ(pasted.at(0).second->window, 42u);
}

TEST(StatusIconTest, BadgeIsAnOrangeDotInAWhiteRingAtTheTopRight)
{
    for (const StatusIcon::Look &look :
         {StatusIcon::Look::forUnknownPanel(), StatusIcon::Look::inTrayColor(Qt::black)}) {
        const QImage plain = StatusIcon::render(22, look, false);
        const QImage badged = StatusIcon::render(22, look, true);
        // Dot centre: (1 + 16 - 2 + 3, 3 - 2 + 1 + 3) = (18, 5).
        EXPECT_TRUE(test::near(badged.pixelColor(18, 5), StatusIcon::badgeColor(), 8));
        EXPECT_TRUE(test::near(badged.pixelColor(14, 5), Qt::white, 40));
        EXPECT_NE(plain.pixelColor(18, 5), badged.pixelColor(18, 5));
        // The mark itself is drawn in the mark colour in its middle.
        bool hasMark = false;
        for (int x = 2; x < 17 && !hasMark; ++x)
            hasMark = test::near(plain.pixelColor(x, 5 + 7), look.mark, 10);
        EXPECT_TRUE(hasMark) << look.mark.name().toStdString();
    }
}

// The icon over a panel: the colour of its drawn pixels that stands out most from the panel,
// counting only a colour that covers a fifth of the mark at least (a hairline does not make it
// readable). Measured at 16 pixels, the smallest size a tray asks for.
double readableContrast(const StatusIcon::Look &look, const QColor &panel)
{
    const QImage icon = StatusIcon::render(16, look, false);
    QImage over(icon.size(), QImage::Format_RGB32);
    over.fill(panel);
    QPainter(&over).drawImage(0, 0, icon);
    QList<double> contrasts;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) > 0)
                contrasts << StatusIcon::contrastRatio(over.pixelColor(x, y), panel);
    std::sort(contrasts.begin(), contrasts.end(), std::greater<>());
    return contrasts.isEmpty() ? 1.0 : contrasts.at(contrasts.size() / 5);
}

TEST(StatusIconTest, ReadsOnLightAndDarkPanels)
{
    // Panels as desktops ship them: light and dark backgrounds, with the text colour an XEmbed
    // tray names in _NET_SYSTEM_TRAY_COLORS.
    struct Panel
    {
        const char *name;
        QColor background;
        QColor foreground;
    } panels[] = {
        {"light grey", QColor(0xf0, 0xf0, 0xf0), QColor(0x2e, 0x34, 0x36)},
        {"white", Qt::white, Qt::black},
        {"mid grey", QColor(0xc0, 0xc0, 0xc0), QColor(0x1a, 0x1a, 0x1a)},
        {"dark grey", QColor(0x2b, 0x2b, 0x2b), QColor(0xee, 0xee, 0xee)},
        {"black", Qt::black, Qt::white},
        {"dark blue", QColor(0x1e, 0x24, 0x3a), QColor(0xdd, 0xdd, 0xdd)},
    };
    for (const Panel &panel : panels) {
        SCOPED_TRACE(panel.name);
        // Colours unknown (a StatusNotifierItem host's fallback picture, a tray naming none).
        EXPECT_GE(readableContrast(StatusIcon::Look::forUnknownPanel(), panel.background), 4.5);
        // The tray's own colour.
        EXPECT_GE(
            readableContrast(StatusIcon::Look::inTrayColor(panel.foreground), panel.background),
            4.5);
    }
}

// A panel that shows the exported menu draws the entries' symbolic icons in its own text
// colour, over its own menu colour (GTK recolours every fill of a "-symbolic" SVG): each
// symbol of the menu reads at 16 pixels on dark and light panels, with either desktop theme.
TEST(StatusMenuSymbolicIconsTest, ReadOnDarkAndLightPanels)
{
    QStringList symbols;
    for (const StatusMenuEntry &entry : StatusMenuModel::build({}))
        if (!entry.symbol.isEmpty())
            symbols << entry.symbol;
    for (const ClipboardItemKind kind : allClipboardItemKinds)
        symbols << symbolName(kind);
    symbols << StatusMenuModel::updateEntry(QStringLiteral("9.9"), true).symbol;
    // Menus as panels draw them: a dark panel's menu (under a light or a dark desktop theme),
    // and light ones.
    struct Host
    {
        const char *name;
        QColor menu;
        QColor text;
    } hosts[] = {
        {"dark panel, light theme", QColor(0x2f, 0x2f, 0x2f), QColor(0xee, 0xee, 0xec)},
        {"dark panel, dark theme", QColor(0x35, 0x35, 0x35), QColor(0xff, 0xff, 0xff)},
        {"light panel, light theme", QColor(0xff, 0xff, 0xff), QColor(0x2e, 0x34, 0x36)},
        {"light panel, dark theme", QColor(0xf6, 0xf5, 0xf4), QColor(0x24, 0x1f, 0x31)},
    };
    for (const QString &symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        const QByteArray svg = SymbolGlyphs::symbolicSvg(symbol);
        ASSERT_FALSE(svg.isEmpty());
        EXPECT_TRUE(SymbolGlyphs::symbolicIconName(symbol).endsWith(QStringLiteral("-symbolic")));
        for (const Host &host : hosts) {
            SCOPED_TRACE(host.name);
            QByteArray recoloured = svg;
            recoloured.replace("#2e3436", host.text.name().toLatin1());
            QSvgRenderer renderer(recoloured);
            ASSERT_TRUE(renderer.isValid());
            QImage drawn(16, 16, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            {
                QPainter painter(&drawn);
                renderer.render(&painter);
            }
            QImage over(drawn.size(), QImage::Format_RGB32);
            over.fill(host.menu);
            QPainter(&over).drawImage(0, 0, drawn);
            // The colour that stands out most, counting only one that covers a fifth of the
            // symbol's pixels at least.
            QList<double> contrasts;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (qAlpha(drawn.pixel(x, y)) > 0)
                        contrasts << StatusIcon::contrastRatio(over.pixelColor(x, y), host.menu);
            std::sort(contrasts.begin(), contrasts.end(), std::greater<>());
            ASSERT_FALSE(contrasts.isEmpty());
            EXPECT_GE(contrasts.at(contrasts.size() / 5), 4.5);
        }
    }
}

TEST_F(MenuBarControllerTest, TheIconTakesTheTraysColourElseTheOutlinedLook)
{
    std::optional<QColor> trayColour;
    std::function<void()> trayColoursChanged;
    controller.reset();
    controller = std::make_unique<MenuBarController>(
        MenuBarController::History{},
        std::make_unique<UpdaterController>([] { return UpdateService::Configuration{}; }, defaults,
                                            Scheduler::mainThread(), true),
        MenuBarController::Keys{}, [&] { return trayColour; }, [] { return false; },
        [&](std::function<void()> changed) {
            trayColoursChanged = std::move(changed);
            return std::unique_ptr<TrayColors::Watch>();
        });
    EXPECT_EQ(controller->statusIconLook(), StatusIcon::Look::forUnknownPanel());
    // The tray changes its colours (or a tray in other colours takes over): the icon follows
    // at once, with no menu opened or closed.
    ASSERT_TRUE(trayColoursChanged);
    trayColour = QColor(0xee, 0xee, 0xee);
    trayColoursChanged();
    EXPECT_EQ(controller->statusIconLook(),
              StatusIcon::Look::inTrayColor(QColor(0xee, 0xee, 0xee)));
    // Not the program's appearance: a dark theme leaves the tray's colour in place.
    use({&TolviPresetThemes::defaultTheme, true});
    EXPECT_EQ(controller->statusIconLook().mark, QColor(0xee, 0xee, 0xee));
    controller.reset();
}

TEST_F(MenuBarControllerTest, GalleryPicturesOfTheTrayMenu)
{
    useDefaultKeys();
    history_ = {item("Meeting notes for Thursday's review", ClipboardItemKind::text, 1),
                item("https://tolvi.app/help", ClipboardItemKind::link, 2),
                item("#3A7BD5", ClipboardItemKind::color, 3),
                item("Screenshot 2026-12-16.png", ClipboardItemKind::image, 4),
                item("for (auto &x : items) {", ClipboardItemKind::code, 5)};
    // The program's own look, as it sets it on the application once and renews it as the
    // appearance changes: the menu made in the light look must follow into the dark one.
    use({&TolviPresetThemes::defaultTheme, false});
    test::ProgramLook look(*manager);
    for (bool dark : {false, true}) {
        use({&TolviPresetThemes::defaultTheme, dark});
        open();
        controller->menu().adjustSize();
        controller->menu().ensurePolished();
        // The last entry highlighted: its symbol is drawn in the highlight's text colour.
        QAction *last = controller->menu().actions().constLast();
        controller->menu().setActiveAction(last);
        const QImage symbols = last->icon().pixmap(16, QIcon::Active).toImage();
        EXPECT_TRUE(
            test::anyPixelNear(symbols, QRect(0, 0, 16, 16),
                               controller->menu().palette().color(QPalette::HighlightedText), 40));
        EXPECT_EQ(controller->menu().palette().color(QPalette::Window),
                  TolviApplicationStyle::paletteFor(*manager, dark).color(QPalette::Window));
        QPixmap picture = controller->menu().grab();
        // The tray icon beside it, as a panel of that shade shows it: in the colour the tray
        // names, and as drawn where the panel's colours are unknown, each with the badge.
        QPixmap sheet(picture.width() + 60, std::max(picture.height(), 64));
        sheet.fill(dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0));
        QPainter painter(&sheet);
        const StatusIcon::Look trayLook = StatusIcon::Look::inTrayColor(
            dark ? QColor(0xee, 0xee, 0xee) : QColor(0x2e, 0x34, 0x36));
        painter.drawImage(QPoint(8, 8), StatusIcon::render(22, trayLook, false));
        painter.drawImage(QPoint(30, 8), StatusIcon::render(22, trayLook, true));
        painter.drawImage(QPoint(8, 36),
                          StatusIcon::render(22, StatusIcon::Look::forUnknownPanel(), false));
        painter.drawImage(QPoint(30, 36),
                          StatusIcon::render(22, StatusIcon::Look::forUnknownPanel(), true));
        painter.drawPixmap(60, 0, picture);
        painter.end();
        test::saveToGallery(sheet, dark ? "tray-menu-dark" : "tray-menu-light");
        controller->menuDidClose();
    }
}

} // namespace
} // namespace tolvi
