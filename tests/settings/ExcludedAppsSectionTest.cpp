#include "SettingsFixture.h"

#include "DesignSystem/TolviAppIconView.h"
#include "platform/ApplicationIconSource.h"
#include "settings/ExcludedAppsList.h"
#include "settings/ExcludedAppsSection.h"
#include "settings/SettingsRows.h"
#include "support/GuiTurnMeter.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMutex>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <iostream>

namespace tolvi {
namespace {

const QString keyring = QStringLiteral("org.gnome.seahorse.Application");

// Counts the icons asked for, and has none.
class CountingIconSource : public ApplicationIconSource
{
public:
    std::optional<QImage> iconForApplication(const QString &) const override
    {
        QMutexLocker locker(&mutex);
        ++lookups;
        return std::nullopt;
    }
    int lookupCount() const
    {
        QMutexLocker locker(&mutex);
        return lookups;
    }

private:
    mutable QMutex mutex;
    mutable int lookups = 0;
};

// A click on the switch of the id's row, where the user clicks it.
void clickSwitch(ExcludedAppsSection &section, const QString &bundleID)
{
    const QRect toggle = section.list()->switchRect(bundleID);
    ASSERT_FALSE(toggle.isNull()) << bundleID.toStdString();
    QTest::mouseClick(section.list()->viewport(), Qt::LeftButton, {}, toggle.center());
}

class ExcludedAppsSectionTest : public test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        names = std::make_unique<ApplicationNameCache>(applications);
    }
    std::unique_ptr<ExcludedAppsSection> makeSection()
    {
        auto section = std::make_unique<ExcludedAppsSection>(*store, services(), *names);
        section->show();
        return section;
    }
    QStringList storedIds() const
    {
        return settingsDefaults.stringArray(SettingsStore::excludedAppBundleIDsKey)
            .value_or(QStringList());
    }
    void settle() { QCoreApplication::processEvents(); }

    std::unique_ptr<ApplicationNameCache> names;
};

TEST_F(ExcludedAppsSectionTest, DefaultEntryStaysListedWhenSwitchedOff)
{
    auto section = makeSection();
    EXPECT_EQ(section->listedBundleIDs(), QStringList{keyring});
    // Not installed here: listed under a readable name all the same.
    EXPECT_EQ(section->displayName(keyring), QStringLiteral("Passwords and Keys"));
    clickSwitch(*section, keyring);
    settle();
    EXPECT_FALSE(store->excludedAppBundleIDs().contains(keyring));
    EXPECT_EQ(section->listedBundleIDs(), QStringList{keyring});
    EXPECT_FALSE(section->isSwitchedOn(keyring));
    // Space on the current row flips it as well.
    section->list()->setFocus();
    section->list()->setCurrentIndex(section->model()->index(0));
    QTest::keyClick(section->list(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(store->excludedAppBundleIDs().contains(keyring));
    EXPECT_TRUE(storedIds().contains(keyring));
}

TEST_F(ExcludedAppsSectionTest, UserEntriesAreSortedByNameAndLeaveWhenSwitchedOff)
{
    applications.installed.insert(QStringLiteral("org.example.zeta"));
    applications.names.insert(QStringLiteral("org.example.zeta"), QStringLiteral("Zeta"));
    applications.installed.insert(QStringLiteral("org.example.alpha"));
    applications.names.insert(QStringLiteral("org.example.alpha"), QStringLiteral("alpha"));
    // An application that is not installed any more is listed under its id.
    store->setExcludedAppBundleIDs({keyring, QStringLiteral("org.example.alpha"),
                                    QStringLiteral("org.example.zeta"),
                                    QStringLiteral("gone.app")});
    auto section = makeSection();
    EXPECT_EQ(section->listedBundleIDs(),
              (QStringList{keyring, QStringLiteral("org.example.zeta"),
                           QStringLiteral("org.example.alpha"), QStringLiteral("gone.app")}));
    EXPECT_EQ(section->displayName(QStringLiteral("gone.app")), QStringLiteral("gone.app"));

    EXPECT_TRUE(section->isSwitchedOn(QStringLiteral("gone.app")));
    clickSwitch(*section, QStringLiteral("org.example.zeta"));
    settle();
    EXPECT_FALSE(section->listedBundleIDs().contains(QStringLiteral("org.example.zeta")));
    EXPECT_FALSE(storedIds().contains(QStringLiteral("org.example.zeta")));
    EXPECT_TRUE(storedIds().contains(QStringLiteral("gone.app")));
}

TEST_F(ExcludedAppsSectionTest, RunningCandidatesLeaveOutExcludedAndOwnApplications)
{
    store->setExcludedAppBundleIDs({QStringLiteral("org.gnome.TextEditor")});
    running = {
        {1, 10, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")},
        {2, 11, QStringLiteral("tolvi"), QStringLiteral("Tolvi")},
        {3, 12, QStringLiteral("firefox"), QStringLiteral("firefox")},
        {4, 13, QStringLiteral("Zed"), QString()},
        {5, 14, keyring, QStringLiteral("Passwords and Keys")},
        {6, 15, QString(), QStringLiteral("No id")},
    };
    auto section = makeSection();
    const QList<ExcludedAppsSection::Candidate> candidates = section->runningAppCandidates();
    QStringList ids;
    QStringList shown;
    for (const auto &candidate : candidates) {
        ids << candidate.bundleID;
        shown << candidate.name;
    }
    // The keyring default is switched off here, so it is offered; names sort case-sensitively.
    EXPECT_EQ(ids, (QStringList{keyring, QStringLiteral("Zed"), QStringLiteral("firefox")}));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Passwords and Keys"), QStringLiteral("Zed"),
                                  QStringLiteral("firefox")}));

    section->fillAddMenu();
    const QList<QAction *> actions = section->addMenu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.first()->text(), QStringLiteral("Running"));
    EXPECT_EQ(actions.last()->text(), QStringLiteral("Choose Application\u2026"));
    for (QAction *action : actions)
        if (action->data().toString() == QStringLiteral("firefox"))
            action->trigger();
    settle();
    EXPECT_TRUE(storedIds().contains(QStringLiteral("firefox")));
    EXPECT_TRUE(section->listedBundleIDs().contains(QStringLiteral("firefox")));

    running.clear();
    section->fillAddMenu();
    ASSERT_EQ(section->addMenu()->actions().size(), 1);
}

TEST_F(ExcludedAppsSectionTest, ChoosingADesktopEntryAddsItsIdOnce)
{
    test::PrivateHome home;
    const QString folder = home.dataHome() + QStringLiteral("/applications/vendor");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [](const QString &path, const QByteArray &contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    write(folder + QStringLiteral("/editor.desktop"),
          "[Desktop Entry]\nName=Editor\nType=Application\nExec=editor\n");
    write(home.path() + QStringLiteral("/loose.desktop"),
          "# comment\n[Desktop Entry]\nType = Application\n[Desktop Action x]\nType=Link\n");
    write(home.path() + QStringLiteral("/link.desktop"), "[Desktop Entry]\nType=Link\nURL=x\n");
    write(home.path() + QStringLiteral("/garbage.desktop"), QByteArray("\x00\xff[[[\n=\n", 8));
    write(home.path() + QStringLiteral("/actions.desktop"),
          "[Desktop Action new]\nType=Application\n");

    const struct
    {
        QString path;
        std::optional<QString> id;
    } cases[] = {
        {folder + QStringLiteral("/editor.desktop"), QStringLiteral("vendor-editor")},
        {home.path() + QStringLiteral("/loose.desktop"), QStringLiteral("loose")},
        {home.path() + QStringLiteral("/link.desktop"), std::nullopt},
        {home.path() + QStringLiteral("/garbage.desktop"), std::nullopt},
        {home.path() + QStringLiteral("/actions.desktop"), std::nullopt},
        {home.path() + QStringLiteral("/missing.desktop"), std::nullopt},
        {home.path(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktopIdForEntryFile(c.path), c.id) << c.path.toStdString();

    // The chooser: picking the keyring's entry switches its default back on, without a
    // second entry among the user's own.
    store->setExcludedAppBundleIDs({});
    write(home.dataHome() + QStringLiteral("/applications/org.gnome.seahorse.Application.desktop"),
          "[Desktop Entry]\nType=Application\nName=Passwords and Keys\n");
    auto section = makeSection();
    section->chooseApplication();
    ASSERT_TRUE(section->chooser());
    emit section->chooser()->fileSelected(
        home.dataHome() + QStringLiteral("/applications/org.gnome.seahorse.Application.desktop"));
    settle();
    settle();
    EXPECT_EQ(store->excludedAppBundleIDs(), QSet<QString>{keyring});
    EXPECT_EQ(section->listedBundleIDs(), QStringList{keyring});
    EXPECT_TRUE(section->isSwitchedOn(keyring));
    section->chooser()->close();
}

TEST_F(ExcludedAppsSectionTest, NamesAreLookedUpOncePerApplication)
{
    QSet<QString> many{keyring};
    for (int i = 0; i < 50; ++i) {
        const QString id = QStringLiteral("org.example.app%1").arg(i);
        applications.installed.insert(id);
        applications.names.insert(id, QStringLiteral("App %1").arg(49 - i));
        many.insert(id);
    }
    store->setExcludedAppBundleIDs(many);
    applications.entryLookups = 0;
    auto section = makeSection();
    EXPECT_EQ(section->listedBundleIDs().size(), 51);
    EXPECT_LE(applications.entryLookups, 51);
}

// A hundred thousand excluded ids open as one list that draws the rows on screen: no widget
// per entry, and icons asked for only for what is shown. The longest turn of the event loop
// while the section is built, shown and scrolled is reported.
TEST_F(ExcludedAppsSectionTest, AHundredThousandEntriesBuildOnlyTheRowsInView)
{
    constexpr int count = 100000;
    QSet<QString> many{keyring};
    many.reserve(count + 1);
    for (int i = 0; i < count; ++i)
        many.insert(QStringLiteral("org.example.app%1").arg(i, 6, 10, QLatin1Char('0')));
    // The program's own windows keep a shorter list, but a file edited by hand can hold this.
    settingsDefaults.setStringArray(SettingsStore::excludedAppBundleIDsKey,
                                    QStringList(many.cbegin(), many.cend()));
    store = std::make_unique<SettingsStore>(settingsDefaults, applications);
    CountingIconSource icons;
    AppIconCache iconCache;
    SettingsServices withIcons = services();
    withIcons.icons = &icons;
    withIcons.iconCache = &iconCache;

    QScrollArea pane;
    pane.setWidgetResizable(true);
    pane.resize(600, 550);
    pane.show();
    test::GuiTurnMeter meter;
    test::GuiTurnMeter::runLoop(20);
    meter.restart();
    ExcludedAppsSection *section = nullptr;
    QTimer::singleShot(0, &pane, [&] {
        section = new ExcludedAppsSection(*store, withIcons, *names);
        pane.setWidget(section);
    });
    // The list is sorted off the GUI thread and shows once sorted.
    test::GuiTurnMeter::runLoop(
        10000, [&] { return section && section->model()->rowCount() == count + 1; });
    test::GuiTurnMeter::runLoop(100);
    const double openTurn = meter.longestTurnMs();
    const double openCpu = meter.longestTurnCpuMs();
    ASSERT_TRUE(section);
    const QStringList listed = section->listedBundleIDs();
    ASSERT_EQ(listed.size(), count + 1);
    EXPECT_EQ(listed.first(), keyring);
    EXPECT_EQ(listed.at(1), QStringLiteral("org.example.app000000"));
    EXPECT_EQ(listed.last(), QStringLiteral("org.example.app099999"));
    EXPECT_EQ(section->list()->height(), (count + 1) * ExcludedAppDelegate::rowHeight);
    EXPECT_LT(section->findChildren<QWidget *>().size(), 40);
    // Only the rows on screen asked for their icons.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_GT(icons.lookupCount(), 0);
    EXPECT_LT(icons.lookupCount(), 40);

    // Scrolled to the end, the last rows are drawn, and their switches work.
    meter.restart();
    QTimer::singleShot(
        0, &pane, [&] { pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum()); });
    test::GuiTurnMeter::runLoop(100);
    const double scrollTurn = meter.longestTurnMs();
    const double scrollCpu = meter.longestTurnCpuMs();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_LT(icons.lookupCount(), 80);
    const QString last = QStringLiteral("org.example.app099999");
    meter.restart();
    QTimer::singleShot(0, &pane, [&] { clickSwitch(*section, last); });
    test::GuiTurnMeter::runLoop(10000, [&] { return section->model()->rowCount() == count; });
    test::GuiTurnMeter::runLoop(50);
    const double removeTurn = meter.longestTurnMs();
    const double removeCpu = meter.longestTurnCpuMs();
    EXPECT_EQ(section->listedBundleIDs().size(), count);
    EXPECT_FALSE(store->excludedAppBundleIDs().contains(last));
    std::cout << "[ turn     ] 100,000 excluded, longest GUI-thread turn (wall / CPU): open "
              << openTurn << " / " << openCpu << " ms, scroll " << scrollTurn << " / " << scrollCpu
              << " ms, remove one " << removeTurn << " / " << removeCpu << " ms\n";
}

} // namespace
} // namespace tolvi
