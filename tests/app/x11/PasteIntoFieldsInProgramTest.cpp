// Every field of the running program that takes typed text takes a paste or a drop that has no
// text to give as nothing happening: a clipboard whose owner has quit (none owns it, as after
// login), an owner that offers only a picture, and an owner that stops answering and dies
// while the paste waits for it. The field keeps its text and the program keeps running.

#include "DesignSystem/TolviShortcutRecorder.h"
#include "FeatureHistoryUI/HistoryPanelView.h"
#include "FeatureMenuBar/PanelWindowController.h"
#include "FeatureMenuBar/TolviPanel.h"
#include "ShortcutRecorder/ShortcutRecorderView.h"
#include "app/AppDelegate.h"
#include "platform/DefaultsStore.h"
#include "settings/ExcludedAppsSection.h"
#include "settings/GeneralSettingsView.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutSettingsView.h"
#include "settings/ThemeSettingsView.h"
#include "support/XTestKeyboard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

using Keys = test::XTestKeyboard;

// A field of the program, opened where the user finds it, with the keyboard on it.
struct Field
{
    const char *name;
    std::function<QWidget *(AppDelegate &)> open;
};

QWidget *settingsPane(AppDelegate &delegate, SettingsTab tab)
{
    delegate.showSettings();
    SettingsWindowController &settings = *delegate.settingsWindowController();
    settings.view()->select(tab);
    settings.view()->finishTransitions();
    return settings.view()->currentPane();
}

const Field fields[] = {
    {"HistorySearch",
     [](AppDelegate &delegate) -> QWidget * {
         PanelWindowController &panel = *delegate.panelWindowController();
         panel.show();
         return panel.panel()->view()->searchField();
     }},
    {"ThemeFilter",
     [](AppDelegate &delegate) -> QWidget * {
         auto *pane =
             qobject_cast<ThemeSettingsView *>(settingsPane(delegate, SettingsTab::appearance));
         return pane ? pane->filterField() : nullptr;
     }},
    {"ThemeImportEditor",
     [](AppDelegate &delegate) -> QWidget * {
         ImportThemeWindowController &import =
             delegate.settingsWindowController()->importThemeWindowController();
         import.show();
         return import.sheet() ? import.sheet()->editor() : nullptr;
     }},
    {"ApplicationChooserFilter",
     [](AppDelegate &delegate) -> QWidget * {
         auto *pane =
             qobject_cast<GeneralSettingsView *>(settingsPane(delegate, SettingsTab::general));
         if (!pane)
             return nullptr;
         pane->excludedApps()->chooseApplication();
         ApplicationChooser *chooser = pane->excludedApps()->chooser();
         return chooser ? chooser->filterField() : nullptr;
     }},
    {"PanelShortcutRecorder",
     [](AppDelegate &delegate) -> QWidget * {
         auto *pane =
             qobject_cast<ShortcutSettingsView *>(settingsPane(delegate, SettingsTab::shortcuts));
         return pane ? pane->panelRecorder()->recorder() : nullptr;
     }},
};

QString textOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        return plain->toPlainText();
    return field->property("text").toString();
}

QByteArray pngBytes()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Another program that owns the clipboard (xclip in the foreground) until it is stopped.
class ClipboardOwner
{
public:
    explicit ClipboardOwner(const QByteArray &bytes, const QString &target)
    {
        m_process.start(QStringLiteral("xclip"),
                        {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                         QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                         QStringLiteral("-i")});
        m_process.waitForStarted(5000);
        m_process.write(bytes);
        m_process.closeWriteChannel();
        // xclip owns the clipboard once it has read its input; the program's monitor reads
        // the new content in the meantime.
        QTest::qWait(400);
    }
    ~ClipboardOwner() { quit(); }

    // The owner stops answering requests, and dies `afterMs` later.
    void hangThenDie(int afterMs)
    {
        ::kill(pid_t(m_process.processId()), SIGSTOP);
        QProcess::startDetached(QStringLiteral("sh"),
                                {QStringLiteral("-c"), QStringLiteral("sleep %1; kill -9 %2")
                                                           .arg(afterMs / 1000.0)
                                                           .arg(m_process.processId())});
    }

    // The owner quits: the clipboard has none.
    void quit()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

class PasteIntoFieldsInProgramTest : public ::testing::TestWithParam<Field>
{
protected:
    static void SetUpTestSuite()
    {
        DefaultsStore::standard().setBool(QStringLiteral("tolvi.settings.hasCompletedOnboarding"),
                                          true);
        delegate = new AppDelegate;
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        QTest::qWait(200);
    }
    static void TearDownTestSuite()
    {
        delete delegate;
        delegate = nullptr;
    }

    // Opens the field with the keyboard on it.
    QWidget *openField()
    {
        QWidget *field = GetParam().open(*delegate);
        EXPECT_TRUE(field);
        if (!field)
            return nullptr;
        QWidget *window = field->window();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        field->setFocus(Qt::OtherFocusReason);
        QTest::qWait(100);
        return field;
    }

    // Ctrl+V on the keyboard, then time for the paste to be answered or given up.
    static void pasteFromKeyboard(int settleMs = 400)
    {
        Keys keyboard;
        keyboard.chord({Keys::control, Keys::v});
        QTest::qWait(settleMs);
    }

    static inline AppDelegate *delegate = nullptr;
};

TEST_P(PasteIntoFieldsInProgramTest, APasteOrDropWithoutTextDoesNothing)
{
    QWidget *field = openField();
    ASSERT_TRUE(field);
    const QString before = textOf(field);

    {
        SCOPED_TRACE("no clipboard owner");
        ClipboardOwner owner("gone before the paste", QStringLiteral("UTF8_STRING"));
        owner.quit();
        pasteFromKeyboard();
        EXPECT_EQ(textOf(field), before);
    }
    {
        SCOPED_TRACE("an owner that offers only a picture");
        ClipboardOwner owner(pngBytes(), QStringLiteral("image/png"));
        pasteFromKeyboard();
        EXPECT_EQ(textOf(field), before);
    }
    {
        SCOPED_TRACE("an owner that dies while the paste waits");
        ClipboardOwner owner("never handed over", QStringLiteral("UTF8_STRING"));
        owner.hangThenDie(300);
        // Long enough for the program to give up on the silent owner.
        pasteFromKeyboard(6500);
        EXPECT_EQ(textOf(field), before);
    }
    {
        SCOPED_TRACE("drops with no text");
        QWidget *target = field;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(field))
            target = area->viewport();
        QMimeData nothing;
        QMimeData picture;
        picture.setImageData(QImage(8, 8, QImage::Format_RGB32));
        for (QMimeData *data : {&nothing, &picture}) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            QCoreApplication::processEvents();
            EXPECT_EQ(textOf(field), before);
        }
    }
    if (field->window() == delegate->panelWindowController()->panel())
        delegate->panelWindowController()->hide(false);
    else
        field->window()->close();
}

INSTANTIATE_TEST_SUITE_P(EveryField, PasteIntoFieldsInProgramTest, ::testing::ValuesIn(fields),
                         [](const ::testing::TestParamInfo<Field> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tolvi
