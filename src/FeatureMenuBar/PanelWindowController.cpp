#include "FeatureMenuBar/PanelWindowController.h"

#include "FeatureHistoryUI/ClipboardListViewModel.h"
#include "FeatureHistoryUI/HistoryPanelView.h"
#include "FeatureHistoryUI/preview/PreviewImageLoader.h"
#include "FeatureMenuBar/TolviPanel.h"
#include "clipboard/PasteBackCoordinator.h"
#include "platform/CompositorStatus.h"
#include "platform/UserEventTime.h"
#include "platform/WindowSystem.h"
#include "platform/linux/AllocatorTuning.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace tolvi {

namespace {
constexpr int halfWidth = HistoryPanelView::panelWidth / 2;
constexpr int halfHeight = HistoryPanelView::panelHeight / 2;
} // namespace

PanelWindowController::Services
PanelWindowController::Services::standard(WindowSystem *windowSystem,
                                          std::function<void()> releaseHistoryCaches)
{
    return Services{
        CompositorStatus::forApplication(),
        WindowMotionContext::system(),
        windowSystem,
        [] { return UserEventTime::last(); },
        [] { return QCursor::pos(); },
        [] {
            std::vector<std::pair<QRect, QRect>> screens;
            for (QScreen *screen : QGuiApplication::screens())
                screens.emplace_back(screen->geometry(), screen->availableGeometry());
            return screens;
        },
        []() -> std::optional<QRect> {
            if (QScreen *primary = QGuiApplication::primaryScreen())
                return primary->availableGeometry();
            return std::nullopt;
        },
        [releaseHistoryCaches = std::move(releaseHistoryCaches)] {
            // The pictures of the items looked at stay only as long as the panel is open;
            // the last few are kept for a panel opened again on the same item.
            PreviewImageLoader::shared().keepAtMost(PreviewImageLoader::hiddenBudgetBytes);
            // The searches and fetches of the panel filled the connections' page caches.
            if (releaseHistoryCaches)
                releaseHistoryCaches();
            // Freeing the panel leaves its pages with the allocator, mostly in the middle of
            // the heap where the automatic trim at its top never reaches.
            AllocatorTuning::returnFreeHeapInBackground();
        },
    };
}

PanelWindowController::PanelWindowController(ClipboardListViewModel &viewModel, Services services,
                                             QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_services(std::move(services))
{
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(releaseDelayMs);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] {
        if (m_isVisibleIntent)
            return;
        m_viewModel.releaseSelectedText();
        if (m_services.releaseMemory)
            m_services.releaseMemory();
    });
}

PanelWindowController::~PanelWindowController()
{
    removeKeyMonitor();
    if (m_panel)
        delete m_panel.data();
}

void PanelWindowController::toggle()
{
    if (!m_isVisibleIntent)
        show();
    else
        hide(true);
}

void PanelWindowController::show()
{
    if (m_panel) {
        // A panel still fading out goes at once, without a didHide of its own.
        TolviPanel *old = m_panel;
        m_panel = nullptr;
        dropPanel(old);
    }
    m_isVisibleIntent = true;
    m_releaseTimer.stop();
    // Taken before any window of ours comes forward.
    m_viewModel.recordFrontmostApp(m_viewModel.pasteBackCoordinator().captureFrontmostApp());

    QPointer<PanelWindowController> self(this);
    auto *view = new HistoryPanelView(m_viewModel, [self] {
        if (!self)
            return;
        self->hide(true);
        if (self->m_onOpenSettings)
            self->m_onOpenSettings();
    });
    connect(this, &PanelWindowController::commandGiven, view, &HistoryPanelView::perform);
    connect(this, &PanelWindowController::didShow, view, &HistoryPanelView::panelDidShow);
    connect(this, &PanelWindowController::didHide, view, &HistoryPanelView::panelDidHide);
    connect(view, &HistoryPanelView::didPasteBack, this, [this] {
        // The paste runs to its end first; the panel goes on the next turn of the loop.
        QTimer::singleShot(0, this, [this] { hideImmediately(true); });
    });
    auto *panel = new TolviPanel(view, m_services.compositor);
    m_panel = panel;
    connect(panel, &TolviPanel::didResignKey, this, &PanelWindowController::panelDidResignKey);
    connect(panel, &TolviPanel::dragEnded, this, [this] {
        // Deactivated while being dragged: the focus went elsewhere for good only if it has
        // not come back by the time the panel is let go of.
        if (std::exchange(m_resignedWhileDragged, false) && m_panel && !m_panel->isActiveWindow())
            panelDidResignKey();
    });
    m_resignedWhileDragged = false;
    positionPanel();
    tolviFadeIn(panel, true, m_services.motion);
    activatePanel();
    installKeyMonitor();
    emit didShow();
}

void PanelWindowController::hide(bool resetState)
{
    m_isVisibleIntent = false;
    removeKeyMonitor();
    if (!m_panel)
        return;
    QPointer<TolviPanel> animated(m_panel.data());
    QPointer<PanelWindowController> self(this);
    const std::optional<RunningApp> front = m_viewModel.frontmostAppBeforeShow();
    tolviFadeOut(
        animated,
        [self, animated, resetState, front] {
            if (!self || self->m_isVisibleIntent)
                return; // shown again meanwhile: that panel stays
            if (animated) {
                if (self->m_panel == animated)
                    self->m_panel = nullptr;
                self->dropPanel(animated);
            }
            self->announceDidHide(resetState);
            self->returnKeyboardIfLost(front);
        },
        m_services.motion);
}

void PanelWindowController::returnKeyboardIfLost(const std::optional<RunningApp> &front)
{
    // Most window managers hand the keyboard to the window below once the panel goes; one
    // that does not leaves it with no window, where typing goes nowhere. It is given back
    // to the application that was in front.
    if (!m_services.windowSystem || !front)
        return;
    QTimer::singleShot(keyboardCheckDelayMs, this, [this, app = *front] {
        WindowSystem *windows = m_services.windowSystem;
        if (!m_isVisibleIntent &&
            windows->keyboardFocus(app) == WindowSystem::KeyboardFocus::nowhere)
            windows->focusDirectly(app);
    });
}

void PanelWindowController::hideImmediately(bool resetState)
{
    m_isVisibleIntent = false;
    removeKeyMonitor();
    if (m_panel) {
        TolviPanel *panel = m_panel;
        m_panel = nullptr;
        dropPanel(panel);
    }
    announceDidHide(resetState);
}

void PanelWindowController::dropPanel(TolviPanel *panel)
{
    // Ordered out now and released: nothing of a panel is kept between shows.
    panel->disconnect(this);
    panel->hide();
    panel->deleteLater();
}

void PanelWindowController::announceDidHide(bool resetState)
{
    m_releaseTimer.start();
    emit didHide(resetState);
}

std::optional<QPoint>
PanelWindowController::originFor(QPoint mouse, const std::vector<std::pair<QRect, QRect>> &screens,
                                 std::optional<QRect> primaryAvailableGeometry)
{
    std::optional<QRect> area;
    for (const auto &[frame, available] : screens) {
        if (frame.contains(mouse)) {
            area = available;
            break;
        }
    }
    if (!area)
        area = primaryAvailableGeometry;
    if (!area)
        return std::nullopt;
    // Halves of the fixed panel size around the exact middle of the area.
    const QPointF middle = QRectF(*area).center();
    return QPoint(int(middle.x()) - halfWidth, int(middle.y()) - halfHeight);
}

void PanelWindowController::positionPanel()
{
    if (!m_panel)
        return;
    const std::optional<QPoint> origin = originFor(
        m_services.cursorPosition(), m_services.screens(), m_services.primaryAvailableGeometry());
    if (origin)
        m_panel->move(*origin);
}

void PanelWindowController::activatePanel()
{
    if (m_pendingActivation)
        disconnect(m_pendingActivation);
    TolviPanel *panel = m_panel;
    if (!panel)
        return;
    panel->raise();
    panel->activateWindow();
    // Qt's own request carries the time of the last event Qt handled, which is older than
    // the global shortcut's press; ask again with the press's time.
    if (m_services.windowSystem)
        m_services.windowSystem->activateOwnWindow(panel->winId(), m_services.userEventTime());
    if (panel->isActiveWindow())
        return;
    // The window manager hands over the focus a little later: once it has, make sure the
    // panel is the active window, unless it was hidden meanwhile.
    m_pendingActivation = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                  [this](Qt::ApplicationState state) {
                                      if (state != Qt::ApplicationActive)
                                          return;
                                      disconnect(m_pendingActivation);
                                      if (m_isVisibleIntent && m_panel) {
                                          m_panel->raise();
                                          m_panel->activateWindow();
                                      }
                                  });
}

PanelWindowController::KeyCommand PanelWindowController::commandForKey(int key,
                                                                       const QString &searchQuery)
{
    using Command = HistoryPanelView::Command;
    switch (key) {
    case Qt::Key_Return:
        return {Command::confirm, false, true};
    case Qt::Key_Escape:
        return {std::nullopt, true, true};
    case Qt::Key_Left:
        // With text in the field, Left and Right move the caret.
        if (!searchQuery.isEmpty())
            return {};
        return {Command::filterPrevious, false, true};
    case Qt::Key_Right:
        if (!searchQuery.isEmpty())
            return {};
        return {Command::filterNext, false, true};
    case Qt::Key_Down:
        return {Command::navigateDown, false, true};
    case Qt::Key_Up:
        return {Command::navigateUp, false, true};
    default:
        return {};
    }
}

void PanelWindowController::installKeyMonitor()
{
    if (m_keyMonitorInstalled)
        return;
    qApp->installEventFilter(this);
    m_keyMonitorInstalled = true;
}

void PanelWindowController::removeKeyMonitor()
{
    if (!m_keyMonitorInstalled)
        return;
    qApp->removeEventFilter(this);
    m_keyMonitorInstalled = false;
}

bool PanelWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_panel || !watched->isWidgetType())
        return false;
    // Only keys for the panel while it is the active window, and none while the delete
    // confirmation asks inside it: Return and Escape belong to the question then.
    if (static_cast<QWidget *>(watched)->window() != m_panel || !m_panel->isActiveWindow())
        return false;
    if (m_panel->view() && m_panel->view()->hasOpenDialog())
        return false;
    const KeyCommand command =
        commandForKey(static_cast<QKeyEvent *>(event)->key(), m_viewModel.searchQuery());
    if (command.command)
        emit commandGiven(*command.command);
    else if (command.hides)
        hide(true);
    return command.swallowed;
}

void PanelWindowController::panelDidResignKey()
{
    if (!m_isVisibleIntent || !m_panel)
        return; // a hide is under way
    if (m_panel->view() && m_panel->view()->hasOpenDialog())
        return; // the delete confirmation took the focus
    if (m_panel->isBeingDragged()) {
        // Moving the panel is never leaving it; decided again when it is let go of.
        m_resignedWhileDragged = true;
        return;
    }
    // Clicking elsewhere keeps search, filter and selection for the next show.
    hide(false);
}

} // namespace tolvi
