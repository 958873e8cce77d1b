#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tolvi {

class CompositorStatus;
class TolviThemeManager;

// The themed background of the panel, the toast bubble and the settings window. A theme
// that uses vibrancy draws its card colour at opacity 1 - translucency, so the desktop shows
// through a translucent window; a theme without it draws the solid card colour.
//
// The card is translucent only when a compositor runs and the window was made translucent
// (WA_TranslucentBackground); otherwise the transparent part would show black, so the card
// is drawn opaque. Where the compositor blurs what lies behind the window (KWin's blur-behind
// hint, asked for by shapeRoundedWindow), the theme's translucency stands; elsewhere nothing
// is blurred, so the card's opacity never falls below 0.9 and text stays readable over any
// background while the setting still shows.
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

    // Widgets (in front of this view) that people read: where nothing blurs what lies
    // behind the window, the view fills their areas opaque, so that no text of another
    // window ever shows through them; around them the theme's translucency stands.
    void setReadingSurfaces(const QList<QWidget *> &surfaces);
    // The colour under the reading surfaces now: the fill colour, made opaque unless the
    // compositor blurs what is behind.
    QColor readingFillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TolviThemeManager &m_manager;
    CompositorStatus &m_compositor;
    qreal m_cornerRadius = 0;
    QList<QPointer<QWidget>> m_readingSurfaces;
};

// The lowest card opacity over an unblurred background.
inline constexpr double tolviUnblurredMinimumOpacity = 0.9;

// The colour a vibrancy background fills with: the theme's card colour for the appearance,
// at opacity 1 - translucency when the theme uses vibrancy and the surface can show what is
// behind it (at least tolviUnblurredMinimumOpacity unless that is blurred), else opaque.
QColor tolviVibrancyFill(TolviThemeManager &manager, bool isDark, bool canShowThrough,
                         bool blurredBehind = false);
// Whether the window of `widget` lets the desktop show through: a compositor runs and the
// window was made translucent.
bool tolviCanShowThrough(const QWidget *widget, CompositorStatus &compositor);
// Whether the compositor blurs what lies behind the window of `widget`: it offers blur and
// shapeRoundedWindow asked for it.
bool tolviIsBlurredBehind(const QWidget *widget, CompositorStatus &compositor);

// Asks the compositor to blur what lies behind a translucent top-level window, where it
// offers that; the window's vibrancy backgrounds then keep the theme's translucency.
void tolviAskForBlurBehind(QWidget *window, CompositorStatus &compositor);

// Makes a frameless top-level window take a rounded shape. With a compositor the window
// becomes translucent and draws its own rounded corners, and asks for blur behind it where
// the compositor offers that; without one a translucent window
// would show black where it is transparent, so it stays opaque and a window mask cuts the
// corners (aliased, as X11 shapes are). Call before the window is first shown.
void shapeRoundedWindow(QWidget *window, qreal cornerRadius, CompositorStatus &compositor);
void shapeRoundedWindow(QWidget *window, qreal cornerRadius);

// The rounded rectangle as a region, for window masks.
QRegion roundedRegion(const QRect &rect, qreal radius);

} // namespace tolvi
