#include "DesignSystem/SymbolGlyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>

#include <array>
#include <string_view>

namespace tolvi::SymbolGlyphs {

namespace {

QPainterPath stroked(const QPainterPath &line, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line).simplified();
}

QPainterPath disc(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath pill(QRectF rect)
{
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath fullCircle() { return disc(QPointF(50, 50), 46); }

QPainterPath ring() { return fullCircle().subtracted(disc(QPointF(50, 50), 38)); }

// The "i": a dot over a stem.
QPainterPath infoMark()
{
    return disc(QPointF(50, 29), 7.5).united(pill(QRectF(43, 42, 14, 34)));
}

// The "!": a stem over a dot, sized for a circle of radius 46 around (50, 50).
QPainterPath exclamationMark(qreal top = 23, qreal stemLength = 36, qreal dotY = 72, qreal width = 13)
{
    QPainterPath stem;
    // Slightly narrower at the bottom, like a written exclamation mark.
    stem.moveTo(50 - width / 2, top + width / 2);
    stem.arcTo(QRectF(50 - width / 2, top, width, width), 180, -180);
    stem.lineTo(50 + width * 0.32, top + stemLength);
    stem.arcTo(QRectF(50 - width * 0.32, top + stemLength - width * 0.32, width * 0.64, width * 0.64), 0, -180);
    stem.closeSubpath();
    return stem.united(disc(QPointF(50, dotY), width * 0.55));
}

QPainterPath checkMark(qreal width)
{
    QPainterPath line;
    line.moveTo(29, 51);
    line.lineTo(44, 66);
    line.lineTo(71, 35);
    return stroked(line, width);
}

QPainterPath infoCircleFill() { return fullCircle().subtracted(infoMark()); }

QPainterPath checkmarkCircleFill() { return fullCircle().subtracted(checkMark(11)); }

QPainterPath checkmarkCircle() { return ring().united(checkMark(8)); }

QPainterPath exclamationmarkCircle() { return ring().united(exclamationMark(25, 32, 70, 11)); }

QPainterPath exclamationmarkTriangleFill()
{
    QPainterPath outline;
    outline.moveTo(50, 12);
    outline.lineTo(90, 84);
    outline.lineTo(10, 84);
    outline.closeSubpath();
    // Rounded corners: the triangle grown by a round-joined stroke.
    const QPainterPath triangle = outline.united(stroked(outline, 12));
    return triangle.subtracted(exclamationMark(36, 26, 75, 11));
}

QPainterPath lightbulbFill()
{
    QPainterPath bulb = disc(QPointF(50, 38), 30);
    QPainterPath neck;
    neck.moveTo(30, 56);
    neck.cubicTo(36, 62, 36, 66, 36, 72);
    neck.lineTo(64, 72);
    neck.cubicTo(64, 66, 64, 62, 70, 56);
    neck.closeSubpath();
    bulb = bulb.united(neck);
    bulb = bulb.united(pill(QRectF(37, 76, 26, 8)));
    return bulb.united(pill(QRectF(41, 87, 18, 8)));
}

QPainterPath xmark()
{
    QPainterPath cross;
    cross.moveTo(24, 24);
    cross.lineTo(76, 76);
    cross.moveTo(76, 24);
    cross.lineTo(24, 76);
    return stroked(cross, 14);
}

struct Glyph
{
    std::u16string_view name;
    QPainterPath (*build)();
};

// The symbols the shared views use. Names are data; each shape is drawn here.
constexpr std::array glyphs{
    Glyph{u"checkmark.circle", &checkmarkCircle},
    Glyph{u"checkmark.circle.fill", &checkmarkCircleFill},
    Glyph{u"exclamationmark.circle", &exclamationmarkCircle},
    Glyph{u"exclamationmark.triangle.fill", &exclamationmarkTriangleFill},
    Glyph{u"info.circle.fill", &infoCircleFill},
    Glyph{u"lightbulb.fill", &lightbulbFill},
    Glyph{u"xmark", &xmark},
};

const Glyph *find(const QString &name)
{
    for (const Glyph &glyph : glyphs) {
        if (QStringView(name) == QStringView(glyph.name.data(), qsizetype(glyph.name.size())))
            return &glyph;
    }
    return nullptr;
}

} // namespace

bool contains(const QString &name) { return find(name) != nullptr; }

QPainterPath path(const QString &name)
{
    // Built once per name; views ask on every paint.
    static QHash<QString, QPainterPath> built;
    const auto it = built.constFind(name);
    if (it != built.constEnd())
        return it.value();
    const Glyph *glyph = find(name);
    if (!glyph)
        return {};
    QPainterPath result = glyph->build();
    built.insert(name, result);
    return result;
}

void paint(QPainter &painter, const QString &name, const QRectF &box, const QColor &tint)
{
    const QPainterPath outline = path(name);
    if (outline.isEmpty() || box.isEmpty())
        return;
    const qreal edge = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - edge / 2, box.center().y() - edge / 2);
    painter.scale(edge / unitBox, edge / unitBox);
    painter.fillPath(outline, tint);
    painter.restore();
}

QPixmap pixmap(const QString &name, int edge, const QColor &tint, qreal devicePixelRatio)
{
    QPixmap result(QSize(edge, edge) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(painter, name, QRectF(0, 0, edge, edge), tint);
    return result;
}

} // namespace tolvi::SymbolGlyphs
