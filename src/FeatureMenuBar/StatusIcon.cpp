/*
 * Draws the tray icon. markPath builds the clipboard mark as one filled shape. render scales it
 * from a 22-unit design square into an image of the asked size, under an optional outline and with
 * the optional badge dot. icon wraps render in an engine that draws each size only when a tray
 * asks for it and keeps the pixmaps. Look chooses the colours, and contrastRatio measures two
 * colours by their relative luminance.
 */
#include "FeatureMenuBar/StatusIcon.h"

#include "DesignSystem/KeptImage.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace tolvi::StatusIcon {

namespace {

// The icon's design square: the 16 x 18 mark sits at (1, 3); with the badge the image grows
// by 5.5 to the right and 2 upwards, as far as this square reaches.
constexpr qreal designEdge = 22;
constexpr QPointF markOrigin(1, 3);
constexpr qreal markWidth = 16;
constexpr qreal dotDiameter = 6;
constexpr qreal ringWidth = 1;
// The outline of the mark on a panel of unknown colour: wide enough to frame the mark's strokes
// on a light panel at 16 pixels.
constexpr qreal outlineWidth = 2.4;

// Turns a path into the filled area its stroke covers, with round caps and joins, so that lines of
// a given width can be united with other shapes and filled in one go.
QPainterPath stroke(const QPainterPath &path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

} // namespace

// The board is only its 1.8-wide stroke, so it is hollow. The clip is a filled tab over the
// board's top edge, and the lines are 1.6-wide strokes. simplified merges the overlapping parts
// into one outline, so a single fill draws everything without seams or doubled alpha.
QPainterPath markPath()
{
    QPainterPath board;
    board.addRoundedRect(QRectF(1.5, 2.5, 13, 15), 2.5, 2.5);
    QPainterPath mark = stroke(board, 1.8);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(4.5, 0.6, 7, 3.6), 1.4, 1.4);
    mark = mark.united(clip);
    QPainterPath lines;
    lines.moveTo(4.8, 8);
    lines.lineTo(11.2, 8);
    lines.moveTo(4.8, 11);
    lines.lineTo(11.2, 11);
    lines.moveTo(4.8, 14);
    lines.lineTo(8.8, 14);
    return mark.united(stroke(lines, 1.6)).simplified();
}

Look Look::forUnknownPanel()
{
    return {QColor(0xF2, 0xF2, 0xF2), QColor(0x1A, 0x1A, 0x1A)};
}

// Alpha is forced to 255, so a translucent foreground still gives a solid mark. No outline is
// drawn, because the colour already matches the panel.
Look Look::inTrayColor(const QColor &foreground)
{
    QColor opaque = foreground;
    opaque.setAlpha(255);
    return {opaque, std::nullopt};
}

QColor badgeColor()
{
    return QColor(0xFF, 0x95, 0x00);
}

bool isSymbolicIconInstalled()
{
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("icons/hicolor/scalable/apps/") +
                                       symbolicIconName + QStringLiteral(".svg"))
                .isEmpty();
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            // The sRGB transfer curve turns each 0–1 channel into linear light before the channels
            // are weighted.
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage render(int edge, const Look &look, bool badged, qreal devicePixelRatio)
{
    // The image holds edge × ratio device pixels, e.g. 32 × 32 for edge 16 at ratio 2. Because the
    // ratio is set on the image, the painter works in logical pixels.
    QImage image(QSize(edge, edge) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 22-unit design square onto `edge`; at 16 pixels one design unit is 16 / 22 ≈ 0.73
    // pixels.
    painter.scale(edge / designEdge, edge / designEdge);

    const QPainterPath mark = markPath().translated(markOrigin);
    // The stroke united with the mark reaches outlineWidth / 2 = 1.2 units beyond every edge of
    // the mark, and the mark is then filled over it, so only that band shows in the outline
    // colour.
    if (look.outline)
        painter.fillPath(stroke(mark, outlineWidth).united(mark), *look.outline);
    painter.fillPath(mark, look.mark);

    if (badged) {
        // The dot spans x 15 to 21 and y 2 to 8 (1 + 16 − 2 and 3 − 2 + 1). Its white ring, 1 unit
        // wider on each side, spans 14 to 22 and 1 to 9, which stays inside the 22 square.
        const QRectF dot(markOrigin.x() + markWidth - 2, markOrigin.y() - 2 + ringWidth,
                         dotDiameter, dotDiameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(dot.adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth));
        painter.setBrush(badgeColor());
        painter.drawEllipse(dot);
    }
    return image;
}

namespace {

// Draws the icon at the size asked for, when it is asked for: a tray wants one or two sizes,
// and start-up need not draw the others.
class StatusIconEngine final : public QIconEngine
{
public:
    StatusIconEngine(Look look, bool badged, QString themedName)
        : m_look(std::move(look)), m_badged(badged), m_themedName(std::move(themedName))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // A rect that is not square gets the icon in a square at its top left, with the shorter
        // side as edge. It is drawn fresh at ratio 1 and is not cached.
        const int edge = std::min(rect.width(), rect.height());
        painter->drawImage(QRect(rect.topLeft(), QSize(edge, edge)),
                           render(edge, m_look, m_badged));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        // Pixmaps are cached by (edge, scale), so a 16 × 24 request reuses the 16 × 16 picture at
        // the same scale. Entries are never removed.
        const int edge = std::min(size.width(), size.height());
        const auto it = m_cache.constFind(qMakePair(edge, scale));
        if (it != m_cache.constEnd())
            return *it;
        const QPixmap pixmap = KeptImage::pixmap(render(edge, m_look, m_badged, scale));
        m_cache.insert(qMakePair(edge, scale), pixmap);
        return pixmap;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Only what the engine reports to callers; scaledPixmap draws any edge it is asked for.
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24),
                QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }
    QIconEngine *clone() const override
    {
        // The copy starts with an empty cache and draws its sizes again.
        return new StatusIconEngine(m_look, m_badged, m_themedName);
    }
    QString key() const override { return QStringLiteral("tolvi-status"); }
    // What QIcon::name() answers: a StatusNotifierItem host is sent it as the icon's name.
    QString iconName() override { return m_themedName; }

private:
    Look m_look;
    bool m_badged;
    QString m_themedName;
    QHash<QPair<int, qreal>, QPixmap> m_cache;
};

} // namespace

QIcon icon(const Look &look, bool badged, const QString &themedName)
{
    // QIcon takes ownership of the engine.
    return QIcon(new StatusIconEngine(look, badged, themedName));
}

} // namespace tolvi::StatusIcon
