// The status icon through a StatusNotifierItem host: the update badge reaches the picture the
// panel shows, as it does in an XEmbed tray.

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureMenuBar/MenuBarController.h"
#include "FeatureMenuBar/StatusIcon.h"
#include "FeatureMenuBar/updates/UpdaterController.h"
#include "platform/Clock.h"
#include "platform/InMemoryDefaultsStore.h"
#include "support/StatusNotifierHost.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace tolvi {
namespace {

// The badge's dot, where StatusIcon draws it, in a picture of any size.
QColor badgeDot(const QImage &icon)
{
    return icon.pixelColor(icon.width() * 18 / 22, icon.height() * 5 / 22);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QStringList labels(const QList<test::ExportedMenuEntry> &entries)
{
    QStringList result;
    for (const auto &entry : entries)
        result << (entry.isSeparator() ? QStringLiteral("---") : entry.shownLabel());
    return result;
}

// A tray item shown through the test's own StatusNotifierItem host on a private session bus.
class StatusNotifierTrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(host.address().isEmpty()) << host.error().toStdString();
        // Qt looks for the watcher on the session bus when the first tray icon is made.
        qputenv("DBUS_SESSION_BUS_ADDRESS", host.address().toUtf8());
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "this process connected to another session bus before the test";
    }

    // The controller, its status item registered with the host and its menu exported.
    std::unique_ptr<MenuBarController> showController(const MenuBarController::History &history,
                                                      const MenuBarController::Keys &keys)
    {
        auto controller = std::make_unique<MenuBarController>(
            history,
            std::make_unique<UpdaterController>([] { return UpdateService::Configuration{}; },
                                                defaults, Scheduler::mainThread(), true),
            keys);
        controller->showStatusItem();
        if (!host.waitForItem(10000) || !controller->isMenuExported())
            return nullptr;
        return controller;
    }

    test::StatusNotifierHost host;
    InMemoryDefaultsStore defaults;
};

TEST_F(StatusNotifierTrayTest, ThePendingUpdatesBadgeReachesThePanelsPicture)
{
    MenuBarController::History history;
    history.fetchQuickAccessItems = [](int) { return QList<ClipboardItem>(); };
    MenuBarController::Keys keys;
    keys.slotKey = [](int) { return std::nullopt; };
    keys.panelKey = [] { return std::nullopt; };
    const std::unique_ptr<MenuBarController> shown = showController(history, keys);
    ASSERT_TRUE(shown);
    MenuBarController &controller = *shown;

    const QImage plain = host.iconPixmap();
    ASSERT_FALSE(plain.isNull());
    EXPECT_FALSE(near(badgeDot(plain), StatusIcon::badgeColor(), 40));
    EXPECT_EQ(host.toolTipTitle(), QString());

    // A scheduled check finds an update: the panel hears of a new icon and reads the badge.
    const int before = host.watcher().newIconSignals();
    controller.updaterController().scheduledCheckFoundUpdate(
        UpdateOffer{"9.9.9",
                    {},
                    QUrl("https://tolvi.app/download/tolvi-9.9.9.tar.gz"),
                    QByteArray(32, 'x'),
                    1000,
                    QUrl("https://tolvi.app/releases"),
                    {}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.watcher().newIconSignals() > before; }, 5000));
    const QImage badged = host.iconPixmap();
    EXPECT_TRUE(near(badgeDot(badged), StatusIcon::badgeColor(), 40))
        << badgeDot(badged).name(QColor::HexArgb).toStdString();
    EXPECT_EQ(host.toolTipTitle(), QStringLiteral("Tolvi 9.9.9 is ready to install"));

    // Opened and closed by the panel, the menu offers the update; the badge stays.
    const QStringList offered = labels(host.openMenu());
    host.closeMenu();
    EXPECT_TRUE(offered.contains(QStringLiteral("Install Update 9.9.9…")))
        << offered.join(u'|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isMenuOpen(); }, 2000));
    EXPECT_TRUE(near(badgeDot(host.iconPixmap()), StatusIcon::badgeColor(), 40));
}

ClipboardItem textItem(qint64 id, const QString &title)
{
    ClipboardItem item;
    item.id = id;
    item.kind = ClipboardItemKind::text;
    item.previewTitle = title;
    item.textContent = title;
    return item;
}

// A host that shows the menu and never says "closed" (as some panels do): the menu it reads at
// the next opening is current and whole, and the host's request to show it changes nothing.
TEST_F(StatusNotifierTrayTest, TheExportedMenuIsCurrentAndWholeWhenTheHostNeverSaysClosed)
{
    // The symbolic icons installed where the desktop finds icons: the tray's, and those of
    // the menu's symbols, as the build writes them.
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath("icons/hicolor/scalable/apps"));
    ASSERT_TRUE(QDir(data.path()).mkpath("icons/hicolor/scalable/actions"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVI_SOURCE_DIR "/data/tolvi-tray-symbolic.svg"),
                            data.filePath("icons/hicolor/scalable/apps/tolvi-tray-symbolic.svg")));
    for (const QString &symbol : SymbolGlyphs::names()) {
        QFile icon(data.filePath(QStringLiteral("icons/hicolor/scalable/actions/") +
                                 SymbolGlyphs::symbolicIconName(symbol) + QStringLiteral(".svg")));
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write(SymbolGlyphs::symbolicSvg(symbol));
    }
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());

    QList<ClipboardItem> items;
    MenuBarController::History history;
    history.fetchQuickAccessItems = [&](int limit) { return items.mid(0, limit); };
    MenuBarController::Keys keys;
    keys.slotKey = [](int slot) -> std::optional<MenuKey> {
        return MenuKey{QStringLiteral("Super+%1").arg(slot), Shortcut{17 + slot, 256}};
    };
    keys.panelKey = [] {
        return std::optional<MenuKey>(MenuKey{"Shift+Super+V", Shortcut{9, 768}});
    };
    keys.text = [](const Shortcut &) { return QStringLiteral("Ctrl+?"); };
    const std::unique_ptr<MenuBarController> shown = showController(history, keys);
    ASSERT_TRUE(shown);
    MenuBarController &controller = *shown;
    // The panel looks the symbolic icon up by name and draws it in its own text colour; the
    // picture is there for a panel that does not find it.
    EXPECT_EQ(host.itemProperty(QStringLiteral("IconName")).toString(),
              QStringLiteral("tolvi-tray-symbolic"));
    EXPECT_FALSE(host.iconPixmap().isNull());

    const QStringList fixed{"Clipboard History",  "---", "About Tolvi", "Settings…", "Help",
                            "Check for Updates…", "---", "Quit Tolvi"};
    // Before any history arrives, the host finds the fixed entries.
    EXPECT_EQ(labels(host.openMenu()), fixed);

    items = {textItem(1, "alpha"), textItem(2, "beta")};
    controller.historyDidChange();
    QList<test::ExportedMenuEntry> entries = host.openMenu(); // and never "closed"
    EXPECT_EQ(labels(entries), QStringList({"alpha", "beta", "---"}) + fixed);
    // No keys: the host holds the keyboard while it shows the menu.
    for (const auto &entry : entries)
        EXPECT_FALSE(entry.properties.contains(QStringLiteral("shortcut")));
    // The symbols by name, for the host to draw in its own colours; no picture in ours.
    const QStringList iconNames{"tolvi-doc-text-symbolic",
                                "tolvi-doc-text-symbolic",
                                "",
                                "tolvi-doc-on-clipboard-symbolic",
                                "",
                                "tolvi-info-circle-symbolic",
                                "tolvi-gearshape-symbolic",
                                "tolvi-questionmark-circle-symbolic",
                                "tolvi-arrow-triangle-2-circlepath-symbolic",
                                "",
                                "tolvi-power-symbolic"};
    QStringList named;
    for (const auto &entry : entries) {
        named << entry.properties.value(QStringLiteral("icon-name")).toString();
        EXPECT_FALSE(entry.properties.contains(QStringLiteral("icon-data")))
            << entry.shownLabel().toStdString();
    }
    EXPECT_EQ(named, iconNames);
    EXPECT_FALSE(controller.isMenuOpen());

    // The history changes with the menu still "open": the next opening shows it, and showing
    // it rebuilds nothing (a rebuild then would change the menu under the host).
    items = {textItem(3, "gamma"), textItem(4, "delta"), textItem(1, "alpha"), textItem(2, "beta")};
    controller.historyDidChange();
    QSignalSpy rebuilt(&controller, &MenuBarController::menuRebuilt);
    entries = host.openMenu();
    EXPECT_EQ(labels(entries), QStringList({"gamma", "delta", "alpha", "beta", "---"}) + fixed);
    EXPECT_EQ(rebuilt.count(), 0);
    items = {textItem(5, "epsilon")};
    controller.historyDidChange();
    EXPECT_EQ(labels(host.openMenu()), QStringList({"epsilon", "---"}) + fixed);

    // The icon still follows what it shows: an update found now badges it at once.
    const int before = host.watcher().newIconSignals();
    controller.updaterController().scheduledCheckFoundUpdate(
        UpdateOffer{"9.9.9", {}, {}, {}, 0, QUrl("https://tolvi.app/releases"), {}});
    EXPECT_TRUE(controller.statusIconIsBadged());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.watcher().newIconSignals() > before; }, 5000));
    // Only the picture carries the badge.
    EXPECT_EQ(host.itemProperty(QStringLiteral("IconName")).toString(), QString());
    // Only a release page is offered: the entry opens it, and installs nothing.
    EXPECT_TRUE(labels(host.openMenu()).contains(QStringLiteral("View Update 9.9.9…")));
}

} // namespace
} // namespace tolvi
