#pragma once

#include "models/ClipboardItemKind.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <optional>

namespace tolvi {

// Where the parts of one history row go. Pure geometry, so the row's rules (which trailing
// elements show in which state, where a click lands) are testable without painting.
//
// A row, left to right, inside 20 px of horizontal and 9 px of vertical padding: the 26 px
// kind badge, 10 px, the title column (title over the relative age), at least 8 px, and the
// trailing area, always 48 px wide, so that the titles of all rows end at the same place.
// The trailing area shows the pin mark and the quick-paste slot badge, or, while the pointer
// is over the row, the pin/unpin and delete buttons instead.
namespace HistoryItemRowMetrics {
inline constexpr qreal horizontalPadding = 20;
inline constexpr qreal verticalPadding = 9;
inline constexpr qreal spacing = 10;
inline constexpr qreal minimumGap = 8;
inline constexpr qreal badgeEdge = 26;
inline constexpr qreal badgeRadius = 6;
inline constexpr qreal badgeSymbolEdge = 13;
inline constexpr qreal badgeRingWidth = 1.5;
inline constexpr qreal titleSpacing = 2;
inline constexpr qreal trailingWidth = 48;
inline constexpr qreal trailingSpacing = 2;
inline constexpr qreal buttonEdge = 20;
inline constexpr qreal buttonSymbolEdge = 10;
inline constexpr qreal pinMarkEdge = 11;
inline constexpr qreal slotBadgeMinimumEdge = 16;
inline constexpr qreal slotBadgePadding = 3;
inline constexpr qreal slotBadgeRadius = 6;

inline constexpr int titlePixelSize = 14;
inline constexpr int subtitlePixelSize = 11;
inline constexpr int slotBadgePixelSize = 10;

// Section headers ("PINNED", "RECENT"): 10 px semibold, tracking 0.5, centred, 16 px from
// either side, 4 px above and 2 below.
inline constexpr int headerPixelSize = 10;
inline constexpr qreal headerTracking = 0.5;
inline constexpr qreal headerHorizontalInset = 16;
inline constexpr qreal headerTopInset = 4;
inline constexpr qreal headerBottomInset = 2;
} // namespace HistoryItemRowMetrics

// The fonts of a row, made once; their metrics size every row alike.
struct HistoryItemRowFonts
{
    QFont title;
    QFont subtitle;
    QFont slotBadge;
    QFont header;

    static const HistoryItemRowFonts &standard();

    qreal rowHeight() const;
    qreal headerHeight() const;
};

// What a row's layout depends on besides its rectangle.
struct HistoryItemRowState
{
    bool isPinned = false;
    int slotNumber = 0; // 1...9, 0 for none
    bool isHovering = false;
    bool isSelected = false;
    // The slot badge's text; used only when slotNumber is set.
    QString slotText;
};

struct HistoryItemRowLayout
{
    QRectF row;         // the whole row: the highlight and the hit area
    QRectF badge;       // the kind badge
    QRectF badgeSymbol; // the kind symbol, centred on the badge
    QRectF title;       // the title's line
    QRectF subtitle;    // the age's line
    QRectF trailing;    // the 48 px trailing area
    // Not hovering:
    std::optional<QRectF> pinMark;   // "pin.fill", for a pinned item
    std::optional<QRectF> slotBadge; // the keycap of slots 1...9
    QString slotText;
    // Hovering:
    std::optional<QRectF> pinButton;
    std::optional<QRectF> deleteButton;
    QString pinSymbol; // "pin" or "pin.slash"
    QString pinHelp;   // "Pin" or "Unpin"
};

HistoryItemRowLayout
layoutHistoryItemRow(const QRectF &row, const HistoryItemRowState &state,
                     const HistoryItemRowFonts &fonts = HistoryItemRowFonts::standard());

// What a click at a point of a row does.
enum class HistoryItemRowHit { none, row, pinButton, deleteButton };
HistoryItemRowHit hitTestHistoryItemRow(const HistoryItemRowLayout &layout, const QPointF &point);

// The title as one line: the text up to its first line break, cut at its end with "…" when
// it is longer or does not fit the width.
QString historyItemRowTitle(const QString &previewTitle, const QFontMetricsF &metrics, qreal width);

// The slot badge's text: the key of the slot's quick-paste shortcut (a row is too narrow for
// "Ctrl+Alt+Shift+Super+4"; the panel names the modifiers once), or the bare digit when no
// shortcut is bound to the slot.
QString slotBadgeText(int slotNumber, const std::optional<QString> &keyText);

} // namespace tolvi
