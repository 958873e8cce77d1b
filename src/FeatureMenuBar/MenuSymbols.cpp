/*
 * Turns a symbol name into a tinted pixmap or a three-mode menu icon. A name the design system's
 * SymbolGlyphs knows is always drawn by it; only other names fall through to the outlines built
 * here, so an own glyph sharing a design-system name is never used. Each own outline is a
 * QPainterPath made by uniting and subtracting strokes, discs and rounded rectangles, built on
 * first request and cached for the life of the process. Drawing scales that outline from the unit
 * box to the requested edge and fills it in one colour.
 */
#include "FeatureMenuBar/MenuSymbols.h"

#include "DesignSystem/KeptImage.h"
#include "DesignSystem/SymbolGlyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>

#include <array>
#include <string_view>

namespace tolvi::MenuSymbols {

namespace {

constexpr qreal line = 8; // the stroke of outlined symbols, in the 100-unit box

// Turns a centre line into a fillable outline with round caps and joins; simplified() merges
// overlapping pieces so later unions fill as one shape without winding holes.
QPainterPath stroked(const QPainterPath &path, qreal width = line)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

QPainterPath disc(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Radius 42 plus half the stroke leaves a 4-unit margin inside the box.
QPainterPath ring() { return stroked(disc(QPointF(50, 50), 42)); }


QPainterPath infoCircle()
{
    return ring().united(disc(QPointF(50, 30), 6)).united(roundedRect(QRectF(44.5, 42, 11, 32), 5.5));
}

QPainterPath questionmarkCircle()
{
    QPainterPath hook;
    hook.moveTo(37, 39);
    hook.cubicTo(37, 24, 63, 22, 63, 38);
    hook.cubicTo(63, 49, 50, 49, 50, 60);
    return ring().united(stroked(hook, 9)).united(disc(QPointF(50, 73), 6));
}

QPainterPath gearshape()
{
    QPainterPath gear;
    constexpr int teeth = 8;
    // Each tooth is one upright rectangle at the top, rotated about the centre (translate, rotate,
    // translate back) by 45 degrees times its index.
    for (int i = 0; i < teeth; ++i) {
        QPainterPath tooth = roundedRect(QRectF(42, 6, 16, 22), 4);
        QTransform turn;
        turn.translate(50, 50);
        turn.rotate(360.0 / teeth * i);
        turn.translate(-50, -50);
        gear = gear.united(turn.map(tooth));
    }
    gear = gear.united(disc(QPointF(50, 50), 34));
    // The central hole is cut after the body is united, so it goes through teeth and disc alike.
    return gear.subtracted(disc(QPointF(50, 50), 14));
}

QPainterPath arrowsCircle()
{
    QPainterPath arcs;
    // Negative spans sweep clockwise: 160 to 30 degrees and 340 to 210 degrees, so the heads at 30
    // and 210 sit on the arcs' ends.
    arcs.arcMoveTo(QRectF(14, 14, 72, 72), 160);
    arcs.arcTo(QRectF(14, 14, 72, 72), 160, -130);
    arcs.arcMoveTo(QRectF(14, 14, 72, 72), 340);
    arcs.arcTo(QRectF(14, 14, 72, 72), 340, -130);
    QPainterPath heads;
    auto head = [&heads](qreal angle) {
        // Radius 36 is half the 72-unit arc rectangle; y is negated because screen y grows
        // downward.
        const QPointF tip(50 + 36 * qCos(qDegreesToRadians(angle)),
                          50 - 36 * qSin(qDegreesToRadians(angle)));
        // Pointing along the clockwise direction of travel at that angle.
        const qreal dir = qDegreesToRadians(angle - 90);
        const QPointF forward(qCos(dir), -qSin(dir));
        const QPointF side(-forward.y(), forward.x());
        QPainterPath triangle;
        triangle.moveTo(tip + forward * 14);
        triangle.lineTo(tip + side * 13);
        triangle.lineTo(tip - side * 13);
        triangle.closeSubpath();
        heads = heads.united(triangle);
    };
    head(30);
    head(210);
    return stroked(arcs).united(heads);
}

QPainterPath arrowDownCircleFill()
{
    QPainterPath arrow;
    arrow.moveTo(50, 26);
    arrow.lineTo(50, 70);
    arrow.moveTo(32, 53);
    arrow.lineTo(50, 71);
    arrow.lineTo(68, 53);
    // The arrow is cut out of the disc, so it shows as the background through the filled circle.
    return disc(QPointF(50, 50), 46).subtracted(stroked(arrow, 10));
}

QPainterPath power()
{
    QPainterPath arc;
    // Open at the top, where the stem stands.
    arc.arcMoveTo(QRectF(16, 18, 68, 68), 122);
    // Starting at 122 and sweeping 296 degrees ends at 58, leaving a 64-degree gap centred on the
    // top.
    arc.arcTo(QRectF(16, 18, 68, 68), 122, 296);
    QPainterPath stem;
    stem.moveTo(50, 8);
    stem.lineTo(50, 46);
    return stroked(arc, 9).united(stroked(stem, 9));
}

QPainterPath lockFill()
{
    QPainterPath shackle;
    shackle.moveTo(32, 46);
    shackle.lineTo(32, 32);
    shackle.arcTo(QRectF(32, 12, 36, 40), 180, -180);
    shackle.lineTo(68, 46);
    // The shackle's legs end at 46, below the body's top edge at 44, so the two overlap and unite
    // without a seam.
    return roundedRect(QRectF(20, 44, 60, 46), 9).united(stroked(shackle, 9));
}










// The name is a UTF-16 view so it can be compared with a QString without building one.
struct Glyph
{
    std::u16string_view name;
    QPainterPath (*build)();
};

constexpr std::array glyphs{
    Glyph{u"info.circle", &infoCircle},
    Glyph{u"gearshape", &gearshape},
    Glyph{u"questionmark.circle", &questionmarkCircle},
    Glyph{u"arrow.triangle.2.circlepath", &arrowsCircle},
    Glyph{u"arrow.down.circle.fill", &arrowDownCircleFill},
    Glyph{u"power", &power},
    Glyph{u"lock.fill", &lockFill},
};

// Only found names enter the cache; an unknown name is searched again on every call and yields an
// empty path.
QPainterPath ownPath(const QString &name)
{
    static QHash<QString, QPainterPath> built;
    if (const auto it = built.constFind(name); it != built.constEnd())
        return it.value();
    for (const Glyph &glyph : glyphs) {
        if (QStringView(name) == QStringView(glyph.name.data(), qsizetype(glyph.name.size()))) {
            QPainterPath path = glyph.build();
            built.insert(name, path);
            return path;
        }
    }
    return {};
}

} // namespace

bool contains(const QString &name)
{
    // Asking builds and caches an own outline as a side effect.
    return SymbolGlyphs::contains(name) || !ownPath(name).isEmpty();
}

std::optional<QPixmap> pixmap(const QString &name, int edge, const QColor &tint,
                              qreal devicePixelRatio)
{
    if (SymbolGlyphs::contains(name))
        return SymbolGlyphs::pixmap(name, edge, tint, devicePixelRatio);
    const QPainterPath outline = ownPath(name);
    if (outline.isEmpty())
        return std::nullopt;
    // The image has device pixels while painting uses logical ones, so the scale below maps the
    // unit box onto exactly `edge` logical pixels at any ratio.
    QImage canvas(QSize(edge, edge) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(devicePixelRatio);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(edge / SymbolGlyphs::unitBox, edge / SymbolGlyphs::unitBox);
        painter.fillPath(outline, tint);
    }
    return KeptImage::pixmap(canvas);
}

QIcon menuIcon(const QString &name, int edge, const QPalette &palette, qreal devicePixelRatio)
{
    const auto normal =
        pixmap(name, edge, palette.color(QPalette::Active, QPalette::Text), devicePixelRatio);
    if (!normal)
        return {};
    // The other two modes are added only when their pixmaps are made, which follows from the
    // normal one having been made for the same name.
    QIcon icon;
    icon.addPixmap(*normal, QIcon::Normal);
    // A menu draws its highlighted entry's icon in the active mode.
    if (const auto highlighted = pixmap(name, edge, palette.color(QPalette::Active, QPalette::HighlightedText),
                                        devicePixelRatio))
        icon.addPixmap(*highlighted, QIcon::Active);
    if (const auto disabled = pixmap(name, edge, palette.color(QPalette::Disabled, QPalette::Text),
                                     devicePixelRatio))
        icon.addPixmap(*disabled, QIcon::Disabled);
    return icon;
}

} // namespace tolvi::MenuSymbols
