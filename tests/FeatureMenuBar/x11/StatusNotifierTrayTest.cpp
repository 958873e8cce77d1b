// The status icon through a StatusNotifierItem host: the update badge reaches the picture the
// panel shows, as it does in an XEmbed tray.

#include "DesignSystem/TolviThemeManager.h"
#include "FeatureMenuBar/MenuBarController.h"
#include "FeatureMenuBar/StatusIcon.h"
#include "FeatureMenuBar/UpdaterController.h"
#include "platform/Clock.h"
#include "platform/InMemoryDefaultsStore.h"
#include "support/StatusNotifierHost.h"

#include <QDBusConnection>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The badge's dot, where StatusIcon draws it, in a picture of any size.
QColor badgeDot(const QImage &icon)
{
    return icon.pixelColor(icon.width() * 18 / 22, icon.height() * 5 / 22);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

TEST(StatusNotifierTrayTest, ThePendingUpdatesBadgeReachesThePanelsPicture)
{
    test::StatusNotifierHost host;
    ASSERT_FALSE(host.address().isEmpty()) << host.error().toStdString();
    // Qt looks for the watcher on the session bus when the first tray icon is made.
    qputenv("DBUS_SESSION_BUS_ADDRESS", host.address().toUtf8());
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "this process connected to another session bus before the test";

    InMemoryDefaultsStore defaults;
    MenuBarController::History history;
    history.fetchQuickAccessItems = [](int) { return QList<ClipboardItem>(); };
    MenuBarController::Keys keys;
    keys.slotKey = [](int) { return std::nullopt; };
    keys.panelKey = [] { return std::nullopt; };
    MenuBarController controller(
        history,
        std::make_unique<UpdaterController>([] { return UpdateService::Configuration{}; }, defaults,
                                            Scheduler::mainThread(), true),
        keys);
    controller.showStatusItem();
    ASSERT_TRUE(host.waitForItem(10000));
    EXPECT_TRUE(controller.isMenuExported());

    const bool dark = TolviThemeManager::shared().isDarkAppearance();
    const QImage plain = host.iconPixmap();
    ASSERT_FALSE(plain.isNull());
    EXPECT_FALSE(near(badgeDot(plain), StatusIcon::badgeColor(dark), 40));
    EXPECT_EQ(host.toolTipTitle(), QString());

    // A scheduled check finds an update: the panel hears of a new icon and reads the badge.
    const int before = host.watcher().newIconSignals();
    controller.updaterController().scheduledCheckFoundUpdate(
        UpdateOffer{"9.9.9", {}, QUrl("https://tolvi.app/download/tolvi-9.9.9.tar.gz"),
                    QByteArray(32, 'x'), 1000, QUrl("https://tolvi.app/releases"), {}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.watcher().newIconSignals() > before; }, 5000));
    const QImage badged = host.iconPixmap();
    EXPECT_TRUE(near(badgeDot(badged), StatusIcon::badgeColor(dark), 40))
        << badgeDot(badged).name(QColor::HexArgb).toStdString();
    EXPECT_EQ(host.toolTipTitle(), QStringLiteral("Tolvi 9.9.9 is ready to install"));

    // Opened and closed by the panel, the menu offers the update; the badge stays.
    QStringList labels;
    for (const auto &entry : host.openMenu())
        labels << entry.shownLabel();
    host.closeMenu();
    EXPECT_TRUE(labels.contains(QStringLiteral("Install Update 9.9.9…"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isMenuOpen(); }, 2000));
    EXPECT_TRUE(near(badgeDot(host.iconPixmap()), StatusIcon::badgeColor(dark), 40));
}

} // namespace
} // namespace tolvi
