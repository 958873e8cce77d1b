/*
 * Exercises the general settings pane against the shared settings fixture. Each test builds a
 * `GeneralSettingsView` from the fixture's store, services and an application name cache, then
 * checks several behaviours. Stored limits and translucency are shown as the nearest option or
 * default without being rewritten. Switches follow the toast manager, the accessibility monitor
 * and the login item. Clearing history waits for a confirmation sheet, and the support mail
 * carries a template plus diagnostics. `LaunchAtLoginTest` replaces the fixture's login item with
 * a real autostart entry inside a private home, so the switch writes and removes an actual file.
 */
#include "SettingsFixture.h"

#include "platform/linux/desktop/XdgAutostartEntry.h"
#include "settings/ExcludedAppsSection.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsRows.h"
#include "settings/SupportMail.h"
#include "support/TestEnvironment.h"

#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviModalFooter.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <limits>
#include <sys/stat.h>

namespace tolvi {
namespace {

// Adds to the settings fixture the name cache that the pane needs and a counter for the pane's
// clear-history callback.
class GeneralSettingsViewTest : public test::SettingsFixture
{
protected:
    // Builds a pane over whatever `store` and services the fixture holds right now, so a test that
    // calls `makeStore` or `makeManager` first gets a pane reading the new values. The pane is
    // sized, shown and given one event pass so that visibility and height checks see a laid-out,
    // visible widget.
    std::unique_ptr<GeneralSettingsView> makePane()
    {
        auto pane = std::make_unique<GeneralSettingsView>(
            *store, [this] { ++clearCalls; }, services(), *names);
        pane->resize(620, 550);
        pane->show();
        QCoreApplication::processEvents();
        return pane;
    }
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Created after the base `SetUp`, because it is built from the fixture's `applications`.
        names = std::make_unique<ApplicationNameCache>(applications);
    }

    std::unique_ptr<ApplicationNameCache> names;
    // Incremented only by the callback given in `makePane`; the clear-history test expects it to
    // stay 0 until the sheet's action button is clicked.
    int clearCalls = 0;
};

// Each row pairs a stored count and age with the option text the pickers must show, for example
// 150 shown as "100 items" and 4 days as "1 day". Zero and negative values show "Unlimited" and
// "Forever", and the qint64 extremes must still land on an option.
TEST_F(GeneralSettingsViewTest, PickersShowTheNearestOptionAndLeaveStoredValuesAlone)
{
    const struct
    {
        qint64 count;
        const char *countShown;
        qint64 days;
        const char *daysShown;
    } cases[] = {
        {150, "100 items", 4, "1 day"},
        {25, "50 items", 60, "1 month"},
        {0, "Unlimited", -3, "Forever"},
        {5000, "2,000 items", 400, "1 year"},
        {std::numeric_limits<qint64>::max(), "2,000 items", std::numeric_limits<qint64>::min(),
         "Forever"},
    };
    for (const auto &c : cases) {
        settingsDefaults.setInteger(SettingsStore::maxHistoryCountKey, c.count);
        settingsDefaults.setInteger(SettingsStore::maxHistoryAgeDaysKey, c.days);
        // Rebuilds the store from `settingsDefaults`, so the pane reads this row's values rather
        // than those of the previous row.
        makeStore();
        {
            auto pane = makePane();
            EXPECT_EQ(pane->historyLimitPicker()->currentText(), QString::fromUtf8(c.countShown));
            EXPECT_EQ(pane->retentionPicker()->currentText(), QString::fromUtf8(c.daysShown));
        }
        // Showing the nearest option must not write that option back: the raw value, such as 150
        // or the qint64 maximum, stays as stored.
        EXPECT_EQ(settingsDefaults.integerIfInteger(SettingsStore::maxHistoryCountKey), c.count);
        EXPECT_EQ(settingsDefaults.integerIfInteger(SettingsStore::maxHistoryAgeDaysKey), c.days);
    }
}

TEST_F(GeneralSettingsViewTest, WronglyTypedStoredValuesShowTheDefaultsAndStayAsStored)
{
    // A string, a bool, an array and a non-integral number; none of them is an integer, so the
    // pickers fall back to "200 items" and "1 month".
    const QJsonValue odd[] = {QJsonValue(QStringLiteral("lots")), QJsonValue(true),
                              QJsonValue(QJsonArray{1, 2}), QJsonValue(150.5)};
    for (const QJsonValue &value : odd) {
        settingsDefaults.setObject(SettingsStore::maxHistoryCountKey, value);
        settingsDefaults.setObject(SettingsStore::maxHistoryAgeDaysKey, value);
        // The excluded-apps key also gets the odd value, which checks that building the pane
        // leaves a wrongly typed list untouched as well.
        settingsDefaults.setObject(SettingsStore::excludedAppBundleIDsKey, value);
        makeStore();
        {
            auto pane = makePane();
            EXPECT_EQ(pane->historyLimitPicker()->currentText(), QStringLiteral("200 items"));
            EXPECT_EQ(pane->retentionPicker()->currentText(), QStringLiteral("1 month"));
        }
        EXPECT_EQ(settingsDefaults.object(SettingsStore::maxHistoryCountKey), value);
        EXPECT_EQ(settingsDefaults.object(SettingsStore::maxHistoryAgeDaysKey), value);
        EXPECT_EQ(settingsDefaults.object(SettingsStore::excludedAppBundleIDsKey), value);
    }
}

TEST_F(GeneralSettingsViewTest, PickingAnOptionStoresItsValue)
{
    auto pane = makePane();
    QComboBox *limit = pane->historyLimitPicker();
    // `setCurrentIndex` alone does not emit `activated`, which Qt reserves for user choices, so
    // the signal is emitted by hand to act as the user's pick. Index 4 stores 1000 and retention
    // index 6 stores 0.
    limit->setCurrentIndex(4);
    emit limit->activated(4);
    EXPECT_EQ(store->maxHistoryCount(), 1000);
    EXPECT_EQ(settingsDefaults.integerIfInteger(SettingsStore::maxHistoryCountKey), 1000);
    emit pane->retentionPicker()->activated(6);
    EXPECT_EQ(store->maxHistoryAgeDays(), 0);

    // A change made elsewhere is shown.
    store->setMaxHistoryCount(50);
    // Lets any queued change notification from the store reach the picker before its text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(limit->currentText(), QStringLiteral("50 items"));
}

// Stored fractions are shown as whole percents, cut and not rounded: 0.999 shows "99%", not
// "100%".
TEST_F(GeneralSettingsViewTest, TranslucencyIsShownTruncatedAndWrittenOnlyWhenMoved)
{
    for (const auto &[value, text] :
         {std::pair{0.7, "70%"}, {0.999, "99%"}, {1.0, "100%"}, {0.0, "0%"}}) {
        defaults.setNumber(TolviThemeManager::vibrancyTranslucencyKey, value);
        makeManager();
        auto pane = makePane();
        EXPECT_EQ(pane->translucencyLabel()->text(), QString::fromUtf8(text));
        // Merely showing the value must leave the stored number exactly as it was.
        EXPECT_EQ(defaults.numberIfNumber(TolviThemeManager::vibrancyTranslucencyKey), value);
    }
    // Hand-edited nonsense is shown as the default and stays stored as it was.
    for (const double nonsense : {std::nan(""), -5.0, 1e12}) {
        defaults.setNumber(TolviThemeManager::vibrancyTranslucencyKey, nonsense);
        makeManager();
        auto pane = makePane();
        EXPECT_EQ(pane->translucencyLabel()->text(), QStringLiteral("70%"));
        const auto stored = defaults.numberIfNumber(TolviThemeManager::vibrancyTranslucencyKey);
        ASSERT_TRUE(stored);
        // NaN never equals itself, so that case is checked with `isnan` instead of `==`.
        EXPECT_TRUE(std::isnan(nonsense) ? std::isnan(*stored) : *stored == nonsense);
    }
    // A string where a number belongs also falls back to the 70% default.
    defaults.setString(TolviThemeManager::vibrancyTranslucencyKey, QStringLiteral("lots"));
    makeManager();
    auto pane = makePane();
    EXPECT_EQ(pane->translucencyLabel()->text(), QStringLiteral("70%"));
    // A slider value of 250 becomes 0.25 in the manager and "25%" on the label, so the slider
    // counts thousandths. Moving it is what writes the setting.
    pane->translucencySlider()->setValue(250);
    EXPECT_DOUBLE_EQ(manager->vibrancyTranslucency(), 0.25);
    EXPECT_EQ(pane->translucencyLabel()->text(), QStringLiteral("25%"));
}

TEST_F(GeneralSettingsViewTest, NotificationsSwitchFollowsTheToastManager)
{
    // The pane is created with notifications already off, so its switch must start unchecked from
    // the toast manager's state.
    toasts->setEnabled(false);
    auto pane = makePane();
    TolviSwitch *toggle = pane->notificationsRow()->toggle();
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toasts->isEnabled());
    toasts->setEnabled(false);
    // A change made on the toast manager directly reaches the switch after one event pass.
    QCoreApplication::processEvents();
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(GeneralSettingsViewTest, AccessibilityRowFollowsTheMonitorAndChecksWhenShown)
{
    // `trusted` is what the fixture's monitor reports. `recheckNow` runs before the baseline of
    // `trustChecks` is taken, so the count compared below grows only from showing the pane.
    trusted = false;
    accessibility->recheckNow();
    const int before = trustChecks;
    auto pane = makePane();
    EXPECT_GT(trustChecks, before); // checked as the group came on screen
    EXPECT_TRUE(pane->openHelpButton()->isVisible());
    EXPECT_EQ(pane->openHelpButton()->text(), QStringLiteral("Open Help"));
    EXPECT_FALSE(pane->accessibilityGrantedLabel()->isVisible());
    EXPECT_TRUE(pane->accessibilityCaption()->text().startsWith(QStringLiteral("Required")));
    // The help button counts as opening the accessibility settings once per click.
    QTest::mouseClick(pane->openHelpButton(), Qt::LeftButton);
    EXPECT_EQ(openedAccessibilitySettings, 1);

    // Flipping trust and rechecking updates the existing pane; no new pane is needed.
    trusted = true;
    accessibility->recheckNow();
    EXPECT_TRUE(pane->accessibilityGrantedLabel()->isVisible());
    EXPECT_FALSE(pane->openHelpButton()->isVisible());
    EXPECT_EQ(pane->accessibilityCaption()->text(),
              QStringLiteral("Tolvi can paste items automatically."));

    // The shorter caption gives back the room of the longer one: the row is as tall as one
    // that was granted from the start (once the layouts up to the pane have been redone).
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
    // A reference pane built while access is already granted; the old pane's caption and row must
    // shrink to its heights.
    auto granted = makePane();
    EXPECT_EQ(pane->accessibilityCaption()->height(), granted->accessibilityCaption()->height());
    EXPECT_EQ(pane->accessibilityCaption()->parentWidget()->height(),
              granted->accessibilityCaption()->parentWidget()->height());
}

// The callback runs only through the sheet's action button; cancel closes the sheet and leaves
// `clearCalls` at 0.
TEST_F(GeneralSettingsViewTest, ClearHistoryRunsOnlyAfterConfirmation)
{
    auto pane = makePane();
    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(pane->clearConfirmation());
    EXPECT_EQ(pane->clearConfirmation()->title(), QStringLiteral("Clear clipboard history?"));
    EXPECT_EQ(pane->clearConfirmation()->message(),
              QStringLiteral("Pinned items are kept. This can't be undone."));
    pane->clearConfirmation()->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->isShowingClearHistoryConfirmation());
    EXPECT_EQ(clearCalls, 0);

    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    TolviConfirmationSheet *sheet = pane->clearConfirmation();
    ASSERT_TRUE(sheet);
    QPushButton *clear = sheet->actionButton();
    EXPECT_EQ(clear->text(), QStringLiteral("Clear History"));
    clear->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(clearCalls, 1);
    EXPECT_FALSE(pane->isShowingClearHistoryConfirmation());
}

TEST_F(GeneralSettingsViewTest, ContactOpensTheMailWithTemplateAndDiagnostics)
{
    // The warning holds `&`, `#`, `+`, a non-ASCII letter and a newline, all of which must be
    // percent-encoded in the mail URL and come back unchanged after decoding.
    warnings = {QStringLiteral("\u26A0\uFE0F [t] [Svc] [general] a&b #c +d \u00E9\nnext")};
    // A limit of 0 must appear as "History limit: 0" in the diagnostics, not as "Unlimited".
    store->setMaxHistoryCount(0);
    auto pane = makePane();
    QTest::mouseClick(pane->contactButton(), Qt::LeftButton);
    ASSERT_EQ(mail.opened.size(), 1);
    const QByteArray encoded = mail.opened.first().toEncoded();
    // Six is the length of "&body=", so `body` starts at the first byte of the encoded body.
    const QByteArray body = encoded.mid(encoded.indexOf("&body=") + 6);
    const QString decoded = QUrl::fromPercentEncoding(body);
    EXPECT_EQ(decoded, SupportMail::reportTemplate() + pane->diagnosticsReport());
    EXPECT_TRUE(decoded.endsWith(warnings.first()));
    EXPECT_TRUE(decoded.contains(QStringLiteral("\n- History limit: 0\n")));
    EXPECT_FALSE(pane->mailFailureLabel()->isVisible());
}

// When the mail cannot open, a selectable label with the address always appears, even with toasts
// off; with toasts on, a toast with the address is shown as well.
TEST_F(GeneralSettingsViewTest, AMailThatCannotOpenIsToldEvenWithToastsOff)
{
    toasts->setEnabled(false);
    mail.succeeds = false;
    auto pane = makePane();
    QTest::mouseClick(pane->contactButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->mailFailureLabel()->isVisible());
    EXPECT_TRUE(pane->mailFailureLabel()->text().contains(QStringLiteral("support@tolvi.app")));
    EXPECT_TRUE(pane->mailFailureLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    toasts->setEnabled(true);
    QTest::mouseClick(pane->contactButton(), Qt::LeftButton);
    ASSERT_TRUE(toasts->current());
    EXPECT_EQ(toasts->current()->message, QStringLiteral("Email support@tolvi.app directly"));
}

// The real autostart entry in a private home: the switch shows what the folder holds.
class LaunchAtLoginTest : public GeneralSettingsViewTest
{
protected:
    // `loginItem.reset()` drops the fixture's fake, and `realEntry` points at a desktop file under
    // the private home's config folder.
    void SetUp() override
    {
        GeneralSettingsViewTest::SetUp();
        entryPath = home.configHome() + QStringLiteral("/autostart/tolvi.desktop");
        loginItem.reset();
        realEntry =
            std::make_shared<XdgAutostartEntry>(entryPath, QStringLiteral("/usr/bin/tolvi"));
    }
    // Gives the autostart folder back owner write and search permission, since one test leaves it
    // at 0500, before the base teardown runs.
    void TearDown() override
    {
        ::chmod(QFile::encodeName(home.configHome() + QStringLiteral("/autostart")).constData(),
                0700);
        GeneralSettingsViewTest::TearDown();
    }
    // Copies the fixture's services and swaps in the real entry; the clear callback does nothing,
    // and no event pass runs after showing.
    std::unique_ptr<GeneralSettingsView> makeRealPane()
    {
        SettingsServices s = services();
        s.loginItem = realEntry;
        auto pane = std::make_unique<GeneralSettingsView>(
            *store, [] {}, s, *names);
        pane->show();
        return pane;
    }

    test::PrivateHome home;
    QString entryPath;
    std::shared_ptr<XdgAutostartEntry> realEntry;
};

TEST_F(LaunchAtLoginTest, SwitchWritesAndRemovesTheAutostartEntry)
{
    auto pane = makeRealPane();
    TolviSwitch *toggle = pane->launchAtLoginRow()->toggle();
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(entryPath));
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(entryPath));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(pane->launchAtLoginError()->isVisible());

    // A new pane reads what the desktop holds.
    {
        // An entry written by hand, as another tool would write it, must make a fresh pane start
        // checked.
        QDir().mkpath(QFileInfo(entryPath).path());
        QFile file(entryPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/tolvi\n");
    }
    auto again = makeRealPane();
    EXPECT_TRUE(again->launchAtLoginRow()->toggle()->isChecked());
}

TEST_F(LaunchAtLoginTest, AnUnwritableFolderTurnsTheSwitchBackAndSaysWhy)
{
    const QString folder = home.configHome() + QStringLiteral("/autostart");
    ASSERT_TRUE(QDir().mkpath(folder));
    // 0500 keeps read and search on the folder but removes write, so creating the entry inside it
    // fails.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    if (QFileInfo(folder).isWritable()) {
        // Privileges that ignore permissions: a file where the folder belongs stops anyone.
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile obstacle(folder);
        ASSERT_TRUE(obstacle.open(QIODevice::WriteOnly));
    }
    auto pane = makeRealPane();
    TolviSwitch *toggle = pane->launchAtLoginRow()->toggle();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(QFile::exists(entryPath));
    EXPECT_TRUE(pane->launchAtLoginError()->isVisible());
    // On failure the label's actual text is printed, to show which message came instead.
    EXPECT_TRUE(pane->launchAtLoginError()->text().startsWith(
        QStringLiteral("Tolvi couldn't be set to launch at login")))
        << pane->launchAtLoginError()->text().toStdString();
}

TEST_F(GeneralSettingsViewTest, FailingLoginItemLeavesTheSwitchAtTheRealState)
{
    // The fake login item reports itself enabled but fails every change, so a click must leave the
    // switch at the real, still enabled state and show the read-only message.
    loginItem->enabled = true;
    loginItem->fails = true;
    auto pane = makePane();
    TolviSwitch *toggle = pane->launchAtLoginRow()->toggle();
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(pane->launchAtLoginError()->text().contains(QStringLiteral("read-only")));
}

} // namespace
} // namespace tolvi
