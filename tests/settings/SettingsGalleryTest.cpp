// Pictures of every pane of the settings window in the gallery's looks.

#include "SettingsFixture.h"

#include "DesignSystem/TolviAppIconView.h"
#include "platform/ApplicationIconSource.h"
#include "settings/ApplicationChooser.h"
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
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>

namespace tolvi {
namespace {

// Application icons for the pictures: a rounded square in a colour of the id's own, with
// the id's last part's first letter on it.
class LetterIcons : public ApplicationIconSource
{
public:
    std::optional<QImage> iconForApplication(const QString &id) const override
    {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(int(qHash(id) % 360), 150, 200));
        painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
        QFont font = painter.font();
        font.setPixelSize(34);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, id.section(u'.', -1).left(1).toUpper());
        return image;
    }
};

class SettingsGalleryTest : public test::SettingsFixture
{
protected:
    SettingsServices withIcons()
    {
        SettingsServices s = services();
        s.icons = &icons;
        s.iconCache = &iconCache;
        return s;
    }
    LetterIcons icons;
    AppIconCache iconCache;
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
            *store, *numbered, [] {}, withIcons());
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
        running = {{1, 10, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")},
                   {2, 11, QStringLiteral("firefox"), QStringLiteral("Firefox")},
                   {3, 12, QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator")}};
        excluded->fillAddMenu(); // asks for the icons
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        excluded->addMenu()->popup(excluded->addButton()->mapToGlobal(QPoint(0, 0)));
        walk(QStringLiteral("the Add… menu"));
        picture(excluded->addMenu(), QStringLiteral("settings-add-menu"));
        excluded->addMenu()->hide();
        running.clear();

        for (const char *id : {"org.gnome.Calculator", "org.gnome.Nautilus", "org.gimp.GIMP",
                               "org.inkscape.Inkscape", "thunderbird", "org.videolan.VLC",
                               "libreoffice-calc", "libreoffice-writer"})
            applications.installed.insert(QString::fromLatin1(id));
        applications.names.insert(QStringLiteral("org.gnome.Calculator"),
                                  QStringLiteral("Calculator"));
        applications.names.insert(QStringLiteral("org.gnome.Nautilus"), QStringLiteral("Files"));
        applications.names.insert(QStringLiteral("org.gimp.GIMP"),
                                  QStringLiteral("GNU Image Manipulation Program"));
        applications.names.insert(QStringLiteral("org.inkscape.Inkscape"),
                                  QStringLiteral("Inkscape"));
        applications.names.insert(QStringLiteral("thunderbird"),
                                  QStringLiteral("Thunderbird Mail"));
        applications.names.insert(QStringLiteral("org.videolan.VLC"),
                                  QStringLiteral("VLC media player"));
        applications.names.insert(QStringLiteral("libreoffice-calc"),
                                  QStringLiteral("LibreOffice Calc"));
        applications.names.insert(QStringLiteral("libreoffice-writer"),
                                  QStringLiteral("LibreOffice Writer"));
        excluded->chooseApplication();
        ApplicationChooser *chooser = excluded->chooser();
        ASSERT_TRUE(chooser);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->isLoaded(); }, 5000));
        // Every row in view asks for its icon as it is painted; the picture waits for them.
        chooser->grab();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        walk(QStringLiteral("the application chooser"));
        picture(chooser, QStringLiteral("settings-application-chooser"));
        chooser->filterField()->setText(QStringLiteral("office"));
        picture(chooser, QStringLiteral("settings-application-chooser-filtered"));
        chooser->filterField()->setText(QStringLiteral("spreadsheet"));
        walk(QStringLiteral("the application chooser, nothing found"));
        picture(chooser, QStringLiteral("settings-application-chooser-empty"));
        chooser->reject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !excluded->chooser(); }, 2000));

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
