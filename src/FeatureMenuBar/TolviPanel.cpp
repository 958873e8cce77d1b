#include "FeatureMenuBar/TolviPanel.h"

#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviVibrancyView.h"
#include "FeatureHistoryUI/HistoryPanelView.h"
#include "platform/CompositorStatus.h"
#include "platform/DesktopWindows.h"
#include "platform/WindowManagerQuirks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tolvi {

namespace {

Qt::WindowFlags panelWindowFlags()
{
    // A tool window stays out of taskbars and window lists. Where the window manager hands
    // the keyboard only to ordinary windows (weston), the panel is an ordinary window, or
    // typing would go to the window behind it.
    const Qt::WindowFlags type =
        WindowManagerQuirks::activatesOnlyOrdinaryWindows() ? Qt::Window : Qt::Tool;
    return type | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

} // namespace

TolviPanel::TolviPanel(HistoryPanelView *view, CompositorStatus &compositor, QWidget *parent)
    : QWidget(parent, panelWindowFlags()), m_view(view)
{
    setWindowTitle(windowTitleText);
    setObjectName(QStringLiteral("TolviHistoryPanel"));
    setFixedSize(HistoryPanelView::panelWidth, HistoryPanelView::panelHeight);
    auto *frame = new TolviPanelFrame(view, TolviThemeManager::shared(), compositor, this);
    frame->background()->setReadingSurfaces(view->readingSurfaces());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // Rounded: translucent with a compositor, else opaque with a window mask (never black).
    shapeRoundedWindow(this, TolviPanelFrame::cornerRadius, compositor);
    // Called up from any workspace, it shows on the one the user is on.
    desktopWindows::showOnAllWorkspaces(*this);
}

void TolviPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        emit didResignKey();
}

void TolviPanel::mousePressEvent(QMouseEvent *event)
{
    // Presses that no control took land here: the background. A click leaves the panel as
    // it is; holding the button and moving drags it.
    if (event->button() == Qt::LeftButton) {
        m_dragOffset = event->globalPosition().toPoint() - pos();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TolviPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragOffset || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - *m_dragOffset);
    event->accept();
}

void TolviPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragOffset && event->button() == Qt::LeftButton) {
        m_dragOffset.reset();
        event->accept();
        emit dragEnded();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tolvi
