// The tray icon with a StatusNotifierItem host, as most desktop panels offer it: with a watcher
// on the session bus the program's icon registers there instead of docking into the XEmbed
// tray, shows its picture, exports the same menu, and its entries work when a panel clicks them.

#include "support/HelperProcesses.h"
#include "support/ProgramUnderTest.h"
#include "support/StatusNotifierHost.h"
#include "support/Xdotool.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

bool windowShown(const QString &title)
{
    return !visibleWindows(title).isEmpty();
}

class TrayStatusNotifierEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(host.address().isEmpty()) << host.error().toStdString();
        program.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), host.address());
        program.defaults({"write", "tolvi.settings.hasCompletedOnboarding", "-bool", "true"});
        program.logEverything();
        ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
    }
    void TearDown() override
    {
        program.stop(SIGTERM);
        xdotool({"key", "Escape"});
    }
    static QStringList labels(const QList<test::ExportedMenuEntry> &entries)
    {
        QStringList result;
        for (const auto &entry : entries)
            result << (entry.isSeparator() ? QStringLiteral("---") : entry.shownLabel());
        return result;
    }
    static int idOf(const QList<test::ExportedMenuEntry> &entries, const QString &label)
    {
        for (const auto &entry : entries) {
            if (entry.shownLabel() == label)
                return entry.id;
        }
        return -1;
    }

    test::StatusNotifierHost host;
    test::ProgramUnderTest program;
};

TEST_F(TrayStatusNotifierEndToEndTest, TheItemRegistersWithItsIconAndTheTrayMenu)
{
    ASSERT_TRUE(host.waitForItem(10000)) << program.standardError().toStdString();
    EXPECT_FALSE(program.standardError().contains(QStringLiteral("No system tray")));
    EXPECT_EQ(host.itemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(host.itemProperty(QStringLiteral("Title")).toString(), QStringLiteral("Tolvi"));

    // The mark, drawn: some pixels opaque, most of the square clear.
    const QImage icon = host.iconPixmap();
    ASSERT_FALSE(icon.isNull())
        << "IconName: " << host.itemProperty(QStringLiteral("IconName")).toString().toStdString();
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            opaque += qAlpha(icon.pixel(x, y)) > 200;
    EXPECT_GT(opaque, icon.width() * icon.height() / 20);
    EXPECT_LT(opaque, icon.width() * icon.height() * 3 / 4);

    // The menu a panel shows: the recent items, then the fixed entries, as in the XEmbed menu,
    // without keys: the panel holds the keyboard while it shows the menu, so none would work.
    // Copied text is shown as copied, whatever mnemonic marks it holds.
    test::copy("alpha one");
    test::copy("snake_case name");
    test::copy("R&D notes");
    const QList<test::ExportedMenuEntry> entries = host.openMenu();
    EXPECT_EQ(labels(entries), (QStringList{"R&D notes", "snake_case name", "alpha one", "---",
                                            "Clipboard History", "---", "About Tolvi", "Settings…",
                                            "Help", "Check for Updates…", "---", "Quit Tolvi"}));
    // The panel draws the menu in its own colours, which no protocol tells the program: no
    // entry carries a picture drawn in the program's colours, which could vanish there (dark
    // symbols on a dark panel's menu).
    for (const auto &entry : entries) {
        if (!entry.isSeparator()) {
            EXPECT_TRUE(entry.isEnabled()) << entry.shownLabel().toStdString();
            EXPECT_FALSE(entry.properties.contains(QStringLiteral("icon-data")))
                << entry.shownLabel().toStdString();
        }
    }
    for (const auto &entry : entries)
        EXPECT_FALSE(entry.properties.contains(QStringLiteral("shortcut")))
            << entry.shownLabel().toStdString();
    host.closeMenu();
}

TEST_F(TrayStatusNotifierEndToEndTest, ClickingClipboardHistoryInThePanelsMenuTogglesThePanel)
{
    ASSERT_TRUE(host.waitForItem(10000)) << program.standardError().toStdString();
    QList<test::ExportedMenuEntry> entries = host.openMenu();
    const int history = idOf(entries, QStringLiteral("Clipboard History"));
    ASSERT_GE(history, 0) << labels(entries).join(u'|').toStdString();
    ASSERT_TRUE(host.sendMenuEvent(history, QStringLiteral("clicked")));
    host.closeMenu();
    EXPECT_TRUE(QTest::qWaitFor([] { return windowShown(QStringLiteral("Tolvi History")); }, 5000));

    entries = host.openMenu();
    ASSERT_TRUE(host.sendMenuEvent(idOf(entries, QStringLiteral("Clipboard History")),
                                   QStringLiteral("clicked")));
    host.closeMenu();
    EXPECT_TRUE(
        QTest::qWaitFor([] { return !windowShown(QStringLiteral("Tolvi History")); }, 5000));

    // A left click on the icon: the panel asks the program to act, which opens the same menu
    // at the pointer, as a click on the XEmbed icon does.
    xdotool({"mousemove", "700", "500"});
    ASSERT_TRUE(host.clickItem(QStringLiteral("Activate"), 700, 500));
    QString popup;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            popup = xdotool({"search", "--onlyvisible", "--classname", "^tolvi$"});
            return !popup.isEmpty();
        },
        5000));
    // The menu of eight entries (no history yet).
    const QString frame = xdotool({"getwindowgeometry", popup.section(u'\n', 0, 0)});
    EXPECT_TRUE(frame.contains(QStringLiteral("Geometry"))) << frame.toStdString();
    const QStringList size = frame.section(QStringLiteral("Geometry: "), 1).split(u'x');
    EXPECT_GT(size.value(1).toInt(), 100) << frame.toStdString();
    EXPECT_GT(size.value(0).toInt(), 150) << frame.toStdString();
    xdotool({"key", "Escape"});

    // A history that changes while no panel shows the menu is there at the next opening.
    test::copy("gamma three");
    EXPECT_EQ(labels(host.openMenu()).value(0), QStringLiteral("gamma three"));
    host.closeMenu();
}

// The bus of a systemd user session: only the standard socket in the runtime folder, no
// address in the environment. Tolvi must find it (and not take the session for bus-less).
TEST(TrayStatusNotifierSessionSocketTest, TheRuntimeFoldersBusIsUsed)
{
    test::ProgramUnderTest program;
    test::StatusNotifierHost host(QStringLiteral("unix:path=") + program.home().runtimeDir() +
                                  QStringLiteral("/bus"));
    ASSERT_FALSE(host.address().isEmpty()) << host.error().toStdString();
    program.environment().remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    program.defaults({"write", "tolvi.settings.hasCompletedOnboarding", "-bool", "true"});
    program.start();
    EXPECT_TRUE(host.waitForItem(15000)) << program.standardError().toStdString();
    program.stop(SIGTERM);
}

} // namespace
} // namespace tolvi
