#include "settings/SettingsWindowController.h"

#include "DesignSystem/WindowAnimations.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/ThemeSettingsView.h"
#include "settings/WorkAreaPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace tolvi {

namespace {

// Closing only takes the window off screen: a closed top-level window would give up its
// native window, and the next showing would make a new one.
//
// Escape closes the window only when nothing inside it wanted the key: an open drop-down list
// closes itself first (it is a popup of its own), a confirmation sheet cancels itself, a
// shortcut recorder that is recording cancels its recording. Only a key press that reaches the
// window unanswered closes it, and it goes no further.
class SettingsWindow : public QWidget
{
public:
    SettingsWindow()
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        hide();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
            isActiveWindow()) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

SettingsWindowController::SettingsWindowController(
    SettingsStore &settingsStore, NumberedShortcutsController &numberedShortcutsController,
    std::function<void()> onClearHistory, SettingsServices services, QObject *parent)
    : QObject(parent)
    , m_settingsStore(settingsStore)
    , m_numberedShortcuts(numberedShortcutsController)
    , m_onClearHistory(std::move(onClearHistory))
    , m_services(std::move(services))
{
}

SettingsWindowController::~SettingsWindowController()
{
    delete m_window;
    m_importThemeWindowController.reset();
}

ImportThemeWindowController &SettingsWindowController::importThemeWindowController()
{
    if (!m_importThemeWindowController)
        m_importThemeWindowController = std::make_unique<ImportThemeWindowController>(
            *m_services.pasteboard, *m_services.themes, *m_services.defaults);
    return *m_importThemeWindowController;
}

void SettingsWindowController::show()
{
    if (!m_window) {
        auto *window = new SettingsWindow;
        window->setObjectName(QStringLiteral("TolviSettingsWindow"));
        window->setWindowTitle(windowTitle);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setAttribute(Qt::WA_QuitOnClose, false);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new SettingsView(m_settingsStore, m_numberedShortcuts, m_onClearHistory,
                                  m_services, window);
        m_view->setThemesPaneFactory([this] {
            return new ThemeSettingsView(importThemeWindowController(), *m_services.themes,
                                         *m_services.defaults);
        });
        layout->addWidget(m_view);
        window->setMinimumSize(SettingsView::smallestSize);
        // Centred once, when built, within the work area of the screen under the pointer, and
        // smaller than its usual size where that does not fit (a small or scaled screen);
        // later showings keep the place and size the user chose.
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QMargins frame = WorkAreaPlacement::estimatedFrame(screen->devicePixelRatio());
            const QRect placed =
                WorkAreaPlacement::fit(SettingsView::usualSize, SettingsView::smallestSize,
                                       screen->availableGeometry(), frame);
            window->resize(placed.size());
            window->move(placed.topLeft() - QPoint(frame.left(), frame.top()));
        } else {
            window->resize(SettingsView::usualSize);
        }
        new WorkAreaKeeper(*window);
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    tolviFadeIn(m_window, true);
}

} // namespace tolvi
