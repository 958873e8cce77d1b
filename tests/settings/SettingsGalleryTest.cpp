// Pictures of every pane of the settings window in the gallery's looks.

#include "SettingsFixture.h"

#include "settings/GeneralSettingsView.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindowController.h"
#include "system/ShortcutNames.h"

#include <QScrollArea>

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
        SettingsWindowController controller(*store, *numbered, [] {}, services());
        controller.show();
        SettingsView &view = *controller.view();
        for (const SettingsTabInfo &info : settingsTabs) {
            view.select(info.tab);
            view.finishTransitions();
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("settings-%1-%2").arg(QString::fromLatin1(info.rawValue), look.tag());
            test::saveToGallery(view.grab(), name);
            EXPECT_EQ(view.grab().size(), QSize(800, 550));
        }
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

} // namespace
} // namespace tolvi
