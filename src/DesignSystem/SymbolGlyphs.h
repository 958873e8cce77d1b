#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPalette>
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
// Draws the glyph `edge` pixels square, centred in `area` whatever room that gives it.
void paintCentred(QPainter &painter, const QString &name, const QRectF &area, qreal edge,
                  const QColor &tint);
QPixmap pixmap(const QString &name, int edge, const QColor &tint, qreal devicePixelRatio = 1.0);
// The glyph as a menu entry's icon in the palette's text colour, in its highlighted text
// colour while the entry is highlighted, and in its disabled text colour; a null icon for an
// unknown name, so the entry keeps no empty room for one.
QIcon menuEntryIcon(const QString &name, int edge, const QPalette &palette,
                    qreal devicePixelRatio = 1.0);

// The glyph as a symbolic icon for an icon theme: an SVG document of the one filled path, in a
// neutral grey that desktops replace by the text colour of wherever they draw it (the icon's
// name ends in "-symbolic"). Empty for an unknown name.
QByteArray symbolicSvg(const QString &name);
// The name such an icon is installed under: "tolvi-" and the symbol's name with its dots as
// dashes, then "-symbolic" ("tolvi-doc-text-symbolic").
QString symbolicIconName(const QString &name);

} // namespace SymbolGlyphs

} // namespace tolvi
