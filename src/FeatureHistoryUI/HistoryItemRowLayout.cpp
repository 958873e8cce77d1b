/*
 * Works out where each part of one history row goes, decides what a click at a point hits, and
 * shapes the row's title and slot badge text. standard() builds the fonts once, and rowHeight()
 * and headerHeight() size rows from their metrics. layoutHistoryItemRow() fills a
 * HistoryItemRowLayout that hitTestHistoryItemRow() reads back, so painting and clicks share one
 * geometry. A hovered layout carries the pin and delete buttons but no pin mark or slot badge; an
 * unhovered one carries only the latter.
 */
#include "FeatureHistoryUI/HistoryItemRowLayout.h"

#include "DesignSystem/TolviTheme.h"
#include "FeatureHistoryUI/ShownText.h"

#include <QChar>

#include <algorithm>

namespace tolvi {

namespace M = HistoryItemRowMetrics;

const HistoryItemRowFonts &HistoryItemRowFonts::standard()
{
    // A function-local static, so the lambda runs once, on the first call; every caller shares
    // these fonts.
    static const HistoryItemRowFonts fonts = [] {
        HistoryItemRowFonts f;
        f.title = TolviTheme::systemFont(M::titlePixelSize, TolviTheme::FontWeight::body);
        f.subtitle = TolviTheme::systemFont(M::subtitlePixelSize);
        f.slotBadge = TolviTheme::systemFont(M::slotBadgePixelSize, QFont::Medium);
        f.header = TolviTheme::systemFont(M::headerPixelSize, QFont::DemiBold);
        f.header.setLetterSpacing(QFont::AbsoluteSpacing, M::headerTracking);
        return f;
    }();
    return fonts;
}

qreal HistoryItemRowFonts::rowHeight() const
{
    const qreal column =
        QFontMetricsF(title).height() + M::titleSpacing + QFontMetricsF(subtitle).height();
    // The taller of the 26 px badge and the two-line column, plus 9 px above and below, rounded up
    // to whole pixels; a 30.4 px column gives ceil(18 + 30.4) = 49.
    return std::ceil(2 * M::verticalPadding + std::max(M::badgeEdge, column));
}

qreal HistoryItemRowFonts::headerHeight() const
{
    return std::ceil(M::headerTopInset + QFontMetricsF(header).height() + M::headerBottomInset);
}

namespace {

QRectF centredSquare(const QRectF &box, qreal edge)
{
    return QRectF(box.center().x() - edge / 2, box.center().y() - edge / 2, edge, edge);
}

} // namespace

HistoryItemRowLayout layoutHistoryItemRow(const QRectF &row, const HistoryItemRowState &state,
                                          const HistoryItemRowFonts &fonts)
{
    HistoryItemRowLayout layout;
    layout.row = row;
    const QRectF content = row.adjusted(M::horizontalPadding, M::verticalPadding,
                                        -M::horizontalPadding, -M::verticalPadding);
    const qreal middle = content.center().y();

    layout.badge = QRectF(content.left(), middle - M::badgeEdge / 2, M::badgeEdge, M::badgeEdge);
    layout.badgeSymbol = centredSquare(layout.badge, M::badgeSymbolEdge);

    layout.trailing = QRectF(content.right() - M::trailingWidth, content.top(), M::trailingWidth,
                             content.height());

    const qreal titleHeight = QFontMetricsF(fonts.title).height();
    const qreal subtitleHeight = QFontMetricsF(fonts.subtitle).height();
    // The title and age are centred as a pair on the row's middle, as the badge is.
    const qreal columnTop = middle - (titleHeight + M::titleSpacing + subtitleHeight) / 2;
    const qreal columnLeft = layout.badge.right() + M::spacing;
    const qreal columnRight = layout.trailing.left() - M::minimumGap;
    // Clamped so that a narrow row gets an empty column, not a negative width: a 100 px row has
    // content from 20 to 80, the column would run from 56 to 24, and so its width is 0.
    const qreal columnWidth = std::max<qreal>(0, columnRight - columnLeft);
    layout.title = QRectF(columnLeft, columnTop, columnWidth, titleHeight);
    layout.subtitle =
        QRectF(columnLeft, columnTop + titleHeight + M::titleSpacing, columnWidth, subtitleHeight);

    // The trailing area's content sits at its trailing edge, centred vertically.
    qreal right = layout.trailing.right();
    // Returns early, so a hovered row never gets a pin mark or slot badge as well as its buttons.
    if (state.isHovering) {
        const QRectF del(right - M::buttonEdge, middle - M::buttonEdge / 2, M::buttonEdge,
                         M::buttonEdge);
        // The pin button sits 2 px left of the delete button: with the trailing edge at R, delete
        // spans R-20 to R and pin spans R-42 to R-22, inside the 48 px area.
        const QRectF pin(del.left() - M::trailingSpacing - M::buttonEdge, del.top(), M::buttonEdge,
                         M::buttonEdge);
        layout.deleteButton = del;
        layout.pinButton = pin;
        layout.pinSymbol = state.isPinned ? QStringLiteral("pin.slash") : QStringLiteral("pin");
        layout.pinHelp = state.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
        return layout;
    }
    // Slot numbers outside 1 to 9, including 0, get no badge, whatever slotText holds.
    if (state.slotNumber >= 1 && state.slotNumber <= 9) {
        layout.slotText = state.slotText;
        const qreal textWidth = QFontMetricsF(fonts.slotBadge).horizontalAdvance(state.slotText);
        // A badge's width is its text's advance rounded up, at least 16, plus 3 px each side; a
        // 7.3 px key gives max(16, 8) + 6 = 22.
        const qreal width =
            std::max(M::slotBadgeMinimumEdge, std::ceil(textWidth)) + 2 * M::slotBadgePadding;
        layout.slotBadge = QRectF(right - width, middle - M::slotBadgeMinimumEdge / 2, width,
                                  M::slotBadgeMinimumEdge);
        // Moves the right edge past the badge, so the pin mark sits 2 px left of it.
        right = layout.slotBadge->left() - M::trailingSpacing;
    }
    if (state.isPinned)
        layout.pinMark = QRectF(right - M::pinMarkEdge, middle - M::pinMarkEdge / 2, M::pinMarkEdge,
                                M::pinMarkEdge);
    return layout;
}

HistoryItemRowHit hitTestHistoryItemRow(const HistoryItemRowLayout &layout, const QPointF &point)
{
    // Points outside the row are checked first. Only hovered layouts have buttons, so an unhovered
    // layout can yield only row or none.
    if (!layout.row.contains(point))
        return HistoryItemRowHit::none;
    if (layout.pinButton && layout.pinButton->contains(point))
        return HistoryItemRowHit::pinButton;
    if (layout.deleteButton && layout.deleteButton->contains(point))
        return HistoryItemRowHit::deleteButton;
    return HistoryItemRowHit::row;
}

QString historyItemRowTitle(const QString &storedTitle, const QFontMetricsF &metrics, qreal width)
{
    const QString previewTitle = shownText(storedTitle);
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    };
    const auto firstBreak = std::find_if(previewTitle.cbegin(), previewTitle.cend(), isBreak);
    if (firstBreak == previewTitle.cend())
        return metrics.elidedText(previewTitle, Qt::ElideRight, width);
    // More lines follow: the first one always shows that it was cut.
    const QString firstLine = previewTitle.left(firstBreak - previewTitle.cbegin());
    const QString ellipsis(QChar(0x2026));
    // The ellipsis is added before eliding, so the result ends in one whether the first line fits
    // or is cut further.
    const QString elided = metrics.elidedText(firstLine + ellipsis, Qt::ElideRight, width);
    return elided;
}

QString slotBadgeText(int slotNumber, const std::optional<QString> &keyText)
{
    // An empty key text counts as no key and falls back to the slot's digit.
    if (keyText && !keyText->isEmpty())
        return *keyText;
    return QString::number(slotNumber);
}

} // namespace tolvi
