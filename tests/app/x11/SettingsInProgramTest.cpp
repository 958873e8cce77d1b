// The settings window inside the running program on the test display: it opens from the
// program's open-settings action at 800 x 550 within the work area, may be made smaller with
// panes that scroll, Escape closes an open list or sheet before the window and hides the
// window last, and the next opening brings back the same window; a panel shortcut recorded in the
// Shortcuts pane works at once (and the old one no longer does); clearing the history from the
// General pane keeps the pinned items and moves the other items' media to the Trash.

#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviModalFooter.h"
#include "DesignSystem/TolviShortcutRecorder.h"
#include "app/AppDelegate.h"
#include "chordkit/HotkeyRegistry.h"
#include "clipboard/ContentHasher.h"
#include "clipboard/DemoData.h"
#include "clipboard/ImageStorage.h"
#include "database/AppDatabase.h"
#include "database/DataFolder.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/DefaultsStore.h"
#include "platform/linux/files/FreedesktopTrash.h"
#include "platform/linux/media/QtImageCodec.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutSettingsView.h"
#include "support/XTestKeyboard.h"
#include "system/PanelToggleShortcut.h"
#include "system/ShortcutNames.h"
#include "toaster/ToastManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

using Keys = test::XTestKeyboard;
// X keycode pressed through XTest for the new panel chord; the registry keeps recorded chords in
// its own key numbering, so the Shortcut expected after recording has a different number.
constexpr xcb_keycode_t keyK = 45;

// Keeps what ImageStorage returned for each seeded picture, so the clear-history test can find
// their files in the data folder.
struct SeededMedia
{
    ImageStorage::StoredImage pinned;
    ImageStorage::StoredImage unpinned;
};

// Encodes a flat 64 x 48 image of one colour as PNG, giving an empty byte array if encoding fails;
// distinct colours give distinct bytes and so distinct content hashes.
QByteArray png(const QColor &colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QtImageCodec codec;
    return codec.encodePng(image).value_or(QByteArray());
}

// Two pictures (one pinned) and a text, stored before the program starts.
SeededMedia seedHistory()
{
    // Opens the default database that the program opens at launch; this runs in SetUpTestSuite
    // before the AppDelegate exists, so the program starts with these rows already present.
    std::optional<HistoryRecovery> recovery;
    auto database = AppDatabase::open(AppDatabase::defaultDatabaseURL(), recovery);
    RowkitClipboardRepository repository(*database);
    QtImageCodec codec;
    FreedesktopTrash trash;
    const ImageStorage images(DataFolder::path(), codec, trash);
    SeededMedia media;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each picture is dated 100 s before now plus its order: red at now - 100, blue at now - 99,
    // and the text, dated now, is the newest item.
    int n = 0;
    const auto picture = [&](const QColor &colour, ImageStorage::StoredImage &stored) {
        const QByteArray data = png(colour);
        stored = images.store(data, 256);
        const QDateTime date = now.addSecs(-100 + n++);
        return repository.insertOrBumpDuplicate(ClipboardItem{
            .kind = ClipboardItemKind::image,
            .imageRelativePath = stored.relativePath,
            .thumbnailRelativePath = stored.thumbnailRelativePath,
            .previewTitle = QStringLiteral("Picture"),
            .contentHash = ContentHasher::sha256(data),
            .byteSize = stored.byteSize,
            .createdAt = date,
            .lastCopiedAt = date,
        });
    };
    // The returned item carries the id that setPinned needs; only the red picture is pinned, so
    // the blue one and the text are the ones to be cleared.
    const ClipboardItem pinned = picture(Qt::red, media.pinned);
    picture(Qt::blue, media.unpinned);
    // Text has no media on disk, so clearing it only removes its row; byteSize 11 is the length of
    // "plain words".
    repository.insertOrBumpDuplicate(ClipboardItem{
        .kind = ClipboardItemKind::text,
        .textContent = QStringLiteral("plain words"),
        .previewTitle = QStringLiteral("plain words"),
        .contentHash = ContentHasher::sha256(QByteArrayLiteral("plain words")),
        .byteSize = 11,
        .createdAt = now,
        .lastCopiedAt = now,
    });
    repository.setPinned(*pinned.id, true);
    return media;
}

// The history panel's window is on screen.
bool historyPanelVisible()
{
    // Matches the panel by its window title among the top-level widgets; a panel that exists but
    // is hidden counts as not visible.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == QStringLiteral("Tolvi History") && widget->isVisible())
            return true;
    return false;
}

class SettingsInProgramTest : public ::testing::Test
{
protected:
    // One program instance serves every test in the suite, so state carries over between tests,
    // such as a changed panel chord or a cleared history. Defaults and history are written before
    // launch so the program reads them as it starts; toasts are enabled so the last test can read
    // its "History cleared" toast.
    static void SetUpTestSuite()
    {
        DefaultsStore &defaults = DefaultsStore::standard();
        defaults.setBool(QStringLiteral("tolvi.settings.hasCompletedOnboarding"), true);
        defaults.setBool(ToastManager::enabledKey, true);
        media = new SeededMedia(seedHistory());
        delegate = new AppDelegate;
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        QTest::qWait(200);
    }
    static void TearDownTestSuite()
    {
        delete delegate;
        delegate = nullptr;
        delete media;
    }

    SettingsWindowController &controller() { return *delegate->settingsWindowController(); }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; callers ASSERT on the returned pointer, which is null when no window exists.
    QWidget *openSettings()
    {
        delegate->showSettings();
        QWidget *window = controller().window();
        EXPECT_TRUE(window);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }

    static inline AppDelegate *delegate = nullptr;
    static inline SeededMedia *media = nullptr;
};

TEST_F(SettingsInProgramTest, OpensAtItsSizeEscapeHidesAndReopeningShowsTheSameWindow)
{
    QWidget *window = openSettings();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tolvi Settings"));
    // Within the work area, frame and all; at its usual size where there is room for it.
    const QRect workArea = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(workArea.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height() << " in " << workArea.width() << "x" << workArea.height();
    // Checked only where the work area is at least 600 px high; on a shorter screen, only the
    // containment check above is made.
    if (workArea.height() >= 600) {
        EXPECT_EQ(window->size(), QSize(800, 550));
    }
    // The position is read back after a wait instead of being taken as (100, 100), since the
    // window manager may place the window differently.
    window->move(100, 100);
    QTest::qWait(200);
    const QPoint placed = window->pos();

    Keys keyboard;
    keyboard.chord({9}); // Escape
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 3000));

    QWidget *again = openSettings();
    EXPECT_EQ(again, window);
    EXPECT_TRUE(window->isVisible());
    // Reopening keeps the window's place: the new position may differ from the saved one by at
    // most 2 px, counting x and y together.
    EXPECT_LE((window->pos() - placed).manhattanLength(), 2);
    window->close();
}

TEST_F(SettingsInProgramTest, ShrinksToItsMinimumWithPanesThatScroll)
{
    QWidget *window = openSettings();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->minimumSize(), SettingsView::smallestSize);
    EXPECT_LT(window->minimumSize().width(), window->maximumSize().width());

    window->resize(SettingsView::smallestSize);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->size() == SettingsView::smallestSize; }, 3000));
    controller().view()->select(SettingsTab::general);
    controller().view()->finishTransitions();
    auto *pane = qobject_cast<GeneralSettingsView *>(controller().view()->currentPane());
    ASSERT_TRUE(pane);
    QCoreApplication::processEvents();
    // The General pane takes the window's width less 180 px.
    EXPECT_EQ(pane->width(), SettingsView::smallestSize.width() - 180);
    EXPECT_GT(pane->verticalScrollBar()->maximum(), 0) << "the pane should scroll";
    // Back to the usual size, because every later test that opens settings gets this same window.
    window->resize(SettingsView::usualSize);
    window->close();
}

TEST_F(SettingsInProgramTest, EscapeClosesTheInnermostThingFirst)
{
    Keys keyboard;
    const auto escape = [&] {
        keyboard.chord({9});
        QTest::qWait(250);
    };
    QWidget *window = openSettings();
    ASSERT_TRUE(window);
    controller().view()->select(SettingsTab::general);
    controller().view()->finishTransitions();
    auto *pane = qobject_cast<GeneralSettingsView *>(controller().view()->currentPane());
    ASSERT_TRUE(pane);

    QComboBox *picker = pane->historyLimitPicker();
    picker->showPopup();
    // The popup list lives in its own window; the first Escape must hide that window.
    QWidget *list = picker->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    escape();
    EXPECT_FALSE(list->isVisible()) << "Escape should close the open list";
    EXPECT_TRUE(window->isVisible()) << "and only the list";

    // This test only cancels the sheet; confirming is left to the last test, whose precondition
    // needs the unpinned picture still on disk.
    pane->clearButton()->click();
    ASSERT_TRUE(pane->clearConfirmation());
    escape();
    EXPECT_FALSE(pane->isShowingClearHistoryConfirmation()) << "Escape should cancel the sheet";
    EXPECT_TRUE(window->isVisible()) << "and only the sheet";

    escape();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 2000))
        << "with nothing open inside, Escape closes the window";

    // A window closed while its sheet asks comes back without the sheet.
    openSettings();
    pane->clearButton()->click();
    ASSERT_TRUE(pane->clearConfirmation());
    window->close();
    openSettings();
    EXPECT_FALSE(pane->isShowingClearHistoryConfirmation());
    window->close();
}

TEST_F(SettingsInProgramTest, ARecordedPanelShortcutWorksAtOnceAndTheOldOneNoLonger)
{
    int toggles = 0;
    // One more listener on the panel shortcut, beside the program's own.
    PanelToggleShortcut::registerHandler([&toggles] { ++toggles; });
    Keys keyboard;
    const auto pressAndSettle = [&](std::initializer_list<xcb_keycode_t> keys) {
        keyboard.chord(keys);
        QTest::qWait(200);
    };
    // The default chord Shift+Super+V is still in place, because no test declared before this one
    // changes it.
    pressAndSettle({Keys::shift, Keys::super, Keys::v});
    ASSERT_EQ(toggles, 1) << "the default panel chord should work before the change";

    QWidget *window = openSettings();
    ASSERT_TRUE(window);
    controller().view()->select(SettingsTab::shortcuts);
    controller().view()->finishTransitions();
    auto *pane = qobject_cast<ShortcutSettingsView *>(controller().view()->currentPane());
    ASSERT_TRUE(pane);
    ShortcutRecorderView *recorder = pane->panelRecorder()->recorder();
    QTest::qWait(100);
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->controller().isRecording());
    // While recording, Super+K is taken by the recorder as the new chord and does not toggle the
    // panel, so toggles stays 1 and recording ends.
    pressAndSettle({Keys::super, keyK});
    EXPECT_FALSE(recorder->controller().isRecording());
    EXPECT_EQ(HotkeyRegistry::shared().shortcut(ShortcutNames::togglePanel),
              (Shortcut{40, CarbonModifier::command}));
    EXPECT_EQ(toggles, 1);

    // The counter goes from 1 to 2 here as the panel opens, and from 2 to 3 on the next press as
    // it hides; it must still be 3 after the old chord.
    pressAndSettle({Keys::super, keyK});
    EXPECT_EQ(toggles, 2) << "the new chord should open the panel at once";
    EXPECT_TRUE(QTest::qWaitFor([] { return historyPanelVisible(); }, 2000));
    pressAndSettle({Keys::super, keyK});
    EXPECT_TRUE(QTest::qWaitFor([] { return !historyPanelVisible(); }, 2000));
    pressAndSettle({Keys::shift, Keys::super, Keys::v});
    EXPECT_EQ(toggles, 3) << "the old chord should do nothing any more";
    QTest::qWait(300);
    EXPECT_FALSE(historyPanelVisible());
    window->close();
}

TEST_F(SettingsInProgramTest, ClearingTheHistoryKeepsPinnedItemsAndTrashesTheOthersMedia)
{
    const QString data = DataFolder::path();
    // Precondition: the unpinned picture's file exists before clearing, so its absence afterwards
    // means the clear removed it.
    ASSERT_TRUE(QFileInfo::exists(data + QLatin1Char('/') + media->unpinned.relativePath));
    QWidget *window = openSettings();
    ASSERT_TRUE(window);
    controller().view()->select(SettingsTab::general);
    controller().view()->finishTransitions();
    auto *pane = qobject_cast<GeneralSettingsView *>(controller().view()->currentPane());
    ASSERT_TRUE(pane);
    pane->clearButton()->click();
    TolviConfirmationSheet *sheet = pane->clearConfirmation();
    ASSERT_TRUE(sheet);
    QAbstractButton *confirm = sheet->actionButton();
    EXPECT_EQ(confirm->text(), QStringLiteral("Clear History"));
    confirm->click();
    // Gives the program time to delete rows, move files and post its toast before the database and
    // the disk are checked.
    QTest::qWait(300);

    // A second connection reads what the program wrote; of the three seeded items, only the pinned
    // red picture must remain.
    std::optional<HistoryRecovery> recovery;
    auto database = AppDatabase::open(AppDatabase::defaultDatabaseURL(), recovery);
    const ClipboardItemList left = RowkitClipboardRepository(*database).fetchAll();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().isPinned);
    EXPECT_TRUE(QFileInfo::exists(data + QLatin1Char('/') + media->pinned.relativePath));
    EXPECT_TRUE(QFileInfo::exists(data + QLatin1Char('/') + media->pinned.thumbnailRelativePath));
    EXPECT_FALSE(QFileInfo::exists(data + QLatin1Char('/') + media->unpinned.relativePath));
    // The Trash is looked for both in its default place under the home folder and under
    // XDG_DATA_HOME; either place passes.
    const QString trash = QDir::homePath() + QStringLiteral("/.local/share/Trash/files/");
    const QString xdgTrash =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/");
    const QString name = QFileInfo(media->unpinned.relativePath).fileName();
    EXPECT_TRUE(QFileInfo::exists(xdgTrash + name) || QFileInfo::exists(trash + name))
        << "the unpinned picture should be in the Trash";
    ASSERT_TRUE(ToastManager::shared().current());
    EXPECT_EQ(ToastManager::shared().current()->message, QStringLiteral("History cleared"));
    window->close();
}

} // namespace
} // namespace tolvi
