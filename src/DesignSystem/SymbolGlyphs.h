#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace tolvi {

// The program's own symbol artwork, looked up by the symbol names the views use
// ("info.circle.fill", "xmark", ...). Every glyph is one filled path drawn in a square
// 100 units wide, so it scales to any size and takes a single tint.
namespace SymbolGlyphs {

inline constexpr qreal unitBox = 100;

bool contains(const QString &name);
// Every name that has a glyph.
QStringList names();
// The glyph's outline in the 100-unit box; empty for an unknown name.
QPainterPath path(const QString &name);
// Draws the glyph centred in the largest square that fits `box`. An unknown name draws
// nothing.
void paint(QPainter &painter, const QString &name, const QRectF &box, const QColor &tint);
QPixmap pixmap(const QString &name, int edge, const QColor &tint, qreal devicePixelRatio = 1.0);

} // namespace SymbolGlyphs

} // namespace tolvi
