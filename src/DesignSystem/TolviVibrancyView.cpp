/*
 * Resolves and paints the themed card background of a view, and gives frameless top-level windows
 * their rounded shape. The fill is the theme manager's card colour. It turns translucent only when
 * the theme uses vibrancy and the window can show through, and it stays at least
 * tolviUnblurredMinimumOpacity unless blur-behind was asked for. shapeRoundedWindow picks, per
 * compositor state, either a translucent window with a blur request or an opaque window cut by a
 * mask that follows its size. The blur request is recorded in a window property that
 * tolviIsBlurredBehind later reads back, so views in that window paint accordingly.
 */
#include "DesignSystem/TolviVibrancyView.h"

#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/CompositorStatus.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tolvi {

TolviVibrancyView::TolviVibrancyView(QWidget *parent)
    : TolviVibrancyView(TolviThemeManager::shared(), CompositorStatus::forApplication(), parent)
{
}

TolviVibrancyView::TolviVibrancyView(TolviThemeManager &manager, CompositorStatus &compositor,
                                     QWidget *parent)
    : QWidget(parent), m_manager(manager), m_compositor(compositor)
{
    // The view only paints a background, so clicks pass through to the widgets in front of it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // qOverload selects the argument-free update() slot, so every theme change repaints with a
    // freshly resolved fill.
    connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void TolviVibrancyView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

namespace {
// Set on a window that asked the compositor for blur behind it.
const char blurBehindProperty[] = "tolviBlurBehind";
} // namespace

QColor tolviVibrancyFill(TolviThemeManager &manager, bool isDark, bool canShowThrough,
                         bool blurredBehind)
{
    Rgba card = TolviTheme::Background::card.resolve(manager, isDark);
    if (manager.useVibrancy() && canShowThrough) {
        const double opacity = manager.vibrancyCardOpacity();
        // Worked case: a theme opacity of 0.6 gives max(0.6, 0.9) = 0.9 without blur and stays 0.6
        // with blur; an opacity above 0.9 stands either way.
        card = card.withOpacity(blurredBehind ? opacity
                                              : std::max(opacity, tolviUnblurredMinimumOpacity));
    }
    return card.toQColor();
}

void tolviAskForBlurBehind(QWidget *window, CompositorStatus &compositor)
{
    if (!window || !compositor.offersBlurBehind())
        return;
    compositor.askForBlurBehind(window);
    // The property is set only after the compositor was asked, and tolviIsBlurredBehind reads it
    // back.
    window->setProperty(blurBehindProperty, true);
}

bool tolviIsBlurredBehind(const QWidget *widget, CompositorStatus &compositor)
{
    // Both must hold: the property alone no longer counts once the compositor stops offering blur.
    return widget && widget->window()->property(blurBehindProperty).toBool() &&
           compositor.offersBlurBehind();
}

bool tolviCanShowThrough(const QWidget *widget, CompositorStatus &compositor)
{
    return widget && widget->window()->testAttribute(Qt::WA_TranslucentBackground) &&
           compositor.isCompositing();
}

QColor TolviVibrancyView::fillColor() const
{
    return tolviVibrancyFill(m_manager, m_manager.isDarkAppearance(),
                             tolviCanShowThrough(this, m_compositor),
                             tolviIsBlurredBehind(this, m_compositor));
}

void TolviVibrancyView::setReadingSurfaces(const QList<QWidget *> &surfaces)
{
    m_readingSurfaces.clear();
    for (QWidget *surface : surfaces)
        m_readingSurfaces.append(surface);
    update();
}

QColor TolviVibrancyView::readingFillColor() const
{
    QColor colour = fillColor();
    // Under blur the reading colour equals the fill, so paintEvent takes its single-fill path.
    if (!tolviIsBlurredBehind(this, m_compositor))
        colour.setAlpha(255);
    return colour;
}

void TolviVibrancyView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (m_cornerRadius <= 0)
        shape.addRect(QRectF(rect()));
    else
        shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    const QColor fill = fillColor();
    const QColor reading = readingFillColor();
    // The colours are also equal when the fill is already opaque, for example when vibrancy is
    // off.
    if (reading == fill || m_readingSurfaces.isEmpty()) {
        painter.fillPath(shape, fill);
        return;
    }
    // The reading surfaces are filled once, opaque; the rest of the shape at the fill.
    QPainterPath surfaces;
    for (const QPointer<QWidget> &surface : m_readingSurfaces) {
        // Deleted or hidden surfaces are skipped; each surface is mapped through the window and
        // offset by this view's own position, so it need not be a child of this view.
        if (surface && surface->isVisible())
            surfaces.addRect(
                QRectF(QRect(surface->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)),
                             surface->size())));
    }
    // Clipping to the shape keeps the opaque areas inside the rounded corners.
    surfaces = surfaces.intersected(shape);
    painter.fillPath(shape.subtracted(surfaces), fill);
    painter.fillPath(surfaces, reading);
}

QRegion roundedRegion(const QRect &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    // toPolygon rounds the fill polygon to integer points, which is why the mask edge is aliased.
    return QRegion(path.toFillPolygon().toPolygon());
}

namespace {

// Found by this name: the helper has no meta-object of its own.
const char roundedMaskName[] = "tolviRoundedMask";

// Keeps the window mask in step with the window's size.
class RoundedMask final : public QObject
{
public:
    RoundedMask(QWidget *window, qreal radius) : QObject(window), m_radius(radius)
    {
        setObjectName(QLatin1String(roundedMaskName));
        window->installEventFilter(this);
        window->setMask(roundedRegion(window->rect(), m_radius));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *window = static_cast<QWidget *>(watched);
            window->setMask(roundedRegion(window->rect(), m_radius));
        }
        // Returning false lets the resize reach the window as usual.
        return false;
    }

private:
    qreal m_radius;
};

} // namespace

void shapeRoundedWindow(QWidget *window, qreal cornerRadius, CompositorStatus &compositor)
{
    if (!window)
        return;
    // Removing an earlier mask helper first keeps at most one per window, so a repeated call can
    // switch modes; when no helper exists, deleting the null result does nothing.
    delete window->findChild<QObject *>(QLatin1String(roundedMaskName), Qt::FindDirectChildrenOnly);
    if (compositor.isCompositing()) {
        window->setAttribute(Qt::WA_TranslucentBackground, true);
        window->clearMask();
        tolviAskForBlurBehind(window, compositor);
    } else {
        window->setAttribute(Qt::WA_TranslucentBackground, false);
        // Clearing the property keeps tolviIsBlurredBehind false when a window leaves compositing
        // mode.
        window->setProperty(blurBehindProperty, false);
        // Parented to the window, the helper dies with it; it sets the mask at once and again on
        // every resize.
        new RoundedMask(window, cornerRadius);
    }
}

void shapeRoundedWindow(QWidget *window, qreal cornerRadius)
{
    shapeRoundedWindow(window, cornerRadius, CompositorStatus::forApplication());
}

} // namespace tolvi
