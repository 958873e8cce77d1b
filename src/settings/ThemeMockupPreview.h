#pragma once

#include "settings/ThemePreviewPalette.h"

#include <QWidget>

class QPainter;

namespace tolvi {

// A miniature history panel in a theme's colours, made only of simple shapes: three colour
// dots, a card with two text lines, and a button row. 90 px tall; the width follows the
// space given.
class ThemeMockupPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int drawingHeight = 90;

    explicit ThemeMockupPreview(ThemePreviewPalette palette, QWidget *parent = nullptr);

    const ThemePreviewPalette &previewPalette() const { return m_palette; }
    void setPreviewPalette(const ThemePreviewPalette &palette);

    QSize sizeHint() const override { return {170, drawingHeight}; }

    // Draws the miniature filling `area` (its top 90 px; the rest shows the window colour).
    static void paint(QPainter &painter, const QRectF &area, const ThemePreviewPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemePreviewPalette m_palette;
};

} // namespace tolvi
