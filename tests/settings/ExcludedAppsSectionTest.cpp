#include "SettingsFixture.h"

#include "DesignSystem/EmptyStateView.h"
#include "DesignSystem/TolviAppIconView.h"
#include "DesignSystem/TolviModalFooter.h"
#include "platform/ApplicationIconSource.h"
#include "settings/ApplicationChooser.h"
#include "settings/ExcludedAppsList.h"
#include "settings/ExcludedAppsSection.h"
#include "settings/SettingsRows.h"
#include "support/GuiTurnMeter.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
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

// Icon and list lookups still on the thread pool read the sources a test made on its stack:
// declared after them, this lets those lookups finish before the sources go.
struct LookupsFinish
{
    LookupsFinish() = default;
    LookupsFinish(const LookupsFinish &) = delete;
    LookupsFinish &operator=(const LookupsFinish &) = delete;
    ~LookupsFinish() { QThreadPool::globalInstance()->waitForDone(); }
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
    void TearDown() override
    {
        // The fixture's directory and icons outlive every lookup a test started.
        QThreadPool::globalInstance()->waitForDone();
        SettingsFixture::TearDown();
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

// The chooser lists the installed applications meant for menus, by name as people look for
// them, narrowed by what is typed; Return adds the one at the top. Picking the keyring while
// its default is switched off switches that entry on, without a second entry.
TEST_F(ExcludedAppsSectionTest, TheChooserListsInstalledApplicationsAndAddsTheOneChosen)
{
    for (const auto &[id, name] :
         {std::pair{"org.example.zed", "zed"}, std::pair{"org.example.Atlas", "Atlas"},
          std::pair{"org.example.helper", "Open With Helper"},
          std::pair{"org.example.unnamed", ""}}) {
        applications.installed.insert(QString::fromLatin1(id));
        applications.names.insert(QString::fromLatin1(id), QString::fromLatin1(name));
    }
    applications.notListed.insert(QStringLiteral("org.example.helper"));
    store->setExcludedAppBundleIDs({});
    auto section = makeSection();
    section->chooseApplication();
    ApplicationChooser *chooser = section->chooser();
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->isLoaded(); }, 5000));
    // Letters of either case together; an entry without a name goes by its id.
    EXPECT_EQ(
        chooser->shownIds(),
        (QStringList{QStringLiteral("org.example.Atlas"), QStringLiteral("firefox"),
                     QStringLiteral("org.example.unnamed"), keyring,
                     QStringLiteral("org.gnome.TextEditor"), QStringLiteral("org.example.zed")}));
    EXPECT_EQ(chooser->currentId(), QStringLiteral("org.example.Atlas"));

    const struct
    {
        const char *typed;
        QStringList shown;
    } filters[] = {
        {"PASS", {keyring}},
        {"  keys ", {keyring}},
        {"fire", {QStringLiteral("firefox")}},
        {"gnome", {keyring, QStringLiteral("org.gnome.TextEditor")}}, // by id too
        {"nothing like it", {}},
    };
    for (const auto &f : filters) {
        SCOPED_TRACE(f.typed);
        chooser->filterField()->setText(QString::fromLatin1(f.typed));
        EXPECT_EQ(chooser->shownIds(), f.shown);
        EXPECT_EQ(chooser->currentId(), f.shown.value(0));
        EXPECT_EQ(chooser->footer()->isSaveDisabled(), f.shown.isEmpty());
        EXPECT_EQ(chooser->emptyState()->isVisibleTo(chooser), f.shown.isEmpty());
    }
    // Return with nothing shown chooses nothing.
    QTest::keyClick(chooser->filterField(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(section->chooser());

    chooser->filterField()->setText(QStringLiteral("keys"));
    QTest::keyClick(chooser->filterField(), Qt::Key_Return);
    settle();
    settle();
    EXPECT_EQ(store->excludedAppBundleIDs(), QSet<QString>{keyring});
    EXPECT_EQ(section->listedBundleIDs(), QStringList{keyring});
    EXPECT_TRUE(section->isSwitchedOn(keyring));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !section->chooser(); }, 2000))
        << "the chooser closes once it chose";
}

// From the filter field the arrow keys move through the list; Escape closes without a
// change; a double click chooses as Return does.
TEST_F(ExcludedAppsSectionTest, TheChooserWorksFromTheKeyboardAndTheMouse)
{
    store->setExcludedAppBundleIDs({keyring});
    auto section = makeSection();
    section->chooseApplication();
    ApplicationChooser *chooser = section->chooser();
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->isLoaded(); }, 5000));
    QLineEdit *filter = chooser->filterField();
    QTest::keyClick(filter, Qt::Key_Down);
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(chooser->currentId(), QStringLiteral("org.gnome.TextEditor"));
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(chooser->currentId(), keyring);
    EXPECT_EQ(filter->text(), QString()) << "the keys moved the list, not the caret's text";
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !section->chooser(); }, 2000));
    EXPECT_EQ(store->excludedAppBundleIDs(), QSet<QString>{keyring});

    section->chooseApplication();
    chooser = section->chooser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->isLoaded(); }, 5000));
    // A second call brings the open chooser forward instead of making another.
    section->chooseApplication();
    EXPECT_EQ(section->chooser(), chooser);
    QListView *list = chooser->list();
    const QModelIndex textEditor = list->model()->index(2, 0);
    ASSERT_EQ(textEditor.data(ApplicationListModel::DesktopIdRole).toString(),
              QStringLiteral("org.gnome.TextEditor"));
    const QPoint at = list->visualRect(textEditor).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    settle();
    settle();
    EXPECT_EQ(store->excludedAppBundleIDs(),
              (QSet<QString>{keyring, QStringLiteral("org.gnome.TextEditor")}));
}

// The chooser's rows and the "Running" menu show the applications' icons, as the list does.
TEST_F(ExcludedAppsSectionTest, TheChooserAndTheRunningMenuShowIcons)
{
    class SquareIcons : public ApplicationIconSource
    {
    public:
        std::optional<QImage> iconForApplication(const QString &id) const override
        {
            if (id == QStringLiteral("unknown.app"))
                return std::nullopt;
            QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0xD0, 0x40, 0x20));
            return image;
        }
    } icons;
    AppIconCache iconCache;
    const LookupsFinish lookupsFinish;
    SettingsServices withIcons = services();
    withIcons.icons = &icons;
    withIcons.iconCache = &iconCache;
    running = {{3, 12, QStringLiteral("firefox"), QStringLiteral("Firefox")},
               {4, 13, QStringLiteral("unknown.app"), QStringLiteral("Unknown")}};
    ExcludedAppsSection section(*store, withIcons, *names);
    section.show();

    section.fillAddMenu();
    QThreadPool::globalInstance()->waitForDone();
    settle();
    QHash<QString, bool> iconed;
    for (QAction *action : section.addMenu()->actions())
        if (!action->data().toString().isEmpty())
            iconed.insert(action->data().toString(), !action->icon().isNull());
    EXPECT_EQ(iconed, (QHash<QString, bool>{{QStringLiteral("firefox"), true},
                                            {QStringLiteral("unknown.app"), false}}));

    section.chooseApplication();
    ApplicationChooser *chooser = section.chooser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->isLoaded(); }, 5000));
    const QModelIndex first = chooser->list()->model()->index(0, 0);
    first.data(Qt::DecorationRole); // painted, so asked for
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !first.data(Qt::DecorationRole).value<QImage>().isNull(); }, 5000));
    chooser->close();
}

// Thousands of installed applications open as one list painted row by row: read and sorted
// off the GUI thread, icons asked for only for the rows in view, and a filter that narrows
// them within a turn of the loop. The longest turns are reported.
TEST_F(ExcludedAppsSectionTest, TheChooserStaysQuickWithManyApplications)
{
    constexpr int count = 50000;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("org.example.app%1").arg(i, 5, 10, QLatin1Char('0'));
        applications.installed.insert(id);
        applications.names.insert(id, QStringLiteral("Application %1").arg(count - i));
    }
    CountingIconSource icons;
    AppIconCache iconCache;
    const LookupsFinish lookupsFinish;
    SettingsServices withIcons = services();
    withIcons.icons = &icons;
    withIcons.iconCache = &iconCache;
    ExcludedAppsSection section(*store, withIcons, *names);
    section.show();

    test::GuiTurnMeter meter;
    test::GuiTurnMeter::runLoop(20);
    meter.restart();
    QTimer::singleShot(0, &section, [&] { section.chooseApplication(); });
    test::GuiTurnMeter::runLoop(20000,
                                [&] { return section.chooser() && section.chooser()->isLoaded(); });
    test::GuiTurnMeter::runLoop(100);
    const double openTurn = meter.longestTurnMs();
    ApplicationChooser *chooser = section.chooser();
    ASSERT_TRUE(chooser && chooser->isLoaded());
    EXPECT_EQ(chooser->shownIds().size(), count + 3);
    // Numbers in names sort by their value.
    EXPECT_EQ(chooser->shownIds().value(0), QStringLiteral("org.example.app49999"));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_LT(icons.lookupCount(), 40);

    meter.restart();
    QTimer::singleShot(0, chooser,
                       [&] { chooser->filterField()->setText(QStringLiteral("ation 4999")); });
    test::GuiTurnMeter::runLoop(100);
    const double filterTurn = meter.longestTurnMs();
    EXPECT_EQ(chooser->shownIds().size(), 11); // 4999 and 49990 to 49999
    std::cout << "[ turn     ] " << count << " applications, longest GUI-thread turn: open "
              << openTurn << " ms, filter " << filterTurn << " ms\n";
    chooser->close();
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
    const LookupsFinish lookupsFinish;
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
