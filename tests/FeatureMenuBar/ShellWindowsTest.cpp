// The shell's windows: the first-run decision, onboarding (Escape and the window manager's
// close only close it; "Get Started" closes it and then records completion), the About window
// (one for the process, its version line), the program's icon drawn when first needed, the
// toast window (the toast's size at the top centre of the screen, never focused, clicks pass
// through), and their gallery pictures.

#include "DesignSystem/ThemedWidgetFixture.h"
#include "DesignSystem/ToastView.h"
#include "FeatureMenuBar/AboutWindow.h"
#include "FeatureMenuBar/FirstRunSurface.h"
#include "FeatureMenuBar/MenuBarController.h"
#include "FeatureMenuBar/OnboardingWindow.h"
#include "FeatureMenuBar/ToastWindowController.h"
#include "FeatureMenuBar/updates/UpdateWindow.h"
#include "FeatureMenuBar/updates/UpdaterController.h"
#include "platform/Clock.h"
#include "system/AccessibilityPermissionMonitor.h"
#include "toaster/ToastManager.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The table covers all four pairs of the two flags: onboarding wins whenever completion is not
// recorded, whatever the trust; the accessibility alert shows only once completed and untrusted;
// nothing shows when both hold.
TEST(FirstRunSurfaceTest, OnboardingUntilCompletedThenTheAlertWhileNotTrusted)
{
    struct Case
    {
        bool completed;
        bool trusted;
        FirstRunSurface expected;
    } cases[] = {
        {false, false, FirstRunSurface::onboarding},
        {false, true, FirstRunSurface::onboarding},
        {true, false, FirstRunSurface::accessibilityAlert},
        {true, true, FirstRunSurface::none},
    };
    // Both flags are streamed into the failure message so a failing row can be told apart from the
    // other three.
    for (const Case &c : cases)
        EXPECT_EQ(decideFirstRunSurface(c.completed, c.trusted), c.expected)
            << c.completed << c.trusted;
}

// Builds an onboarding controller over a permission monitor whose probe reads the fixture's own
// flag, so a test can change the permission after the window is up.
class OnboardingTest : public test::ThemedWidgetTest
{
protected:
    void make(bool trusted)
    {
        granted = trusted;
        // The probe reads `granted` on every call, so assigning the field and calling recheckNow
        // is how a test grants permission.
        monitor =
            std::make_unique<AccessibilityPermissionMonitor>([this] { return granted; }, false);
        // The finish callback notes whether the window was still visible when it ran; the Get
        // Started test expects it hidden, proving the close comes before the record.
        controller = std::make_unique<OnboardingWindowController>(
            [this] {
                // Closed first, then recorded.
                windowVisibleAtFinish = controller->window()->isVisible();
                ++finished;
            },
            *monitor);
        controller->show();
        // Lets the show settle before any test reads visibility or sizes.
        QCoreApplication::processEvents();
    }
    // The controller was built over *monitor, so it is destroyed first, then the monitor, then the
    // themed base.
    void TearDown() override
    {
        controller.reset();
        monitor.reset();
        ThemedWidgetTest::TearDown();
    }
    bool granted = true;
    int finished = 0;
    bool windowVisibleAtFinish = true;
    std::unique_ptr<AccessibilityPermissionMonitor> monitor;
    std::unique_ptr<OnboardingWindowController> controller;
};

// With permission granted, Get Started is enabled and Grant Access hidden; one click counts
// exactly one completion.
TEST_F(OnboardingTest, GetStartedClosesTheWindowThenRecordsCompletion)
{
    make(true);
    ASSERT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->windowTitle(), "Welcome to Tolvi");
    EXPECT_EQ(controller->window()->size(), QSize(480, 540));
    EXPECT_TRUE(controller->view()->getStartedButton()->isEnabled());
    EXPECT_TRUE(controller->view()->grantAccessButton()->isHidden());
    controller->view()->getStartedButton()->click();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(windowVisibleAtFinish);
}

// Escape and the window manager's close both hide the window without counting a completion, and a
// later show reuses the same window object.
TEST_F(OnboardingTest, EscapeAndTheWindowManagersCloseOnlyCloseIt)
{
    make(true);
    ShellWindow *window = controller->window();
    window->activateWindow();
    // Forcing the active window makes the Escape key reach the window where the platform may not
    // honour activateWindow on its own.
    QApplication::setActiveWindow(window);
    QTest::keyClick(controller->view()->getStartedButton(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(finished, 0);

    // The same window comes back, and the window manager's close is Escape too.
    controller->show();
    EXPECT_EQ(controller->window(), window);
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(finished, 0);
}

// The view follows the monitor without any event loop turn: right after recheckNow the button
// enables and the rows swap.
TEST_F(OnboardingTest, WithoutPermissionGetStartedWaitsForTheGrant)
{
    make(false);
    EXPECT_FALSE(controller->view()->getStartedButton()->isEnabled());
    EXPECT_FALSE(controller->view()->grantAccessButton()->isHidden());
    EXPECT_TRUE(controller->view()->grantedRow()->isHidden());
    granted = true;
    monitor->recheckNow();
    EXPECT_TRUE(controller->view()->getStartedButton()->isEnabled());
    EXPECT_TRUE(controller->view()->grantAccessButton()->isHidden());
    EXPECT_FALSE(controller->view()->grantedRow()->isHidden());
}

// Light and dark renderings of the first-run view alone, without a controller.
TEST_F(OnboardingTest, GalleryPicturesOfTheFirstRunWindow)
{
    for (bool dark : {false, true}) {
        use({&TolviPresetThemes::defaultTheme, dark});
        test::ProgramLook look(*manager);
        // A fresh monitor replaces the fixture's for each pass; its probe returns !dark, so the
        // light picture shows permission granted and the dark one shows it denied.
        OnboardingView view(*(monitor = std::make_unique<AccessibilityPermissionMonitor>(
                                  [dark] { return !dark; }, false)),
                            [] {});
        view.show();
        QCoreApplication::processEvents();
        // The dark check runs only where the denied state adds the Grant Access button.
        if (dark) // "Grant Access" shows here, the permission being denied
            test::expectNothingDrawnLight(QStringLiteral("the first-run window"));
        test::saveToGallery(view.grab(), dark ? "first-run-window-dark" : "first-run-window-light");
    }
}

// The icon every window gets is set at start-up but drawn only when a window needs it; drawn,
// it is the program's icon at every size a window manager asks for.
TEST(ApplicationIconTest, TheDeferredIconDrawsTheApplicationIcon)
{
    // The deferred icon must match the drawn icon in its size list and, at each edge from 16 to
    // 128, in actual size and pixels.
    const QIcon deferred = deferredApplicationIcon();
    ASSERT_FALSE(deferred.isNull());
    const QIcon icon = applicationIcon();
    EXPECT_EQ(deferred.availableSizes(), icon.availableSizes());
    for (const int edge : {16, 32, 64, 128}) {
        EXPECT_EQ(deferred.actualSize(QSize(edge, edge)), icon.actualSize(QSize(edge, edge)));
        EXPECT_EQ(deferred.pixmap(edge, edge).toImage(), icon.pixmap(edge, edge).toImage())
            << edge << " px";
    }
    // 48 is outside the checked edges, so this also covers a size asked for only through a copy.
    QIcon copy = deferred; // shares the one drawn icon
    EXPECT_EQ(copy.pixmap(48, 48).toImage(), icon.pixmap(48, 48).toImage());
}

TEST(AboutViewTest, VersionLineNamesTheBuildWhenThereIsOne)
{
    // A build joins the version as "2.1 · Build 57"; with no build only the version is left.
    EXPECT_EQ(AboutView::versionLine("2.1", QString("57")), "2.1 · Build 57");
    EXPECT_EQ(AboutView::versionLine("2.1", std::nullopt), "2.1");
}

class AboutWindowTest : public test::ThemedWidgetTest
{
};

// The menu controller owns a single About window: a second showAbout returns the same pointer, and
// closing only hides it for reuse.
TEST_F(AboutWindowTest, AboutTwiceShowsOneWindowAndClosingKeepsIt)
{
    InMemoryDefaultsStore updaterDefaults;
    // Neither slot nor panel keys are given, so the menu has no shortcuts; the history is empty.
    MenuBarController::Keys keys{[](int) { return std::nullopt; }, [] { return std::nullopt; }};
    MenuBarController menu(
        {},
        std::make_unique<UpdaterController>([] { return UpdateService::Configuration{}; },
                                            updaterDefaults, Scheduler::mainThread(), true),
        keys);
    // Adding the bool comparison to an int counts one per visible top-level window titled "About
    // Tolvi".
    auto aboutWindows = [] {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += widget->windowTitle() == "About Tolvi" && widget->isVisible();
        return count;
    };
    menu.showAbout();
    AboutWindow *first = menu.aboutWindow();
    menu.showAbout();
    EXPECT_EQ(menu.aboutWindow(), first);
    EXPECT_EQ(aboutWindows(), 1);
    EXPECT_EQ(first->size(), QSize(280, 400));
    first->close();
    EXPECT_EQ(aboutWindows(), 0);
    menu.showAbout();
    EXPECT_EQ(menu.aboutWindow(), first);
    EXPECT_EQ(aboutWindows(), 1);
}

TEST_F(AboutWindowTest, GalleryPicturesOfTheAboutWindow)
{
    for (bool dark : {false, true}) {
        use({&TolviPresetThemes::defaultTheme, dark});
        test::ProgramLook look(*manager);
        AboutView view("1.0.0", QString("1"));
        view.show();
        QCoreApplication::processEvents();
        if (dark)
            test::expectNothingDrawnLight(QStringLiteral("the About window"));
        test::saveToGallery(view.grab(), dark ? "about-window-dark" : "about-window-light");
    }
}

class ToastWindowTest : public test::ThemedWidgetTest
{
protected:
    // The base SetUp runs first because the toast manager and controller use the fixture's
    // defaults, theme manager and compositor.
    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        toasts = std::make_unique<ToastManager>(defaults, Scheduler::mainThread(), Clock::system());
        // The screen lambda reads the `screen` field on each call, so a test moves the mouse's
        // screen by assigning it.
        controller = std::make_unique<ToastWindowController>(*toasts, *manager, compositor,
                                                             [this] { return screen; });
    }
    // The window controller is built over *toasts, so it goes first.
    void TearDown() override
    {
        controller.reset();
        toasts.reset();
        ThemedWidgetTest::TearDown();
    }
    // A second screen to the right: its centre x is 1920 + 1600 / 2 = 2720, and its top is 0.
    std::optional<QRect> screen = QRect(1920, 0, 1600, 900);
    std::unique_ptr<ToastManager> toasts;
    std::unique_ptr<ToastWindowController> controller;
};

// The window exists only after the first toast, and its flags keep it from taking focus, input or
// a task-bar entry.
TEST_F(ToastWindowTest, ToastSizedWindowAtTheTopCentreThatNeverTakesFocusOrClicks)
{
    // No window before the first toast.
    EXPECT_FALSE(controller->window());
    toasts->success("Copied", 2.5);
    QWidget *window = controller->window();
    ASSERT_TRUE(window);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(window->windowType(), Qt::ToolTip); // unmanaged: no task bar, no window switcher
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // A short wait lets the queued show reach the window before its geometry is read.
    QTest::qWait(50);
    ASSERT_TRUE(window->isVisible());
    const QRect frame = window->geometry();
    EXPECT_LT(frame.width(), 400);
    EXPECT_LT(frame.height(), 200);
    EXPECT_EQ(frame.top(), 0);
    // Centred to within one pixel of x 2720 on the test screen.
    EXPECT_NEAR(frame.center().x(), screen->center().x(), 1);
    // Without a compositor only the bubble is on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->view()->presentation() >= 0.99; }, 3000));
    EXPECT_FALSE(window->mask().isEmpty());
    EXPECT_EQ(window->mask().boundingRect(), controller->view()->bubbleRect());

    // A replacement leaves the window where it is, even after the mouse moved screens.
    screen = QRect(0, 0, 1280, 800);
    toasts->info("History cleared", 2.5);
    QTest::qWait(20);
    EXPECT_EQ(window->geometry().top(), frame.top());
    EXPECT_GE(window->geometry().left(), 1920);

    // After a dismiss hides the window, the next toast is placed anew and lands on the new screen,
    // left of 1280.
    toasts->dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 3000));
    toasts->success("Copied", 2.5);
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    EXPECT_LT(window->geometry().left(), 1280); // the next one comes on the mouse's screen
}

// Each toast lasts ten seconds so it stays up while the picture is taken; the view is rendered
// over a solid backdrop of the theme's shade, then dismissed and awaited hidden before the next
// pass.
TEST_F(ToastWindowTest, GalleryPicturesOfAToast)
{
    for (bool dark : {false, true}) {
        use({&TolviPresetThemes::defaultTheme, dark});
        toasts->success("Copied", 10);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return controller->view()->presentation() >= 0.99; }, 3000));
        QPixmap picture(controller->window()->size());
        picture.fill(dark ? QColor(0x30, 0x30, 0x38) : QColor(0xd8, 0xdc, 0xe4));
        controller->view()->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        test::saveToGallery(picture, dark ? "toast-dark" : "toast-light");
        toasts->dismiss();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->window()->isVisible(); }, 3000));
    }
}

// With no screen to place on, a toast creates no window, and repositioning with no window must
// simply return.
TEST(ToastWindowNoScreenTest, WithoutAScreenThereIsNoWindowAndNothingBreaks)
{
    InMemoryDefaultsStore defaults;
    ToastManager toasts(defaults, Scheduler::mainThread(), Clock::system());
    FixedCompositorStatus compositor(false);
    ToastWindowController controller(toasts, TolviThemeManager::shared(), compositor,
                                     [] { return std::nullopt; });
    toasts.success("Copied", 1);
    EXPECT_FALSE(controller.window());
    controller.repositionToMouseScreen();
}

} // namespace
} // namespace tolvi

namespace tolvi {
namespace {

class UpdateWindowTest : public test::ThemedWidgetTest
{
};

TEST_F(UpdateWindowTest, GalleryPicturesOfTheUpdateWindow)
{
    // A default configuration makes the check end in the not-available state, with its fixed
    // heading and an empty message.
    UpdateService service(UpdateService::Configuration{});
    for (bool dark : {false, true}) {
        use({&TolviPresetThemes::defaultTheme, dark});
        test::ProgramLook look(*manager);
        UpdateWindow window(service, "1.0.0");
        window.startCheck();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.state() == UpdateWindow::State::notAvailable; }, 3000));
        EXPECT_EQ(window.heading(), "Updates are not available for this build");
        EXPECT_EQ(window.message(), QString());
        window.show();
        QCoreApplication::processEvents();
        test::saveToGallery(window.grab(), dark ? "update-window-not-available-dark"
                                                : "update-window-not-available-light");

        // A downloaded offer with release notes; showing it switches the window to the downloaded
        // layout.
        const UpdateOffer offer{
            "1.2.0",
            "57",
            QUrl("https://tolvi.app/download/tolvi-1.2.0.tar.gz"),
            QByteArray(32, 'x'),
            1000,
            QUrl("https://tolvi.app/releases"),
            "Faster search in long histories.\nA tray menu that opens at once."};
        window.showDownloaded(offer, "/home/user/.cache/Tolvi/updates/tolvi-1.2.0.tar.gz");
        QCoreApplication::processEvents();
        // The downloaded layout has exactly these two buttons, in this order.
        EXPECT_EQ(window.buttonTitles(), (QStringList{"Close", "Show in Folder"}));
        if (dark) // the notes and the buttons too
            test::expectNothingDrawnLight(QStringLiteral("the update window"));
        test::saveToGallery(window.grab(), dark ? "update-window-downloaded-dark"
                                                : "update-window-downloaded-light");
    }
}

} // namespace
} // namespace tolvi
