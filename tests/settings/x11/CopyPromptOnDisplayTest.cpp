// Copy Prompt on a real display: the prompt becomes the CLIPBOARD content that other programs
// paste, and the history records it like any other copy, because the window writes it as an
// ordinary copy rather than as one of the history's own writes.

#include "DesignSystem/TolviThemeManager.h"
#include "FakeAppearanceSource.h"
#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/OwnWriteTracker.h"
#include "clipboard/PasteboardMonitor.h"
#include "clipboard/VideoStorage.h"
#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/Clock.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/linux/media/FfmpegVideoFrameExtractor.h"
#include "platform/linux/media/QtImageCodec.h"
#include "platform/x11/X11Pasteboard.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/ThemeGenerationPrompt.h"
#include "support/FakeApplicationDirectory.h"
#include "support/RecordingTrash.h"
#include "system/SettingsStore.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Fixture that connects one real X11 pasteboard to both the history's PasteboardMonitor and the
// import window controller, so the window's copy lands on the same clipboard the monitor polls.
// Members are built in declaration order, and the initializer list depends on it: folder comes
// before trash and database, pasteboard and tracker before monitor, defaults and appearance before
// manager, and manager before importWindow.
class CopyPromptOnDisplay : public ::testing::Test
{
protected:
    CopyPromptOnDisplay()
        : trash(folder.filePath(QStringLiteral("Trash")))
        , database(folder.filePath(QStringLiteral("tolvi.sqlite")))
        , repository(database)
        , settings(defaults, applications)
        , monitor(pasteboard, RecordingPolicy(settings, nullptr), tracker, repository,
                  HistoryMedia(ImageStorage(folder.path(), codec, trash),
                               VideoStorage(folder.path(), frames, codec, trash),
                               AudioStorage(folder.path(), trash)),
                  Clock::system(), Scheduler::mainThread())
        , manager(defaults, appearance)
        , importWindow(pasteboard, manager, defaults)
    {
        // Creates the Trash folder whose path trash was given, because the temporary folder starts
        // empty.
        QDir().mkpath(folder.filePath(QStringLiteral("Trash")));
    }

    // What another program pastes.
    static QString pastedElsewhere()
    {
        // xclip runs as a separate X client, so its output is what any other program would paste
        // from CLIPBOARD.
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                              QStringLiteral("clipboard")});
        // qWaitFor keeps processing events for up to 10 s, so a clipboard owner in this process
        // can still answer xclip's request; on timeout a marker string replaces the pasted text.
        if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000))
            return QStringLiteral("(xclip did not finish)");
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    QTemporaryDir folder;
    QtImageCodec codec;
    test::RecordingTrash trash;
    FfmpegVideoFrameExtractor frames;
    X11Pasteboard pasteboard;
    std::shared_ptr<OwnWriteTracker> tracker = std::make_shared<OwnWriteTracker>();
    AppDatabase database;
    RowkitClipboardRepository repository;
    InMemoryDefaultsStore defaults;
    test::FakeApplicationDirectory applications;
    SettingsStore settings;
    PasteboardMonitor monitor;
    test::FakeAppearanceSource appearance;
    TolviThemeManager manager;
    ImportThemeWindowController importWindow;
};

TEST_F(CopyPromptOnDisplay, ThePromptIsOnTheClipboardAndRecordedInTheHistory)
{
    monitor.pollOnce(); // whatever was on the clipboard before
    // Baseline count: the test expects exactly one more row after the copy.
    const qsizetype before = repository.fetchAll().size();

    importWindow.show();
    QPushButton *copy = importWindow.sheet()->copyPromptButton();
    ASSERT_NE(copy, nullptr);
    // The click copies the prompt; the button's text changing to "Copied" shows the click was
    // handled.
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));

    const QString prompt = themeGenerationPromptForPresets();
    EXPECT_EQ(pastedElsewhere(), prompt);

    // pollOnce returning a value means the monitor recorded a new item. Polling repeats for up to
    // 5 s, so the test does not depend on when the change first becomes visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.pollOnce().has_value(); }, 5000))
        << "the copy was taken for one of the history's own writes";
    const ClipboardItemList items = repository.fetchAll();
    // Exactly one new row, so the prompt was recorded once and nothing else was added.
    ASSERT_EQ(items.size(), before + 1);
    // The first item of fetchAll is taken to be the one just recorded.
    EXPECT_EQ(items.first().textContent, prompt);
}

} // namespace
} // namespace tolvi
