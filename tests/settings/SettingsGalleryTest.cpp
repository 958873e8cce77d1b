// Pictures of every pane of the settings window in the gallery's looks.

#include "SettingsFixture.h"

#include "settings/ExcludedAppsSection.h"
#include "settings/GeneralSettingsView.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindowController.h"
#include "settings/ThemeCard.h"
#include "settings/ThemeSettingsView.h"
#include "system/ShortcutNames.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

namespace tolvi {
namespace {

class SettingsGalleryTest : public test::SettingsFixture
{
};

TEST_F(SettingsGalleryTest, EveryPaneInLightAndDark)
{
    applications.installed.insert(QStringLiteral("org.gnome.TextEditor"));
    store->setExcludedAppBundleIDs({QStringLiteral("org.gnome.seahorse.Application"),
                                    QStringLiteral("org.gnome.TextEditor"),
                                    QStringLiteral("uninstalled.app")});
    trusted = false;
    accessibility->recheckNow();
    // Another program holds Super+1 and Super+2, as docks do: the Shortcuts pane says so.
    grabber.heldElsewhere = {HotKeyChord{18, CarbonModifier::command},
                             HotKeyChord{19, CarbonModifier::command}};
    registry->addKeyDownHandler(ShortcutNames::togglePanel, [] {});
    numbered->registerHandlers([](int) {});
    numbered->applyMasterKey(store->masterKeyModifiers());
    for (const test::ThemedLook &look : test::galleryLooks) {
        use(look);
        SettingsWindowController controller(
            *store, *numbered, [] {}, services());
        controller.show();
        // The pictures are of the usual size; the offscreen screen is barely wider than that,
        // and the window would have been fitted to it, frame and all.
        QCoreApplication::processEvents();
        controller.window()->resize(SettingsView::usualSize);
        SettingsView &view = *controller.view();
        for (const SettingsTabInfo &info : settingsTabs) {
            view.select(info.tab);
            view.finishTransitions();
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("settings-%1-%2")
                                     .arg(QString::fromLatin1(info.rawValue), look.tag());
            test::saveToGallery(view.grab(), name);
            EXPECT_EQ(view.grab().size(), QSize(800, 550));
        }
        // At its smallest (a small or scaled screen) the panes scroll and keep their layout.
        controller.window()->resize(SettingsView::smallestSize);
        QCoreApplication::processEvents();
        for (const SettingsTabInfo &info : settingsTabs) {
            view.select(info.tab);
            view.finishTransitions();
            // The sidebar's own colours settle after the pane's transition.
            QTest::qWait(400);
            EXPECT_EQ(view.size(), SettingsView::smallestSize);
            test::saveToGallery(view.grab(),
                                QStringLiteral("settings-%1-smallest-%2")
                                    .arg(QString::fromLatin1(info.rawValue), look.tag()));
        }
        controller.window()->resize(SettingsView::usualSize);
        QCoreApplication::processEvents();
        // The General pane scrolls: its whole column too.
        view.select(SettingsTab::general);
        view.finishTransitions();
        auto *pane = qobject_cast<QScrollArea *>(view.currentPane());
        ASSERT_TRUE(pane);
        QWidget *column = pane->widget();
        column->resize(column->width(), column->sizeHint().height());
        QCoreApplication::processEvents();
        test::saveToGallery(column->grab(),
                            QStringLiteral("settings-general-full-%1").arg(look.tag()));
    }
}

// With the desktop dark, the settings window and everything it opens (the confirmations,
// the history pickers' lists, the "Add…" menu, the application chooser, the theme import
// window) are drawn dark in the program's own look; their pictures go to the gallery.
TEST_F(SettingsGalleryTest, EveryWindowDialogPickerAndChooserIsDarkInTheDark)
{
    manager->importCustomTheme(
        R"({"name": "Paper Mint", "light": {"accent": "#2E8B57"}, "dark": {"accent": "#3CB371"}})");
    for (const test::ThemedLook &look : {test::galleryLooks[0], test::galleryLooks[1]}) {
        use(look);
        test::ProgramLook programLook(*manager);
        const QString tag = look.tag();
        auto picture = [&](QWidget *widget, const QString &name) {
            QCoreApplication::processEvents();
            test::saveToGallery(widget->grab(), name + u'-' + tag);
        };
        auto walk = [&](const QString &where) {
            QCoreApplication::processEvents();
            if (look.dark)
                test::expectNothingDrawnLight(where);
        };
        SettingsWindowController controller(
            *store, *numbered, [] {}, services());
        controller.show();
        // The pictures are of the usual size; the offscreen screen is barely wider than that,
        // and the window would have been fitted to it, frame and all.
        QCoreApplication::processEvents();
        controller.window()->resize(SettingsView::usualSize);
        SettingsView &view = *controller.view();
        for (const SettingsTabInfo &info : settingsTabs) {
            view.select(info.tab);
            view.finishTransitions();
            walk(QString::fromLatin1(info.rawValue));
        }

        view.select(SettingsTab::general);
        view.finishTransitions();
        auto *general = qobject_cast<GeneralSettingsView *>(view.currentPane());
        ASSERT_TRUE(general);
        general->clearButton()->click();
        ASSERT_TRUE(general->clearConfirmation());
        walk(QStringLiteral("the clear-history confirmation"));
        picture(general->window(), QStringLiteral("confirm-clear-history"));
        general->clearConfirmation()->cancel();

        auto *picker = general->findChild<QComboBox *>();
        ASSERT_TRUE(picker);
        picker->showPopup();
        walk(QStringLiteral("the history limit's list"));
        picture(picker->view()->window(), QStringLiteral("settings-picker-list"));
        picker->hidePopup();

        auto *excluded = general->findChild<ExcludedAppsSection *>();
        ASSERT_TRUE(excluded);
        excluded->addMenu()->popup(excluded->addButton()->mapToGlobal(QPoint(0, 0)));
        walk(QStringLiteral("the Add… menu"));
        picture(excluded->addMenu(), QStringLiteral("settings-add-menu"));
        excluded->addMenu()->hide();

        excluded->chooseApplication();
        ASSERT_TRUE(excluded->chooser());
        walk(QStringLiteral("the application chooser"));
        picture(excluded->chooser(), QStringLiteral("settings-application-chooser"));
        excluded->chooser()->reject();

        view.select(SettingsTab::appearance);
        view.finishTransitions();
        auto *themes = qobject_cast<ThemeSettingsView *>(view.currentPane());
        ASSERT_TRUE(themes);
        // Cards are built only where they are in view: the imported theme's is shown first.
        ThemeCard *mint = nullptr;
        for (const TolviThemeDefinition &theme : themes->shownThemes())
            if (theme.name == QStringLiteral("Paper Mint") &&
                theme.id.startsWith(QStringLiteral("custom.")))
                mint = themes->revealCard(theme.id);
        ASSERT_TRUE(mint && mint->removeButton());
        mint->removeButton()->click();
        ASSERT_TRUE(themes->deleteConfirmation());
        walk(QStringLiteral("the theme's delete confirmation"));
        picture(themes->window(), QStringLiteral("confirm-delete-theme"));
        themes->deleteConfirmation()->cancel();

        controller.importThemeWindowController().show();
        walk(QStringLiteral("the theme import window"));
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace tolvi
