#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QLabel;
class QPainter;

namespace tolvi {

class CompositorStatus;
class TolviThemeManager;
class TolviVibrancyView;

// The look of a floating window's content: the themed vibrancy background in a rounded
// rectangle of radius 16, outlined inside its edge with the theme's 1-px panel border. The
// outline is drawn over the content. Child widgets are not clipped to the rounded corners
// (Qt clips children only to rectangles, or to aliased masks); content keeps clear of them.
// As the window's top-level content, pair it with shapeRoundedWindow().
class TolviPanelFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 16;

    explicit TolviPanelFrame(QWidget *content = nullptr, QWidget *parent = nullptr);
    TolviPanelFrame(QWidget *content, TolviThemeManager &manager, CompositorStatus &compositor,
                    QWidget *parent = nullptr);

    // Takes the content into the frame, filling it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    TolviVibrancyView *background() const { return m_background; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    TolviVibrancyView *m_background = nullptr;
    QWidget *m_outline = nullptr;
    QWidget *m_content = nullptr;
};

// A settings section heading: 15 px medium in the themed primary text colour, 8 px above
// and nothing below. The colour follows the theme and the appearance.
void tolviSectionTitleStyle(QLabel *title);
void tolviSectionTitleStyle(QLabel *title, TolviThemeManager &manager);

// A settings row's insets: 8 px above and below, 12 px on each side.
void tolviRowStyle(QWidget *row);

// The highlight behind a row of the history list: the themed accent at 0.85 when selected
// (whether hovered or not), else the label colour at 0.06 when hovered, else none
// (transparent).
QColor tolviPaletteRowFill(bool isSelected, bool isHovering, TolviThemeManager &manager,
                           bool isDark);
// Paints that highlight behind a row occupying `row`: a rounded rectangle of radius 7, 6 px
// inside the row on the left and right. Paint it before the row's content.
void paintTolviPaletteRow(QPainter &painter, const QRectF &row, bool isSelected, bool isHovering,
                          TolviThemeManager &manager, bool isDark);
void paintTolviPaletteRow(QPainter &painter, const QRectF &row, bool isSelected, bool isHovering);

} // namespace tolvi
