/*
 * Manages one top-level window that hosts an ImportThemeSheet. The window is built on the first
 * show, centred on the primary screen's available area, and kept for later shows because its close
 * event only hides it. Each show swaps in a fresh sheet built for the given theme, or for none
 * when importing, then raises and activates the window and focuses the sheet's editor. The sheet's
 * close callback reaches the controller through a QPointer, so it does nothing once the controller
 * is gone.
 */
#include "settings/ImportThemeWindowController.h"

#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/DefaultsStore.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ThemedColorRole.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvi {

namespace {

// Closing (Cancel, Escape, a finished import, the window manager's close button) only takes
// the window off screen: a closed top-level window gives up its native window, and the next
// show would make a new one in a place of the window manager's choosing.
class ImportThemeWindow : public QWidget
{
public:
    ImportThemeWindow() : QWidget(nullptr, Qt::Window) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Ignoring the event keeps Qt from closing the widget, and hide() takes it off screen, so
        // the next show reuses the same native window and position.
        event->ignore();
        hide();
    }
};

} // namespace

ImportThemeWindowController::ImportThemeWindowController(Pasteboard &pasteboard, QObject *parent)
    : ImportThemeWindowController(pasteboard, TolviThemeManager::shared(),
                                  DefaultsStore::standard(), parent)
{
}

ImportThemeWindowController::ImportThemeWindowController(Pasteboard &pasteboard,
                                                         TolviThemeManager &manager,
                                                         DefaultsStore &defaults, QObject *parent)
    : QObject(parent), m_pasteboard(pasteboard), m_manager(manager), m_defaults(defaults)
{
}

ImportThemeWindowController::~ImportThemeWindowController()
{
    // The window is made with no Qt parent, so the controller deletes it. The QPointer reads null
    // if the window was already destroyed, and deleting null does nothing.
    delete m_window;
}

void ImportThemeWindowController::createWindow()
{
    auto *window = new ImportThemeWindow;
    window->setObjectName(QStringLiteral("ImportThemeWindow"));
    // The window never counts toward Qt quitting the application when its last window closes.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setFixedSize(ImportThemeSheet::size);
    window->setAutoFillBackground(true);
    // Binds the palette's Window role to the themed window background through the manager, and
    // autoFillBackground above makes Qt paint that role.
    followThemedColor(window, QPalette::Window, TolviTheme::Background::windowNSColor, m_manager);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With no primary screen the position is left to the window manager. Example: a 600 x 400 size
    // on a 1920 x 1080 area at the origin gives a centre of (959, 539) and a top-left of (659,
    // 339).
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), ImportThemeSheet::size);
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    m_window = window;
}

void ImportThemeWindowController::show(const std::optional<TolviThemeDefinition> &editingTheme)
{
    if (!m_window)
        createWindow();
    m_window->setWindowTitle(editingTheme ? QStringLiteral("Edit Theme")
                                          : QStringLiteral("Import Theme"));

    // The old sheet leaves the layout and the screen at once. deleteLater defers its destruction
    // to the event loop, so it is not destroyed while one of its own handlers may still be
    // running.
    if (m_sheet) {
        m_window->layout()->removeWidget(m_sheet);
        m_sheet->hide();
        m_sheet->deleteLater();
    }
    // Escape is the sheet's Cancel; both close the window, as its close button does.
    const QPointer<ImportThemeWindowController> self(this);
    m_sheet = new ImportThemeSheet(
        editingTheme,
        [self] {
            if (self)
                self->close();
        },
        m_pasteboard, m_manager, m_defaults, m_window);
    m_window->layout()->addWidget(m_sheet);
    m_sheet->show();

    // The sheet is in place before the window appears. Focus goes to the editor last, after
    // activation, so typing lands in the JSON editor.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_sheet->editor()->setFocus();
}

void ImportThemeWindowController::close()
{
    if (m_window)
        m_window->close();
}

} // namespace tolvi
