/*
 * Tests the settings window: parsing tab names, the drift value between tabs, pane switching, and
 * the springs of the sidebar. It also tests the controller that builds the window once and keeps
 * it across closes. SettingsView and SettingsWindowController are both built over the fixture's
 * store, numbered slots and services, with an empty callback.
 */
#include "SettingsFixture.h"

#include "settings/GeneralSettingsView.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutSettingsView.h"
#include "settings/ThemeSettingsView.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

namespace tolvi {
namespace {

// Tab names match case-sensitively, and an unknown name gives nullopt. The four drift pairs pin
// the sign of the 10-point drift for each move the view makes below.
TEST(SettingsTabTest, RawValuesAndDrift)
{
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("general")), SettingsTab::general);
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("appearance")), SettingsTab::appearance);
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("Appearance")), std::nullopt);
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("themes")), std::nullopt);
    EXPECT_EQ(tabDrift(SettingsTab::general, SettingsTab::appearance), 10);
    EXPECT_EQ(tabDrift(SettingsTab::appearance, SettingsTab::shortcuts), -10);
    EXPECT_EQ(tabDrift(SettingsTab::shortcuts, SettingsTab::appearance), 10);
    EXPECT_EQ(tabDrift(SettingsTab::shortcuts, SettingsTab::general), -10);
}

class SettingsWindowTest : public test::SettingsFixture
{
protected:
    // The controller creates no window until its first show.
    std::unique_ptr<SettingsWindowController> makeController()
    {
        return std::make_unique<SettingsWindowController>(
            *store, *numbered, [] {}, services());
    }
};

TEST_F(SettingsWindowTest, ChangingTabsBuildsAFreshPaneAndSameTabDoesNothing)
{
    SettingsView view(
        *store, *numbered, [] {}, services());
    view.show();
    EXPECT_EQ(view.selectedTab(), SettingsTab::general);
    EXPECT_TRUE(qobject_cast<GeneralSettingsView *>(view.currentPane()));
    QWidget *general = view.currentPane();
    // Selecting the tab already shown keeps the same pane object and leaves the drift at its
    // starting 10.
    view.select(SettingsTab::general);
    EXPECT_EQ(view.currentPane(), general);
    EXPECT_EQ(view.currentTabDrift(), 10);

    // A click on a sidebar button selects the tab just as select does.
    QTest::mouseClick(view.sidebarButton(SettingsTab::appearance), Qt::LeftButton);
    EXPECT_EQ(view.selectedTab(), SettingsTab::appearance);
    EXPECT_EQ(view.currentTabDrift(), 10);
    view.select(SettingsTab::shortcuts);
    EXPECT_EQ(view.currentTabDrift(), -10);
    EXPECT_TRUE(qobject_cast<ShortcutSettingsView *>(view.currentPane()));
    EXPECT_TRUE(view.sidebarButton(SettingsTab::shortcuts)->isSelected());
    EXPECT_FALSE(view.sidebarButton(SettingsTab::appearance)->isSelected());
    // Ending the transitions at once lets the test check the final geometry: the pane at the
    // origin and the highlight over the selected button.
    view.finishTransitions();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentPane()->pos(), QPoint(0, 0));
    EXPECT_EQ(view.selectionHighlight()->geometry(),
              view.sidebarButton(SettingsTab::shortcuts)->geometry());

    // The Themes tab hosts the pane it is given.
    view.setThemesPaneFactory([] {
        auto *pane = new QLabel(QStringLiteral("themes"));
        pane->setObjectName(QStringLiteral("themesPane"));
        return pane;
    });
    view.select(SettingsTab::appearance);
    EXPECT_EQ(view.currentPane()->objectName(), QStringLiteral("themesPane"));
}

// The sidebar's hover fill and the selected button's colours come in with the short spring
// of hovers rather than at once, and go the same way.
TEST_F(SettingsWindowTest, SidebarHoverAndSelectionFollowWithASpring)
{
    SettingsView view(
        *store, *numbered, [] {}, services());
    view.show();
    SidebarButton *themes = view.sidebarButton(SettingsTab::appearance);
    SidebarButton *general = view.sidebarButton(SettingsTab::general);
    EXPECT_EQ(general->selectionProgress(), 1);
    EXPECT_EQ(themes->selectionProgress(), 0);

    // Enter and leave are sent straight to the button, so no real pointer movement is needed.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(themes, &enter);
    EXPECT_TRUE(themes->isHovering());
    // The fill starts below half and is within 0.02 of full after 400 ms.
    EXPECT_LT(themes->hoverProgress(), 0.5);
    QTest::qWait(400);
    EXPECT_NEAR(themes->hoverProgress(), 1, 0.02);

    // Selection animates both buttons at once: the new one rises from 0 while the old one falls
    // from 1.
    view.select(SettingsTab::appearance);
    EXPECT_LT(themes->selectionProgress(), 0.5);
    EXPECT_GT(general->selectionProgress(), 0.5);
    QTest::qWait(400);
    EXPECT_NEAR(themes->selectionProgress(), 1, 0.02);
    EXPECT_NEAR(general->selectionProgress(), 0, 0.02);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(themes, &leave);
    EXPECT_FALSE(themes->isHovering());
    // isHovering drops at once while the fill is still fading out.
    EXPECT_GT(themes->hoverProgress(), 0.5);
    QTest::qWait(400);
    EXPECT_NEAR(themes->hoverProgress(), 0, 0.02);
}

TEST_F(SettingsWindowTest, WindowIsBuiltOnceAndClosingOnlyHidesIt)
{
    // window() is null until the first show.
    auto controller = makeController();
    EXPECT_FALSE(controller->window());
    controller->show();
    QWidget *window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tolvi Settings"));
    EXPECT_EQ(window->size(), QSize(800, 550));
    EXPECT_TRUE(window->isVisible());
    controller->view()->select(SettingsTab::appearance);
    window->move(40, 60);
    const QPoint placed = window->pos();

    // Closing only hides the window. The next show reuses the same widget with its position and
    // selected tab kept.
    window->close();
    EXPECT_FALSE(window->isVisible());
    controller->show();
    EXPECT_EQ(controller->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), placed);
    EXPECT_EQ(controller->view()->selectedTab(), SettingsTab::appearance);
    // The Themes tab hosts the themes pane over the window's one import window.
    EXPECT_TRUE(qobject_cast<ThemeSettingsView *>(controller->view()->currentPane()));
    // Rebuilding the themes pane by leaving the tab and coming back keeps the same import window
    // controller.
    ImportThemeWindowController *imports = &controller->importThemeWindowController();
    controller->view()->select(SettingsTab::general);
    controller->view()->select(SettingsTab::appearance);
    EXPECT_EQ(&controller->importThemeWindowController(), imports);
}

} // namespace
} // namespace tolvi
