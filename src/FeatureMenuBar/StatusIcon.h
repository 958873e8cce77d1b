#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <optional>

namespace tolvi::StatusIcon {

// The tray mark in its 16 x 18 design box: a clipboard holding a stack of lines.
QPainterPath markPath();

// How the mark is drawn. The icon follows the panel it sits on, not the program's own
// appearance: a tray that names its foreground colour gets the mark in that colour; where the
// panel's colours are unknown, the mark is light with a solid dark outline, which reads on a
// light panel and on a dark one.
struct Look
{
    QColor mark;
    // Drawn around the mark, under it; none for none.
    std::optional<QColor> outline;

    static Look forUnknownPanel();
    static Look inTrayColor(const QColor &foreground);
    bool operator==(const Look &) const = default;
};

// The dot of the update badge.
QColor badgeColor();

// The themed icon name hosts look up first (a symbolic icon, recoloured by the panel to its
// own text colour), and whether it is installed where the desktop finds icons. A host that
// does not find it shows the drawn pixmap.
inline const QString symbolicIconName = QStringLiteral("tolvi-tray-symbolic");
bool isSymbolicIconInstalled();

// The icon drawn into a square of `edge` logical pixels: the mark, and with `badged` the
// orange dot in its white ring at the top right.
QImage render(int edge, const Look &look, bool badged, qreal devicePixelRatio = 1.0);

// The icon at the sizes trays ask for (16 to 64 pixels). With a `themedName`, the icon names
// it too (a StatusNotifierItem host is sent both the name and the pictures).
QIcon icon(const Look &look, bool badged, const QString &themedName = {});

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);

} // namespace tolvi::StatusIcon
