/*
 * Turns a symbol name into a filled vector shape and draws it. Each shape is built in a 0 to 100
 * square from discs, pills, rounded rectangles and lines. Lines become filled bands through a
 * round stroke, so every glyph ends as one area painted with a single fill, and shapes combine by
 * union and subtraction. A name goes through find() to its build function in the `glyphs` table,
 * and path() keeps the result for later calls. paint() scales that path into a square; pixmap(),
 * menuEntryIcon() and symbolicSvg() all work from paint() or path().
 */
#include "DesignSystem/SymbolGlyphs.h"

#include "DesignSystem/KeptImage.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <QtMath>

#include <array>
#include <string_view>
#include <utility>

namespace tolvi::SymbolGlyphs {

namespace {

// Gives a line a filled width, with round caps and joins. A 52-unit line at width 14 becomes a
// band 14 wide with half-discs of radius 7 at its ends. simplified() merges overlapping pieces
// into one outline before later unions and subtractions use it.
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

// The corner radius is half the shorter side, so both ends are fully round: a 14 by 34 rectangle
// gets radius 7.
QPainterPath pill(QRectF rect)
{
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

// A radius of 46 about the centre leaves 4 units free on each side of the 100 box.
QPainterPath fullCircle()
{
    return disc(QPointF(50, 50), 46);
}

// The ring is 8 units wide: the outer radius 46 less the inner 38.
QPainterPath ring()
{
    return fullCircle().subtracted(disc(QPointF(50, 50), 38));
}

// The "i": a dot over a stem.
QPainterPath infoMark()
{
    // infoCircleFill subtracts this mark from a full disc, so the dot and stem show as holes.
    return disc(QPointF(50, 29), 7.5).united(pill(QRectF(43, 42, 14, 34)));
}

// The "!": a stem over a dot, sized for a circle of radius 46 around (50, 50).
QPainterPath exclamationMark(qreal top = 23, qreal stemLength = 36, qreal dotY = 72,
                             qreal width = 13)
{
    // With the defaults (top 23, width 13) the stem starts at (43.5, 29.5) and rounds over the top
    // to (56.5, 29.5). It then runs down to (54.16, 59) and closes with a half circle 8.32 across,
    // so its foot is 0.64 of its head's width. The dot has radius 7.15 and sits at y 72.
    QPainterPath stem;
    // Slightly narrower at the bottom, like a written exclamation mark.
    stem.moveTo(50 - width / 2, top + width / 2);
    stem.arcTo(QRectF(50 - width / 2, top, width, width), 180, -180);
    stem.lineTo(50 + width * 0.32, top + stemLength);
    stem.arcTo(
        QRectF(50 - width * 0.32, top + stemLength - width * 0.32, width * 0.64, width * 0.64), 0,
        -180);
    stem.closeSubpath();
    return stem.united(disc(QPointF(50, dotY), width * 0.55));
}

// Callers choose the width: 11 where the mark is cut out of a disc, 8 where it is added to a thin
// ring.
QPainterPath checkMark(qreal width)
{
    QPainterPath line;
    line.moveTo(29, 51);
    line.lineTo(44, 66);
    line.lineTo(71, 35);
    return stroked(line, width);
}

QPainterPath infoCircleFill()
{
    return fullCircle().subtracted(infoMark());
}

QPainterPath checkmarkCircleFill()
{
    return fullCircle().subtracted(checkMark(11));
}

QPainterPath checkmarkCircle()
{
    return ring().united(checkMark(8));
}

QPainterPath exclamationmarkCircle()
{
    return ring().united(exclamationMark(25, 32, 70, 11));
}

// Uniting the triangle with its own 12-wide stroke pushes each edge 6 units out and rounds the
// corners. The apex moves from y 12 to 6 and the base from 84 to 90, and the exclamation mark is
// then cut out as a hole.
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

// The neck ends at 72 and the first base pill starts at 76, leaving a 4-unit gap. The second pill
// starts at 87, 3 units below the first, so the base reads as two separate bands.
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

// Works like stroked(), but callers pass closed shapes. The band lies half inside and half outside
// the shape's edge, so the result draws the shape as an outline.
QPainterPath outlined(const QPainterPath &shape, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(shape).simplified();
}

// A sheet of paper with its top-right corner folded, as an outline path (not stroked).
QPainterPath paperOutline(QRectF sheet, qreal fold)
{
    QPainterPath outline;
    outline.moveTo(sheet.left() + 6, sheet.top());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.right(), sheet.bottom() - 6);
    outline.quadTo(sheet.bottomRight(), QPointF(sheet.right() - 6, sheet.bottom()));
    outline.lineTo(sheet.left() + 6, sheet.bottom());
    outline.quadTo(sheet.bottomLeft(), QPointF(sheet.left(), sheet.bottom() - 6));
    outline.lineTo(sheet.left(), sheet.top() + 6);
    outline.quadTo(sheet.topLeft(), QPointF(sheet.left() + 6, sheet.top()));
    outline.closeSubpath();
    return outline;
}

// Adds the fold's two inner edges to the outlined sheet, drawn at the same width.
QPainterPath paper(QRectF sheet, qreal fold, qreal width)
{
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    return outlined(paperOutline(sheet, fold), width).united(stroked(corner, width));
}

QPainterPath doc()
{
    return paper(QRectF(22, 8, 56, 84), 18, 8);
}

QPainterPath docText()
{
    QPainterPath lines;
    // The third line stops at x 54 instead of 65, as the last line of a paragraph would.
    for (const qreal y : {46.0, 60.0, 74.0}) {
        lines.moveTo(35, y);
        lines.lineTo(y == 74.0 ? 54 : 65, y);
    }
    return doc().united(stroked(lines, 7));
}

// The back sheet is trimmed by the front sheet grown 6 units on each side. The front's 7-wide
// outline reaches 3.5 units past its edge, so 2.5 units stay clear between the two sheets.
QPainterPath docOnDoc()
{
    const QRectF front(34, 22, 50, 72);
    QPainterPath back = paper(QRectF(16, 6, 50, 72), 14, 7);
    // The sheet behind shows only where the front one does not cover it.
    back = back.subtracted(paperOutline(front.adjusted(-6, -6, 6, 6), 14));
    return back.united(paper(front, 14, 7));
}

// The clip is a filled pill. It overlaps the board's top edge, which sits 8 units below the clip's
// top.
QPainterPath docOnClipboard()
{
    QPainterPath board;
    board.addRoundedRect(QRectF(20, 14, 60, 80), 9, 9);
    const QPainterPath clip = pill(QRectF(36, 6, 28, 16));
    QPainterPath lines;
    lines.moveTo(34, 48);
    lines.lineTo(66, 48);
    lines.moveTo(34, 64);
    lines.lineTo(58, 64);
    return outlined(board, 8).united(clip).united(stroked(lines, 7));
}

// Two chain links at 45 degrees.
QPainterPath link()
{
    // Both links are built around the origin, and the shared transform moves them to the centre,
    // tilted 45 degrees. Each copy's extra 8-unit translate comes after the rotation, so the links
    // part along the tilted axis.
    QPainterPath links;
    QPainterPath one;
    one.addRoundedRect(QRectF(-30, -13, 44, 26), 13, 13);
    QPainterPath two;
    two.addRoundedRect(QRectF(-14, -13, 44, 26), 13, 13);
    QTransform place;
    place.translate(50, 50);
    place.rotate(-45);
    QTransform left = place;
    left.translate(-8, 0);
    QTransform right = place;
    right.translate(8, 0);
    return outlined(left.map(one), 9).united(outlined(right.map(two), 9));
}

// The hills are a filled polygon inside the frame's 8-wide outline, and the sun is a disc in the
// upper right.
QPainterPath photo()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(8, 18, 84, 64), 10, 10);
    QPainterPath hills;
    hills.moveTo(14, 76);
    hills.lineTo(40, 46);
    hills.lineTo(58, 64);
    hills.lineTo(68, 54);
    hills.lineTo(86, 76);
    hills.closeSubpath();
    return outlined(frame, 8).united(hills).united(disc(QPointF(67, 36), 7));
}

// Uniting the filled lens with its own 6-wide outline grows it by 3 units and rounds its corners.
QPainterPath video()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(6, 26, 60, 48), 10, 10);
    QPainterPath lens;
    lens.moveTo(70, 44);
    lens.lineTo(92, 30);
    lens.lineTo(92, 70);
    lens.lineTo(70, 56);
    lens.closeSubpath();
    return outlined(body, 8).united(lens.united(outlined(lens, 6)));
}

// Bar i starts at x = 10 + 11 i and is 8 wide, leaving 3 units between bars. Each bar is centred
// on y 50: the fourth, 84 high, spans 8 to 92.
QPainterPath waveform()
{
    QPainterPath bars;
    const qreal heights[] = {18, 40, 64, 84, 52, 70, 34, 20};
    for (int i = 0; i < 8; ++i) {
        const qreal x = 10 + i * 11;
        bars = bars.united(pill(QRectF(x, 50 - heights[i] / 2, 8, heights[i])));
    }
    return bars;
}

// The dropper is built pointing straight down around the origin, then turned 45 degrees and moved
// to the centre. Its tip at (0, 42) ends near (20.3, 79.7), in the lower left.
QPainterPath eyedropper()
{
    QTransform tilt;
    tilt.translate(50, 50);
    tilt.rotate(45);
    QPainterPath bulb;
    bulb.addRoundedRect(QRectF(-11, -46, 22, 26), 11, 11);
    QPainterPath collar;
    collar.addRoundedRect(QRectF(-17, -22, 34, 9), 4.5, 4.5);
    QPainterPath tube;
    tube.moveTo(-8, -14);
    tube.lineTo(8, -14);
    tube.lineTo(8, 26);
    tube.lineTo(0, 42);
    tube.lineTo(-8, 26);
    tube.closeSubpath();
    const QPainterPath shape = bulb.united(collar).united(outlined(tube, 6));
    return tilt.map(shape);
}

// The bowl is a stroked ellipse. The tail rises from the bowl's right side, curves under, and then
// follows a large arc round most of the circle.
QPainterPath at()
{
    QPainterPath mark;
    mark.addEllipse(QPointF(48, 50), 14, 16);
    // The outer stroke starts where the inner bowl's stem ends and sweeps round to the
    // lower right.
    QPainterPath tail;
    tail.moveTo(62, 36);
    tail.lineTo(62, 58);
    tail.cubicTo(62, 70, 84, 70, 86, 52);
    tail.arcTo(QRectF(12, 12, 76, 76), 5, 265);
    return stroked(mark, 8).united(stroked(tail, 8));
}

// Two angle brackets and a slanted stroke between them, all 8 wide.
QPainterPath codeBrackets()
{
    QPainterPath marks;
    marks.moveTo(30, 28);
    marks.lineTo(8, 50);
    marks.lineTo(30, 72);
    marks.moveTo(70, 28);
    marks.lineTo(92, 50);
    marks.lineTo(70, 72);
    marks.moveTo(58, 20);
    marks.lineTo(42, 80);
    return stroked(marks, 8);
}

// A push pin leaning right: its head and body, and its needle.
QTransform pinTilt()
{
    // Shared by the head-and-body and the needle so that both pieces lean the same 30 degrees
    // about (52, 51).
    QTransform tilt;
    tilt.translate(52, 51);
    tilt.rotate(30);
    return tilt;
}

QPainterPath pinBody()
{
    QPainterPath head;
    head.addRoundedRect(QRectF(-18, -44, 36, 12), 6, 6);
    QPainterPath body;
    body.moveTo(-12, -34);
    body.lineTo(12, -34);
    body.lineTo(14, -6);
    body.lineTo(24, 4);
    body.lineTo(-24, 4);
    body.lineTo(-14, -6);
    body.closeSubpath();
    return pinTilt().map(head.united(body));
}

// The needle line is stroked after it is moved, so its 6-unit width is measured in the glyph's own
// square.
QPainterPath pinNeedle()
{
    QPainterPath needle;
    needle.moveTo(0, 4);
    needle.lineTo(0, 40);
    return stroked(pinTilt().map(needle), 6);
}

QPainterPath pinFill()
{
    return pinBody().united(pinNeedle());
}

QPainterPath pinOutline()
{
    return outlined(pinBody(), 7).united(pinNeedle());
}

// The glyph loses a 20-wide band along the slash and gets back an 8-wide one. This leaves 6 units
// of clear space on each side of the slash.
QPainterPath slashed(const QPainterPath &glyph)
{
    QPainterPath slash;
    slash.moveTo(14, 12);
    slash.lineTo(86, 88);
    // Clear a gap on each side of the slash so it reads over the glyph.
    return glyph.subtracted(stroked(slash, 20)).united(stroked(slash, 8));
}

QPainterPath pinSlash()
{
    return slashed(pinOutline());
}

QPainterPath trash()
{
    QPainterPath lid;
    lid.moveTo(12, 24);
    lid.lineTo(88, 24);
    QPainterPath handle;
    handle.moveTo(38, 24);
    handle.lineTo(38, 12);
    handle.lineTo(62, 12);
    handle.lineTo(62, 24);
    QPainterPath can;
    can.moveTo(22, 34);
    can.lineTo(28, 88);
    can.lineTo(72, 88);
    can.lineTo(78, 34);
    QPainterPath ribs;
    for (const qreal x : {40.0, 60.0}) {
        ribs.moveTo(x, 42);
        ribs.lineTo(x, 78);
    }
    return stroked(lid, 8)
        .united(stroked(handle, 7))
        .united(stroked(can, 8))
        .united(stroked(ribs, 6));
}

// Two mirrored cubic curves meet at x 6 and x 94 to make an almond. It is drawn as an 8-wide
// outline around a pupil of radius 14.
QPainterPath eye()
{
    QPainterPath lens;
    lens.moveTo(6, 50);
    lens.cubicTo(28, 16, 72, 16, 94, 50);
    lens.cubicTo(72, 84, 28, 84, 6, 50);
    lens.closeSubpath();
    return outlined(lens, 8).united(disc(QPointF(50, 50), 14));
}

QPainterPath eyeSlash()
{
    return slashed(eye());
}

// The triangle united with its 10-wide outline grows by 5 units and loses its sharp corners.
QPainterPath playFill()
{
    QPainterPath triangle;
    triangle.moveTo(30, 18);
    triangle.lineTo(82, 50);
    triangle.lineTo(30, 82);
    triangle.closeSubpath();
    return triangle.united(outlined(triangle, 10));
}

QPainterPath pauseFill()
{
    QPainterPath bars;
    bars.addRoundedRect(QRectF(24, 16, 18, 68), 5, 5);
    bars.addRoundedRect(QRectF(58, 16, 18, 68), 5, 5);
    return bars;
}

// A 10-wide cross, spanning 35 to 65, is cut out of the full disc.
QPainterPath xmarkCircleFill()
{
    QPainterPath cross;
    cross.moveTo(35, 35);
    cross.lineTo(65, 65);
    cross.moveTo(65, 35);
    cross.lineTo(35, 65);
    return fullCircle().subtracted(stroked(cross, 10));
}

// A lens with a handle towards the bottom right.
QPainterPath magnifyingglass()
{
    // The lens is a band 9 wide, from radius 21 to 30. It meets the diagonal near (63.2, 63.2),
    // and the handle's round cap (radius 6) from (64, 64) overlaps it, so the two join.
    QPainterPath lens = disc(QPointF(42, 42), 30).subtracted(disc(QPointF(42, 42), 21));
    QPainterPath handle;
    handle.moveTo(64, 64);
    handle.lineTo(86, 86);
    return lens.united(stroked(handle, 12));
}

// Three rows of a dot and a line.
QPainterPath listBullet()
{
    // Uniting each piece, instead of adding subpaths, gives one outline for the whole list.
    QPainterPath result;
    for (const qreal y : {24.0, 50.0, 76.0}) {
        result = result.united(disc(QPointF(16, y), 7));
        result = result.united(pill(QRectF(32, y - 5, 60, 10)));
    }
    return result;
}

// Four rounded squares in two rows.
QPainterPath squareGrid2x2()
{
    // Each square is 35 across with a 19-wide hole, which leaves an 8-unit frame. The squares are
    // 10 units apart.
    QPainterPath result;
    for (const qreal x : {10.0, 55.0}) {
        for (const qreal y : {10.0, 55.0}) {
            QPainterPath square;
            square.addRoundedRect(QRectF(x, y, 35, 35), 8, 8);
            result = result.united(square.subtracted([&] {
                QPainterPath inner;
                inner.addRoundedRect(QRectF(x + 8, y + 8, 19, 19), 3, 3);
                return inner;
            }()));
        }
    }
    return result;
}

// A pencil lying from the bottom left to the top right.
QPainterPath pencil()
{
    // The body and the cap are separate pieces with a small gap between them along the pencil.
    QPainterPath body;
    body.moveTo(14, 86);
    body.lineTo(20, 64);
    body.lineTo(66, 18);
    body.lineTo(82, 34);
    body.lineTo(36, 80);
    body.closeSubpath();
    QPainterPath cap;
    cap.moveTo(71, 13);
    cap.lineTo(78, 6);
    cap.quadTo(80, 4, 82, 6);
    cap.lineTo(94, 18);
    cap.quadTo(96, 20, 94, 22);
    cap.lineTo(87, 29);
    cap.closeSubpath();
    return body.united(cap);
}

// A filled bin with a lid and a handle.
QPainterPath trashFill()
{
    // Three 6-wide grooves are cut from the can. The lid pill sits above the can, and the handle
    // has its opening cut out before it is added.
    QPainterPath can;
    can.moveTo(20, 30);
    can.lineTo(80, 30);
    can.lineTo(74, 92);
    can.quadTo(73, 96, 69, 96);
    can.lineTo(31, 96);
    can.quadTo(27, 96, 26, 92);
    can.closeSubpath();
    QPainterPath grooves;
    for (const qreal x : {38.0, 50.0, 62.0})
        grooves = grooves.united(pill(QRectF(x - 3, 42, 6, 42)));
    QPainterPath result = can.subtracted(grooves);
    result = result.united(pill(QRectF(12, 17, 76, 9)));
    QPainterPath handle;
    handle.addRoundedRect(QRectF(37, 6, 26, 14), 5, 5);
    handle = handle.subtracted(pill(QRectF(43, 11, 14, 9)));
    return result.united(handle);
}

// A tray holding two sheets.
QPainterPath trayFull()
{
    QPainterPath tray;
    tray.moveTo(10, 58);
    tray.lineTo(34, 58);
    tray.lineTo(38, 68);
    tray.lineTo(62, 68);
    tray.lineTo(66, 58);
    tray.lineTo(90, 58);
    QPainterPath body;
    body.addRoundedRect(QRectF(10, 44, 80, 44), 10, 10);
    QPainterPath sheets;
    sheets.moveTo(26, 32);
    sheets.lineTo(74, 32);
    sheets.moveTo(32, 18);
    sheets.lineTo(68, 18);
    return outlined(body, 8).united(stroked(tray, 7)).united(stroked(sheets, 7));
}

// A cog of eight teeth around a hole.
QPainterPath gearShape()
{
    // Each tooth reaches from 26 to 46 units from the centre, 8 of them 45 degrees apart. They
    // stick out 14 units past the disc of radius 32, and a hole of radius 13 is cut from the
    // middle.
    QPainterPath cog = disc(QPointF(50, 50), 32);
    for (int tooth = 0; tooth < 8; ++tooth) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(-8, -46, 16, 20), 4, 4);
        QTransform place;
        place.translate(50, 50);
        place.rotate(tooth * 45.0);
        cog = cog.united(place.map(bar));
    }
    return cog.subtracted(disc(QPointF(50, 50), 13));
}

// The application's mark: a clipboard with a history of lines on it.
QPainterPath menuIcon()
{
    // The board is drawn as a 9-wide outline, with a filled clip and three stroked lines. The last
    // line is shorter.
    QPainterPath board;
    board.addRoundedRect(QRectF(18, 14, 64, 80), 12, 12);
    const QPainterPath clip = pill(QRectF(34, 4, 32, 18));
    QPainterPath lines;
    for (const auto &[y, right] : {std::pair{44.0, 66.0}, {58.0, 66.0}, {72.0, 54.0}}) {
        lines.moveTo(34, y);
        lines.lineTo(right, y);
    }
    return outlined(board, 9).united(clip).united(stroked(lines, 8));
}

// The status menu's and the shell windows' symbols: outlined ones share a stroke of
// `menuLine`, and their ring is a stroked circle rather than a cut-out disc.
constexpr qreal menuLine = 8;

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A radius-42 circle stroked `menuLine` wide covers radii 38 to 46, the same band as ring(), but
// built as a stroke.
QPainterPath strokedRing()
{
    return stroked(disc(QPointF(50, 50), 42), menuLine);
}

QPainterPath infoCircle()
{
    return strokedRing()
        .united(disc(QPointF(50, 30), 6))
        .united(roundedRect(QRectF(44.5, 42, 11, 32), 5.5));
}

QPainterPath questionmarkCircle()
{
    // The hook is two cubic curves stroked 9 wide, and a dot below it finishes the question mark.
    QPainterPath hook;
    hook.moveTo(37, 39);
    hook.cubicTo(37, 24, 63, 22, 63, 38);
    hook.cubicTo(63, 49, 50, 49, 50, 60);
    return strokedRing().united(stroked(hook, 9)).united(disc(QPointF(50, 73), 6));
}

QPainterPath arrowsCircle()
{
    // Each arc runs 130 degrees clockwise on a circle of radius 36, the first from 160 to 30 and
    // the second from 340 to 210. This leaves two 50-degree gaps where the heads are placed.
    QPainterPath arcs;
    arcs.arcMoveTo(QRectF(14, 14, 72, 72), 160);
    arcs.arcTo(QRectF(14, 14, 72, 72), 160, -130);
    arcs.arcMoveTo(QRectF(14, 14, 72, 72), 340);
    arcs.arcTo(QRectF(14, 14, 72, 72), 340, -130);
    QPainterPath heads;
    auto head = [&heads](qreal angle) {
        // Angles count anticlockwise from the right, so y is subtracted because the y axis points
        // down. At 30 degrees the tip is about (81.2, 32).
        const QPointF tip(50 + 36 * qCos(qDegreesToRadians(angle)),
                          50 - 36 * qSin(qDegreesToRadians(angle)));
        // Pointing along the clockwise direction of travel at that angle.
        const qreal dir = qDegreesToRadians(angle - 90);
        // At 30 degrees the direction is -60 degrees, so `forward` is (0.5, 0.866): down and to
        // the right, the way a clockwise point moves there. The head reaches 14 units ahead and is
        // 26 units across.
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
    return stroked(arcs, menuLine).united(heads);
}

QPainterPath arrowDownCircleFill()
{
    QPainterPath arrow;
    arrow.moveTo(50, 26);
    arrow.lineTo(50, 70);
    arrow.moveTo(32, 53);
    arrow.lineTo(50, 71);
    arrow.lineTo(68, 53);
    return disc(QPointF(50, 50), 46).subtracted(stroked(arrow, 10));
}

QPainterPath power()
{
    QPainterPath arc;
    // Open at the top, where the stem stands.
    arc.arcMoveTo(QRectF(16, 18, 68, 68), 122);
    // The arc starts at 122 degrees and sweeps 296, ending at 58. This leaves a 64-degree gap at
    // the top, where the stem passes through.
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
    // The shackle rises at x 32 and curves over the top to x 68. It then comes back down to y 46,
    // which is 2 units inside the body's top edge at 44, so the two pieces join.
    shackle.arcTo(QRectF(32, 12, 36, 40), 180, -180);
    shackle.lineTo(68, 46);
    return roundedRect(QRectF(20, 44, 60, 46), 9).united(stroked(shackle, 9));
}

// The name is a string view, so the whole table can be built at compile time without QString.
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
    Glyph{u"list.bullet", &listBullet},
    Glyph{u"magnifyingglass", &magnifyingglass},
    Glyph{u"pencil", &pencil},
    Glyph{u"square.grid.2x2", &squareGrid2x2},
    Glyph{u"trash.fill", &trashFill},
    Glyph{u"xmark", &xmark},
    // History items by kind, and the row's and preview's controls.
    Glyph{u"doc.text", &docText},
    Glyph{u"link", &link},
    Glyph{u"photo", &photo},
    Glyph{u"doc", &doc},
    Glyph{u"video", &video},
    Glyph{u"waveform", &waveform},
    Glyph{u"eyedropper", &eyedropper},
    Glyph{u"at", &at},
    Glyph{u"chevron.left.forwardslash.chevron.right", &codeBrackets},
    Glyph{u"pin", &pinOutline},
    Glyph{u"pin.fill", &pinFill},
    Glyph{u"pin.slash", &pinSlash},
    Glyph{u"trash", &trash},
    Glyph{u"eye.slash", &eyeSlash},
    Glyph{u"doc.on.doc", &docOnDoc},
    Glyph{u"doc.on.clipboard", &docOnClipboard},
    Glyph{u"play.fill", &playFill},
    Glyph{u"pause.fill", &pauseFill},
    Glyph{u"xmark.circle.fill", &xmarkCircleFill},
    // The history panel's own.
    Glyph{u"tray.full", &trayFull},
    Glyph{u"gearshape", &gearShape},
    Glyph{u"MenuIcon", &menuIcon},
    // The status menu's and the shell windows' own.
    Glyph{u"info.circle", &infoCircle},
    Glyph{u"questionmark.circle", &questionmarkCircle},
    Glyph{u"arrow.triangle.2.circlepath", &arrowsCircle},
    Glyph{u"arrow.down.circle.fill", &arrowDownCircleFill},
    Glyph{u"power", &power},
    Glyph{u"lock.fill", &lockFill},
};

// A plain scan of the table that compares views without building a QString. The first entry with
// an equal name wins.
const Glyph *find(const QString &name)
{
    for (const Glyph &glyph : glyphs) {
        if (QStringView(name) == QStringView(glyph.name.data(), qsizetype(glyph.name.size())))
            return &glyph;
    }
    return nullptr;
}

} // namespace

bool contains(const QString &name)
{
    return find(name) != nullptr;
}

// Returns the names in table order.
QStringList names()
{
    QStringList result;
    for (const Glyph &glyph : glyphs)
        result.append(QString::fromUtf16(glyph.name.data(), qsizetype(glyph.name.size())));
    return result;
}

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
    // Uses the largest square centred in the box: a 40 by 24 box gives edge 24, drawn from x
    // offset 8. save() and restore() leave the caller's painter as it was.
    const qreal edge = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - edge / 2, box.center().y() - edge / 2);
    painter.scale(edge / unitBox, edge / unitBox);
    painter.fillPath(outline, tint);
    painter.restore();
}

void paintCentred(QPainter &painter, const QString &name, const QRectF &area, qreal edge,
                  const QColor &tint)
{
    // The square of `edge` is centred on `area` whatever the area's size, so it can reach past a
    // smaller area.
    paint(painter, name, QRectF(area.center() - QPointF(edge, edge) / 2, QSizeF(edge, edge)), tint);
}

QPixmap pixmap(const QString &name, int edge, const QColor &tint, qreal devicePixelRatio)
{
    // The image is sized in device pixels and drawn in logical ones. An edge of 16 at a ratio of 2
    // gives a 32 by 32 canvas that paint() fills as a 16-unit square.
    QImage canvas(QSize(edge, edge) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(devicePixelRatio);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        paint(painter, name, QRectF(0, 0, edge, edge), tint);
    }
    return KeptImage::pixmap(canvas);
}

QIcon menuEntryIcon(const QString &name, int edge, const QPalette &palette, qreal devicePixelRatio)
{
    // An unknown name gives a null icon instead of three blank pixmaps.
    if (!contains(name))
        return {};
    QIcon icon;
    icon.addPixmap(
        pixmap(name, edge, palette.color(QPalette::Active, QPalette::Text), devicePixelRatio),
        QIcon::Normal);
    // A menu draws its highlighted entry's icon in the active mode.
    icon.addPixmap(pixmap(name, edge, palette.color(QPalette::Active, QPalette::HighlightedText),
                          devicePixelRatio),
                   QIcon::Active);
    icon.addPixmap(
        pixmap(name, edge, palette.color(QPalette::Disabled, QPalette::Text), devicePixelRatio),
        QIcon::Disabled);
    return icon;
}

QByteArray symbolicSvg(const QString &name)
{
    const QPainterPath outline = path(name);
    if (outline.isEmpty())
        return {};
    QByteArray data;
    const auto number = [&](qreal value) { data += QByteArray::number(value, 'g', 6); };
    // Each element is written as an SVG path command followed by its coordinates in the glyph's 0
    // to 100 square, which the viewBox below matches.
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element element = outline.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            data += 'M';
            break;
        case QPainterPath::LineToElement:
            data += 'L';
            break;
        // A cubic curve comes as one curve element for the first control point and two data
        // elements for the rest. 'C' is followed by three coordinate pairs, separated by spaces.
        case QPainterPath::CurveToElement:
            data += 'C';
            break;
        case QPainterPath::CurveToDataElement:
            data += ' ';
            break;
        }
        number(element.x);
        data += ' ';
        number(element.y);
    }
    // The path's own fill rule is carried over, so holes cut by subtraction stay holes in the SVG.
    const QByteArray rule =
        outline.fillRule() == Qt::WindingFill ? QByteArrayLiteral("nonzero") : "evenodd";
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" "
                             "height=\"16\" viewBox=\"0 0 100 100\">\n  <path fill=\"#2e3436\" "
                             "fill-rule=\"") +
           rule + QByteArrayLiteral("\" d=\"") + data + QByteArrayLiteral("\"/>\n</svg>\n");
}

// Dots become dashes between a fixed prefix and suffix: "doc.on.doc" gives
// "tolvi-doc-on-doc-symbolic". The copy is needed because replace() changes its string in place.
QString symbolicIconName(const QString &name)
{
    QString dashed = name;
    return QStringLiteral("tolvi-") + dashed.replace(u'.', u'-') + QStringLiteral("-symbolic");
}

} // namespace tolvi::SymbolGlyphs
