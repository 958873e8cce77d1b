#include "FeatureMenuBar/TolviPanel.h"

#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviVibrancyView.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureHistoryUI/HistoryPanelView.h"
#include "platform/CompositorStatus.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace tolvi {

TolviPanel::TolviPanel(HistoryPanelView *view, CompositorStatus &compositor, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_view(view)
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
}

void TolviPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        emit didResignKey();
}

void TolviPanel::mousePressEvent(QMouseEvent *event)
{
    // Presses that no control took land here: the background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace tolvi
