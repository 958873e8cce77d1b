#pragma once

#include "DesignSystem/TolviTheme.h"

#include <QMargins>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

class QVariantAnimation;

namespace tolvi {

class CompositorStatus;
class ToastManager;
class TolviThemeManager;

// Draws the toast manager's current toast as a rounded bubble at the top centre of the
// view, sliding it down into view when the toast is presented and up out of view when it
// is withdrawn. With no current toast it draws nothing.
//
// The toast window sizes itself from bubbleRect(): X11 without a compositor paints the
// transparent parts of a window black, so a window as large as the screen is not an option.
class ToastView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal hiddenOffset = -220;
    static constexpr qreal restingOffset = 48;
    static constexpr qreal hiddenOpacity = 0.92;
    static constexpr int symbolSlot = 14;
    static constexpr int spacing = 10;
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;
    static constexpr int outerMargin = 16;
    static constexpr qreal cornerRadius = 16;
    static constexpr int messagePixelSize = 12;
    // The bubble's own shadow, not the toast shadow token.
    static constexpr TolviTheme::ShadowStyle shadow{0.16, 10, 0, 4};
    static constexpr Spring spring{1, 180, 20};

    // Over ToastManager::shared(), the shared theme manager and the display's compositor.
    explicit ToastView(QWidget *parent = nullptr);
    ToastView(ToastManager &toasts, TolviThemeManager &theme, CompositorStatus &compositor,
              QWidget *parent = nullptr);
    ~ToastView() override;

    // Where the bubble is drawn now, in this view's coordinates; empty with no toast.
    QRect bubbleRect() const;
    // Where the bubble rests while presented; empty with no toast.
    QRect restingBubbleRect() const;
    // The bubble's rounded shape at bubbleRect(), for a window mask.
    QRegion bubbleRegion() const;
    // How far the shadow reaches beyond the bubble.
    static QMargins shadowMargins();
    // 0 hidden (above the top), 1 resting; the spring may overshoot a little.
    qreal presentation() const { return m_presentation; }
    bool isBubbleVisible() const { return m_isVisible; }

    QSize sizeHint() const override;

signals:
    // The bubble moved, changed size, appeared or went away.
    void bubbleGeometryChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QSize bubbleSize() const;
    QFont messageFont() const;
    void onCurrentChanged();
    void onPresentedChanged();
    void animateVisible(bool visible);
    void setPresentation(qreal value);
    void updateSpinner();
    void paintShadow(QPainter &painter, const QRectF &bubble);
    void paintSymbol(QPainter &painter, const QRectF &slot, bool isDark);

    ToastManager &m_toasts;
    TolviThemeManager &m_theme;
    CompositorStatus &m_compositor;
    bool m_hadToast = false;
    bool m_arrivalPending = false;
    bool m_isVisible = false;
    qreal m_presentation = 0;
    QVariantAnimation *m_slide = nullptr;
    QVariantAnimation *m_spinner = nullptr;
    qreal m_spinnerAngle = 0;
    QPixmap m_shadowCache;
    QSize m_shadowCacheSize;
};

} // namespace tolvi
