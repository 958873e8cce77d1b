#include "settings/SettingsWindowController.h"

#include "DesignSystem/WindowAnimations.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/ThemeSettingsView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

namespace tolvi {

namespace {

// Closing only takes the window off screen: a closed top-level window would give up its
// native window, and the next showing would make a new one.
class SettingsWindow : public QWidget
{
public:
    SettingsWindow()
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMinimizeButtonHint)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        hide();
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
        window->setFixedSize(800, 550);
        // Centred once, when built; later showings keep the place the user chose.
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect available = screen->availableGeometry();
            window->move(available.center() - QPoint(400, 275));
        }
        m_window = window;
        installEscapeMonitor();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    tolviFadeIn(m_window, true);
}

void SettingsWindowController::installEscapeMonitor()
{
    // Escape closes the window only while it is the active one, and goes no further; a
    // shortcut recorder that is recording takes Escape first, to cancel its recording.
    m_escapeMonitor = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    m_escapeMonitor->setContext(Qt::WindowShortcut);
    const QPointer<QWidget> window(m_window);
    connect(m_escapeMonitor, &QShortcut::activated, this, [window] {
        if (window && window->isActiveWindow())
            window->close();
    });
}

} // namespace tolvi
