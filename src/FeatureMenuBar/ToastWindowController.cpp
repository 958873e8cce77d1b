#include "FeatureMenuBar/ToastWindowController.h"

#include "DesignSystem/ToastView.h"
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviVibrancyView.h"
#include "platform/CompositorStatus.h"
#include "platform/DesktopWindows.h"
#include "toaster/ToastManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvi {

ToastWindowController &ToastWindowController::shared()
{
    static ToastWindowController *controller = new ToastWindowController(
        ToastManager::shared(), TolviThemeManager::shared(), CompositorStatus::forApplication(),
        &ToastWindowController::screenUnderMouse);
    return *controller;
}

std::optional<QRect> ToastWindowController::screenUnderMouse()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen->geometry();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return std::nullopt;
}

ToastWindowController::ToastWindowController(ToastManager &toasts, TolviThemeManager &theme,
                                             CompositorStatus &compositor,
                                             std::function<std::optional<QRect>()> screenAt,
                                             QObject *parent)
    : QObject(parent)
    , m_toasts(toasts)
    , m_theme(theme)
    , m_compositor(compositor)
    , m_screenAt(std::move(screenAt))
{
    // The window is made when the first toast is presented: most runs show none, and an idle
    // program in the tray need not hold a window and its drawing.
    connect(&m_toasts, &ToastManager::isPresentedChanged, this,
            &ToastWindowController::onPresentedChanged);
    connect(&m_toasts, &ToastManager::currentChanged, this,
            &ToastWindowController::onCurrentChanged);
    m_hadToast = m_toasts.current().has_value();
    m_wasPresented = m_toasts.isPresented();
}

void ToastWindowController::makeWindow()
{
    // Without a screen there is nowhere to show toasts; the manager still works.
    if (m_window || !m_screenAt || !m_screenAt())
        return;
    // An override-redirect window: the window manager neither focuses, decorates nor lists it.
    auto *window =
        new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                 Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    window->setWindowTitle(QStringLiteral("Tolvi Toast"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setFocusPolicy(Qt::NoFocus);
    if (m_compositor.isCompositing()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        tolviAskForBlurBehind(window, m_compositor);
    } else {
        window->setAttribute(Qt::WA_NoSystemBackground);
    }
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view takes up a toast already under way as it is made.
    m_view = new ToastView(m_toasts, m_theme, m_compositor, window);
    layout->addWidget(m_view);
    // On every workspace: a toast shows on the one the user is on. (As an unmanaged window it
    // is there already; the property says so to pagers and managers that list windows.)
    desktopWindows::showOnAllWorkspaces(*window);
    m_window = window;
    connect(m_view, &ToastView::bubbleGeometryChanged, this, &ToastWindowController::fitToBubble);
}

ToastWindowController::~ToastWindowController()
{
    delete m_window;
}

void ToastWindowController::repositionToMouseScreen()
{
    if (!m_window || !m_screenAt)
        return;
    const std::optional<QRect> screen = m_screenAt();
    if (!screen)
        return;
    m_screen = *screen;
    fitToBubble();
}

void ToastWindowController::fitToBubble()
{
    if (!m_window || m_screen.isEmpty())
        return;
    // As wide as the bubble and its shadow, from the top of the screen down to below the
    // bubble's resting place: the bubble slides in from above the window's top edge.
    const QSize size = m_view->sizeHint().expandedTo(QSize(1, 1));
    const QRect frame(m_screen.left() + (m_screen.width() - size.width()) / 2, m_screen.top(),
                      size.width(), size.height());
    if (m_window->geometry() != frame)
        m_window->setGeometry(frame);
    if (!m_compositor.isCompositing()) {
        // Only the bubble itself is on screen; the rest of the window is cut away.
        const QRegion bubble = m_view->bubbleRegion();
        m_window->setMask(bubble.isEmpty() ? QRegion(0, 0, 1, 1) : bubble);
    }
}

void ToastWindowController::onPresentedChanged(bool presented)
{
    // The manager reports every presentation; only a change of the value counts.
    const bool changed = presented != m_wasPresented;
    m_wasPresented = presented;
    if (!presented || !changed)
        return;
    makeWindow();
    if (!m_window)
        return;
    // Each presentation goes to the screen under the mouse; a toast that replaces one on
    // screen keeps `isPresented` true and so leaves the window where it is.
    repositionToMouseScreen();
    if (!m_window->isVisible())
        m_window->show();
}

void ToastWindowController::onCurrentChanged()
{
    const bool hasToast = m_toasts.current().has_value();
    if (!hasToast && m_hadToast && m_window)
        m_window->hide();
    m_hadToast = hasToast;
}

} // namespace tolvi
