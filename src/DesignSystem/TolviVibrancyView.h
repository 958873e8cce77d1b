#pragma once

#include <QWidget>

namespace tolvi {

class CompositorStatus;
class TolviThemeManager;

// The themed background of the panel, the toast bubble and the settings window. A theme
// that uses vibrancy draws its card colour at opacity 1 - translucency, so the desktop shows
// through a translucent window; a theme without it draws the solid card colour.
//
// X11 offers no blur of what lies behind a window, so the translucent card is drawn over
// whatever the compositor shows, unblurred. It is translucent only when a compositor runs
// and the window was made translucent (WA_TranslucentBackground); otherwise the transparent
// part would show black, so the card is drawn opaque.
class TolviVibrancyView : public QWidget
{
    Q_OBJECT
public:
    explicit TolviVibrancyView(QWidget *parent = nullptr);
    TolviVibrancyView(TolviThemeManager &manager, CompositorStatus &compositor,
                      QWidget *parent = nullptr);

    // Rounds the filled area; 0 fills the whole view.
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }

    // The colour the view fills with now, for the appearance the manager sees.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TolviThemeManager &m_manager;
    CompositorStatus &m_compositor;
    qreal m_cornerRadius = 0;
};

// The colour a vibrancy background fills with: the theme's card colour for the appearance,
// at opacity 1 - translucency when the theme uses vibrancy and the surface can show what is
// behind it, else opaque.
QColor tolviVibrancyFill(TolviThemeManager &manager, bool isDark, bool canShowThrough);
// Whether the window of `widget` lets the desktop show through: a compositor runs and the
// window was made translucent.
bool tolviCanShowThrough(const QWidget *widget, CompositorStatus &compositor);

// Makes a frameless top-level window take a rounded shape. With a compositor the window
// becomes translucent and draws its own rounded corners; without one a translucent window
// would show black where it is transparent, so it stays opaque and a window mask cuts the
// corners (aliased, as X11 shapes are). Call before the window is first shown.
void shapeRoundedWindow(QWidget *window, qreal cornerRadius, CompositorStatus &compositor);
void shapeRoundedWindow(QWidget *window, qreal cornerRadius);

// The rounded rectangle as a region, for window masks.
QRegion roundedRegion(const QRect &rect, qreal radius);

} // namespace tolvi
