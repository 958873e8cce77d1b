#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>

namespace tolvi::StatusIcon {

// The tray mark in its 16 x 18 design box: a clipboard holding a stack of lines.
QPainterPath markPath();

// The colour the mark is drawn in: near black for a light appearance, near white for a dark
// one. A thin halo of the other colour keeps it readable on a panel of either shade.
QColor labelColor(bool isDark);
QColor haloColor(bool isDark);
// The dot of the update badge.
QColor badgeColor(bool isDark);

// The icon drawn into a square of `edge` logical pixels: the mark, and with `badged` the
// orange dot in its white ring at the top right.
QImage render(int edge, bool isDark, bool badged, qreal devicePixelRatio = 1.0);

// The icon at the sizes trays ask for (16 to 64 pixels).
QIcon icon(bool isDark, bool badged);

} // namespace tolvi::StatusIcon
