#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

#include <optional>

namespace tolvi::MenuSymbols {

// The symbols of the status menu and the shell's windows ("gearshape", "power", the kind
// symbols, ...): the design system's glyph when it has one, else the shell's own artwork.
// Like the design system's glyphs, each is one filled shape in a 100-unit square.
bool contains(const QString &name);
// The symbol drawn in `tint`, `edge` pixels square; none for an unknown name.
std::optional<QPixmap> pixmap(const QString &name, int edge, const QColor &tint,
                              qreal devicePixelRatio = 1.0);
// The symbol as a menu entry's icon in the palette's text colour, and in its highlighted
// text colour while the entry is highlighted; none for an unknown name.
QIcon menuIcon(const QString &name, int edge, const QPalette &palette,
               qreal devicePixelRatio = 1.0);

} // namespace tolvi::MenuSymbols
