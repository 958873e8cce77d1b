// The Themes tab inside the running program on the test display: Copy Prompt leaves the
// prompt on the clipboard for other programs and the program's own monitor records it in
// the history; a theme imported from JSON becomes the selected theme, is kept for the next
// start, and the open history panel repaints in its accent.

#include "DesignSystem/TolviModalFooter.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureMenuBar/PanelWindowController.h"
#include "FeatureMenuBar/TolviPanel.h"
#include "app/AppDelegate.h"
#include "clipboard/ContentHasher.h"
#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/DefaultsStore.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/SettingsWindowController.h"
#include "settings/ThemeCard.h"
#include "settings/ThemeGenerationPrompt.h"
#include "settings/ThemeSettingsView.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Three plain-text items, all dated now, written before the program starts so its history is not
// empty; byteSize is each text's length in bytes.
void seedHistory()
{
    std::optional<HistoryRecovery> recovery;
    auto database = AppDatabase::open(AppDatabase::defaultDatabaseURL(), recovery);
    RowkitClipboardRepository repository(*database);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char *text : {"first words", "second words", "third words"}) {
        repository.insertOrBumpDuplicate(ClipboardItem{
            .kind = ClipboardItemKind::text,
            .textContent = QString::fromLatin1(text),
            .previewTitle = QString::fromLatin1(text),
            .contentHash = ContentHasher::sha256(QByteArray(text)),
            .byteSize = qint64(strlen(text)),
            .createdAt = now,
            .lastCopiedAt = now,
        });
    }
}

// Opens its own connection on every call, so a polling loop sees rows that the running program has
// written since; gives nullopt when the history is empty.
std::optional<QString> newestText()
{
    std::optional<HistoryRecovery> recovery;
    auto database = AppDatabase::open(AppDatabase::defaultDatabaseURL(), recovery);
    RowkitClipboardRepository repository(*database);
    const ClipboardItemList items = repository.fetchFirst(1);
    if (items.isEmpty())
        return std::nullopt;
    return items.first().textContent;
}

// Reads the clipboard through xclip, as another program would; if xclip has not finished within 10
// s, a marker text is returned instead, so the failed comparison shows the cause.
QString pastedElsewhere()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000))
        return QStringLiteral("(xclip did not finish)");
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// Pixels of a strong magenta, the accent of the theme imported below.
int magentaPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 170 && c.green() < 90 && c.blue() > 110 && c.blue() < 220)
                ++count;
        }
    return count;
}

// The light and dark palettes share one accent, so the panel check finds it whichever appearance
// the display uses.
const char *magentaTheme = R"({
  "name": "Magenta Test",
  "light": {"backgroundWindow": "#F7F2F5", "backgroundCard": "#EFE6EC", "textPrimary": "#2A1024",
            "textSecondary": "#6A4A60", "accent": "#E0159A"},
  "dark": {"backgroundWindow": "#1C1219", "backgroundCard": "#261822", "textPrimary": "#F5E6F0",
           "textSecondary": "#B08AA4", "accent": "#E0159A"}
})";

class ThemesInProgramTest : public ::testing::Test
{
protected:
    // Seeds the history before the program launches; the onboarding flag is set first, so it is
    // already in the defaults at launch.
    static void SetUpTestSuite()
    {
        DefaultsStore::standard().setBool(QStringLiteral("tolvi.settings.hasCompletedOnboarding"),
                                          true);
        seedHistory();
        delegate = new AppDelegate;
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        QTest::qWait(200);
    }
    static void TearDownTestSuite()
    {
        delete delegate;
        delegate = nullptr;
    }

    // The appearance tab's pane is either the theme view itself or a widget holding one; returns
    // null when neither is found.
    ThemeSettingsView *openThemesTab()
    {
        delegate->showSettings();
        SettingsWindowController &settings = *delegate->settingsWindowController();
        EXPECT_TRUE(QTest::qWaitForWindowActive(settings.window()));
        settings.view()->select(SettingsTab::appearance);
        settings.view()->finishTransitions();
        QWidget *current = settings.view()->currentPane();
        if (auto *pane = qobject_cast<ThemeSettingsView *>(current))
            return pane;
        return current ? current->findChild<ThemeSettingsView *>() : nullptr;
    }

    static inline AppDelegate *delegate = nullptr;
};

TEST_F(ThemesInProgramTest, CopyPromptIsOnTheClipboardAndRecordedInTheHistory)
{
    ThemeSettingsView *pane = openThemesTab();
    ASSERT_TRUE(pane);
    // The import button opens a separate import window, which the settings controller owns.
    QTest::mouseClick(pane->importButton(), Qt::LeftButton);
    ImportThemeWindowController &importWindow =
        delegate->settingsWindowController()->importThemeWindowController();
    ASSERT_TRUE(importWindow.window() && importWindow.window()->isVisible());
    QTest::mouseClick(importWindow.sheet()->copyPromptButton(), Qt::LeftButton);

    const QString prompt = themeGenerationPromptForPresets();
    // The prompt must be on the clipboard for another process, and the same text must then reach
    // the history through the program's own clipboard monitor.
    EXPECT_EQ(pastedElsewhere(), prompt);
    // The program polls the clipboard every 0.4 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return newestText() == prompt; }, 5000))
        << "the prompt was not recorded in the history";

    // Away to another tab and back: the import window and its text stay.
    importWindow.sheet()->setJsonText(QStringLiteral("{\"name\": \"Half"));
    delegate->settingsWindowController()->view()->select(SettingsTab::general);
    delegate->settingsWindowController()->view()->finishTransitions();
    EXPECT_TRUE(importWindow.window()->isVisible());
    EXPECT_EQ(importWindow.sheet()->jsonText(), QStringLiteral("{\"name\": \"Half"));
    // Both windows are closed, so the next test opens them again from a hidden state.
    importWindow.window()->close();
    delegate->settingsWindowController()->window()->close();
}

TEST_F(ThemesInProgramTest, AnImportedThemeIsSelectedKeptAndTheOpenPanelRepaintsInItsAccent)
{
    TolviThemeManager &themes = TolviThemeManager::shared();
    // Kept so it can be selected again once the panel has been checked in the imported theme.
    const TolviThemeDefinition previous = themes.current();
    ThemeSettingsView *pane = openThemesTab();
    ASSERT_TRUE(pane);
    QTest::mouseClick(pane->importButton(), Qt::LeftButton);
    ImportThemeWindowController &importWindow =
        delegate->settingsWindowController()->importThemeWindowController();
    importWindow.sheet()->setJsonText(QString::fromUtf8(magentaTheme));
    QTest::mouseClick(importWindow.sheet()->footer()->saveButton(), Qt::LeftButton);
    // Saving valid JSON closes the import window.
    EXPECT_FALSE(importWindow.window()->isVisible());

    EXPECT_EQ(themes.current().name, QStringLiteral("Magenta Test"));
    // The selection is written to the defaults under selectedThemeIDKey, which is what keeps it
    // for the next start.
    EXPECT_EQ(DefaultsStore::standard().stringIfString(TolviThemeManager::selectedThemeIDKey),
              themes.current().id);
    // The pane marks it as the active theme.
    bool marked = false;
    // Passes if any card shows the current theme's id as active.
    for (const ThemeCard *card : pane->cards())
        marked = marked || (card->theme().id == themes.current().id && card->isActive());
    EXPECT_TRUE(marked);

    // The panel shows the accent: its selected row is filled with it. It opens once the
    // settings are closed: another of our windows taking the focus hides it.
    delegate->settingsWindowController()->window()->close();
    PanelWindowController &panelWindow = *delegate->panelWindowController();
    panelWindow.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panelWindow.panel() && panelWindow.panel()->isVisible(); }, 3000));
    // Grabs the panel's current rendering and counts its magenta pixels; gives -1 while no panel
    // exists.
    const auto magentaInPanel = [&] {
        return panelWindow.panel() ? magentaPixels(panelWindow.panel()->grab().toImage()) : -1;
    };
    int accented = 0;
    // accented is assigned inside the wait, so the failure message shows the last count; more than
    // 2000 magenta pixels are required.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (accented = magentaInPanel()) > 2000; }, 2000))
        << accented << " magenta pixels";
    if (panelWindow.panel())
        panelWindow.panel()->grab().save(
            QStringLiteral(TOLVI_GALLERY_DIR "/themes-imported-panel.png"));

    // The open panel follows a change of theme at once.
    themes.select(previous);
    int after = 0;
    // Selecting the previous theme must repaint the open panel without reopening it: the count has
    // to fall by more than 2000, for example from 5000 to under 3000.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (after = magentaInPanel()) < accented - 2000; }, 2000))
        << accented << " magenta pixels with the imported theme, " << after << " after";
    panelWindow.hide(true);
}

} // namespace
} // namespace tolvi
