/*
 * Provides an in-memory fixture for settings-pane tests. SetUp fills a fake application directory
 * with three apps and builds the settings store over in-memory defaults. It then layers a toast
 * manager, an accessibility monitor, a hotkey registry and a numbered-shortcuts controller on
 * shared fakes. services() bundles all of these into one SettingsServices, so tests steer panes by
 * changing plain fields such as trusted, running or warnings. TearDown drains pending events and
 * then destroys the owned objects in reverse order of construction.
 */
#pragma once

#include "DesignSystem/ThemedWidgetFixture.h"
#include "chordkit/HotkeyRegistry.h"
#include "platform/LoginItemService.h"
#include "platform/NotificationBus.h"
#include "platform/UrlOpener.h"
#include "platform/x11/UsKeyboardLayout.h"
#include "settings/SettingsServices.h"
#include "support/FakeApplicationDirectory.h"
#include "support/FakeKeyGrabber.h"
#include "support/FakePasteboard.h"
#include "support/FakeTime.h"
#include "system/AccessibilityPermissionMonitor.h"
#include "system/NumberedShortcutsController.h"
#include "system/SettingsStore.h"
#include "toaster/ToastManager.h"

#include <QCoreApplication>

#include <memory>

namespace tolvi::test {

// Opens links by remembering them; answers what the test says.
class RecordingUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        // The url is recorded even when succeeds is false, so tests can check attempts that were
        // reported as failed.
        return succeeds;
    }
    QList<QUrl> opened;
    bool succeeds = true;
};

// A login item in memory that can be told to fail.
class FakeLoginItem : public LoginItemService
{
public:
    Status status() const override { return enabled ? Status::enabled : Status::notRegistered; }
    void registerSelf() override
    {
        // The throw comes before enabled changes, so a failed registration leaves the previous
        // status in place.
        if (fails)
            throw LoginItemError("the autostart folder is read-only");
        enabled = true;
    }
    void unregisterSelf() override
    {
        if (fails)
            throw LoginItemError("the autostart folder is read-only");
        enabled = false;
    }
    bool enabled = false;
    bool fails = false;
};

// Everything a settings pane needs, in memory: the store over its own defaults, toasts,
// the permission monitor, a registry on a fake desktop, applications and links.
class SettingsFixture : public ThemedWidgetTest
{
protected:
    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        applications.installed = {QStringLiteral("org.gnome.seahorse.Application"),
                                  QStringLiteral("org.gnome.TextEditor"),
                                  QStringLiteral("firefox")};
        applications.names = {
            {QStringLiteral("org.gnome.seahorse.Application"),
             QStringLiteral("Passwords and Keys")},
            {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")},
            {QStringLiteral("firefox"), QStringLiteral("Firefox")}};
        // The directory is filled first, so the new store is built over the three installed apps.
        makeStore();
        toasts = std::make_unique<ToastManager>(settingsDefaults, time, time);
        accessibility = std::make_unique<AccessibilityPermissionMonitor>(
            [this] {
                // Each trust check is counted and reads trusted at call time, so a test can flip
                // trusted and then recheck.
                ++trustChecks;
                return trusted;
            },
            false, time);
        registry = std::make_unique<HotkeyRegistry>(settingsDefaults, bus, grabber, layout);
        // The controller keeps a reference to the registry, which is why TearDown resets it before
        // the registry.
        numbered = std::make_unique<NumberedShortcutsController>(*registry);
        loginItem = std::make_shared<FakeLoginItem>();
    }
    void TearDown() override
    {
        // Queued events run while every service still exists, before any of them is destroyed.
        QCoreApplication::processEvents();
        numbered.reset();
        registry.reset();
        accessibility.reset();
        toasts.reset();
        store.reset();
        ThemedWidgetTest::TearDown();
    }

    // A store over the settings defaults as they are now, as after a restart.
    void makeStore() { store = std::make_unique<SettingsStore>(settingsDefaults, applications); }

    SettingsServices services()
    {
        SettingsServices s;
        s.themes = manager.get();
        s.defaults = &defaults;
        s.pasteboard = &pasteboard;
        s.toasts = toasts.get();
        s.accessibility = accessibility.get();
        s.hotkeys = registry.get();
        s.bus = &bus;
        s.applications = &applications;
        // loginItem is a shared_ptr, so the returned services share the fake with the fixture, and
        // tests see its enabled state.
        s.loginItem = loginItem;
        s.mailOpener = &mail;
        s.openAccessibilitySettings = [this] { ++openedAccessibilitySettings; };
        // Reads running on each call, so changes made after services() is called still reach the
        // pane.
        s.runningApps = [this] { return running; };
        s.recentWarnings = [this](int limit) {
            // Returns the last limit warnings. For example, with 5 warnings and a limit of 3,
            // mid(2) yields the last three. With a limit of 8, qMax clamps the start to 0 and all
            // five are returned.
            return warnings.mid(qMax(0, warnings.size() - limit));
        };
        // A fixed clock keeps any time shown or written by the panes the same on every run.
        s.now = [] { return QDateTime(QDate(2025, 5, 1), QTime(9, 30, 0), Qt::UTC); };
        s.supportAddress = QStringLiteral("support@tolvi.app");
        s.version = QStringLiteral("1.0.0");
        s.build = QStringLiteral("7");
        s.ownDesktopId = QStringLiteral("tolvi");
        return s;
    }

    InMemoryDefaultsStore settingsDefaults;
    FakeApplicationDirectory applications;
    FakeTime time;
    NotificationBus bus;
    FakeKeyGrabber grabber;
    UsKeyboardLayout layout;
    RecordingUrlOpener mail;
    FakePasteboard pasteboard;
    std::shared_ptr<FakeLoginItem> loginItem;
    QList<RunningApp> running;
    QStringList warnings;
    bool trusted = true;
    int trustChecks = 0;
    int openedAccessibilitySettings = 0;

    // These are declared last, so on destruction they go before the fakes they point into.
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<ToastManager> toasts;
    std::unique_ptr<AccessibilityPermissionMonitor> accessibility;
    std::unique_ptr<HotkeyRegistry> registry;
    std::unique_ptr<NumberedShortcutsController> numbered;
};

} // namespace tolvi::test
