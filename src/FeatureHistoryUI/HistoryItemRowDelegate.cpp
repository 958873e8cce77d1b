/*
 * Paints the history list's rows and turns clicks on them into signals. A row is either a section
 * header, drawn as one centred upper-case word, or an item, drawn as a kind badge, a title, an age
 * and a trailing area. layoutFor builds each item row's geometry from the item and the option
 * state, and painting, hit-testing and tool tips all use it, so what is drawn is what is clicked.
 * attachTo installs the delegate on a view and creates the hover spring. A press records the row
 * and the part hit, and only a release on that same part emits rowActivated, pinToggleRequested or
 * deleteRequested.
 */
#include "FeatureHistoryUI/HistoryItemRowDelegate.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureHistoryUI/HistoryKindStyle.h"
#include "FeatureHistoryUI/HistoryListModel.h"
#include "FeatureHistoryUI/HistoryListRoles.h"
#include "FeatureHistoryUI/HistoryRowHoverSpring.h"
#include "models/ClipboardFormatting.h"
#include "models/ClipboardItem.h"
#include "system/NumberedPasteShortcut.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace tolvi {

namespace M = HistoryItemRowMetrics;

namespace {

// Alpha factors given to withOpacity: the white ring around a selected row's badge, the round fill
// behind the hover buttons, and the secondary text and marks on the selected row.
constexpr double selectedBadgeRingOpacity = 0.25;
constexpr double hoverButtonFillOpacity = 0.08;
constexpr double selectedSecondaryOpacity = 0.8;

// Rows whose HistoryItemRole data does not convert to a ClipboardItem give none. paint then draws
// nothing for them, and editorEvent and toolTipAt ignore them.
std::optional<ClipboardItem> itemAt(const QModelIndex &index)
{
    const QVariant value = index.data(HistoryItemRole);
    if (!value.canConvert<ClipboardItem>())
        return std::nullopt;
    return value.value<ClipboardItem>();
}

QString headerAt(const QModelIndex &index)
{
    return index.data(SectionHeaderRole).toString();
}

// Whether the row is a section header. The history list's own model answers directly: the
// view asks this of every row whenever rows are added, 100,000 times for a long history.
bool isHeaderRow(const QModelIndex &index)
{
    // In HistoryListModel a negative itemForRow marks a header row. Any other model falls back to
    // a non-empty SectionHeaderRole string.
    if (const auto *model = qobject_cast<const HistoryListModel *>(index.model()))
        return model->itemForRow(index.row()) < 0;
    return !headerAt(index).isEmpty();
}

QColor withOpacity(const Rgba &color, double opacity)
{
    return color.withOpacity(opacity).toQColor();
}

} // namespace

// Uses the shared theme manager and takes each keycap's text from NumberedPasteShortcut. The
// second constructor takes both as arguments.
HistoryItemRowDelegate::HistoryItemRowDelegate(QObject *parent)
    : HistoryItemRowDelegate(
          TolviThemeManager::shared(),
          [](int slot) { return NumberedPasteShortcut::keyText(slot); }, parent)
{
}

HistoryItemRowDelegate::HistoryItemRowDelegate(TolviThemeManager &manager,
                                               SlotTextProvider slotText, QObject *parent)
    : QStyledItemDelegate(parent), m_manager(manager), m_slotText(std::move(slotText))
{
}

void HistoryItemRowDelegate::attachTo(QAbstractItemView &view)
{
    view.setItemDelegate(this);
    // The rows are selected by the panel's state, never by a click (a click pastes).
    view.setSelectionMode(QAbstractItemView::NoSelection);
    // Mouse tracking and WA_Hover make the view set State_MouseOver on the row under the pointer
    // while no button is held, which brings in the hover buttons.
    view.setMouseTracking(true);
    view.viewport()->setAttribute(Qt::WA_Hover);
    // Until this exists, hoverAmount falls back to a plain 0 or 1, so the hover snaps instead of
    // springing.
    m_hoverSpring = new HistoryRowHoverSpring(view);
    QAbstractItemView *target = &view;
    // Repaints the rows when the theme changes. Because the view is the context object, Qt drops
    // this connection when the view is destroyed.
    connect(&m_manager, &TolviThemeManager::changed, target,
            [target] { target->viewport()->update(); });
}

qreal HistoryItemRowDelegate::hoverAmount(const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    const bool hovering = option.state.testFlag(QStyle::State_MouseOver);
    // With a spring, the amount follows that row's spring. Without one it is 1 while hovering and
    // 0 otherwise.
    return m_hoverSpring ? m_hoverSpring->amount(index, hovering) : (hovering ? 1 : 0);
}

HistoryItemRowLayout HistoryItemRowDelegate::layoutFor(const QStyleOptionViewItem &option,
                                                       const QModelIndex &index) const
{
    HistoryItemRowState state;
    const std::optional<ClipboardItem> item = itemAt(index);
    // A row without an item counts as unpinned.
    state.isPinned = item && item->isPinned;
    state.slotNumber = index.data(QuickPasteSlotRole).toInt();
    state.isHovering = option.state.testFlag(QStyle::State_MouseOver);
    state.isSelected = option.state.testFlag(QStyle::State_Selected);
    // Only slots 1 through 9 get a keycap text. A row without QuickPasteSlotRole data reads as 0
    // through toInt and gets none. Without a provider, slotBadgeText is given none.
    if (state.slotNumber >= 1 && state.slotNumber <= 9)
        state.slotText = slotBadgeText(state.slotNumber,
                                       m_slotText ? m_slotText(state.slotNumber) : std::nullopt);
    return layoutHistoryItemRow(QRectF(option.rect), state);
}

void HistoryItemRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // Read once per paint, so every colour of one row comes from the same appearance.
    const bool isDark = m_manager.isDarkAppearance();
    // Saving and restoring keep this row's hints, pens and fonts from reaching the next row drawn
    // with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QString header = headerAt(index);
    // The header is checked first: a row with header text is painted as a header even if it also
    // carries an item.
    if (!header.isEmpty()) {
        paintHeader(*painter, QRectF(option.rect), header, isDark);
    } else if (const std::optional<ClipboardItem> item = itemAt(index)) {
        paintItem(*painter, option, index, *item, isDark);
    }
    painter->restore();
}

void HistoryItemRowDelegate::paintHeader(QPainter &painter, const QRectF &rect, const QString &word,
                                         bool isDark) const
{
    const HistoryItemRowFonts &fonts = HistoryItemRowFonts::standard();
    const QRectF box = rect.adjusted(M::headerHorizontalInset, M::headerTopInset,
                                     -M::headerHorizontalInset, -M::headerBottomInset);
    painter.setFont(fonts.header);
    painter.setPen(TolviTheme::TextColor::secondary.resolve(m_manager, isDark).toQColor());
    // Upper-cased before eliding, so the width measured is the width of the text drawn.
    const QString text =
        QFontMetricsF(fonts.header).elidedText(word.toUpper(), Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

void HistoryItemRowDelegate::paintItem(QPainter &painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index, const ClipboardItem &item,
                                       bool isDark) const
{
    const HistoryItemRowFonts &fonts = HistoryItemRowFonts::standard();
    // The row at rest and hovered: the trailing area fades from one to the other as the
    // hover springs in and out.
    QStyleOptionViewItem resting(option);
    // Two layouts of the same row: the resting one places the pin mark and the slot keycap, and
    // the hovered one places the pin and delete buttons. The trailing area cross-fades between
    // them.
    resting.state &= ~QStyle::State_MouseOver;
    QStyleOptionViewItem hovered(option);
    hovered.state |= QStyle::State_MouseOver;
    const HistoryItemRowLayout layout = layoutFor(resting, index);
    const HistoryItemRowLayout hoverLayout = layoutFor(hovered, index);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const qreal hover = hoverAmount(option, index);

    // Selection wins over hover: a selected row always gets the full selected background. An
    // unselected row gets the hover background at the hover amount, so it fades in and out.
    if (selected) {
        paintTolviPaletteRow(painter, layout.row, true, false, m_manager, isDark);
    } else if (hover > 0) {
        painter.save();
        painter.setOpacity(hover);
        paintTolviPaletteRow(painter, layout.row, false, true, m_manager, isDark);
        painter.restore();
    }

    const Rgba onSelected = TolviTheme::TextColor::onSelectedRow(m_manager, isDark);
    const Rgba primary = TolviTheme::TextColor::primary.resolve(m_manager, isDark);
    const Rgba secondary = TolviTheme::TextColor::secondary.resolve(m_manager, isDark);

    // Kind badge, with a faint ring on the selected row.
    const Rgba tint = kindTint(item.kind).resolve(m_manager, isDark);
    QPainterPath badge;
    badge.addRoundedRect(layout.badge, M::badgeRadius, M::badgeRadius);
    painter.fillPath(badge, tint.toQColor());
    SymbolGlyphs::paint(painter, symbolName(item.kind), layout.badgeSymbol,
                        tint.tolviContrastingForeground().toQColor());
    if (selected) {
        // A pen is centred on its path, so the rect is inset by half the ring's width and the
        // radius shrinks by the same amount. This keeps the ring inside the badge and concentric
        // with it; a ring 2 wide, for example, moves in by 1 on each side.
        const qreal half = M::badgeRingWidth / 2;
        QPen ring(withOpacity(Rgba::white(), selectedBadgeRingOpacity), M::badgeRingWidth,
                  Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(layout.badge.adjusted(half, half, -half, -half),
                                M::badgeRadius - half, M::badgeRadius - half);
    }

    // Title and age.
    painter.setFont(fonts.title);
    painter.setPen((selected ? onSelected : primary).toQColor());
    painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                     elidedTitle(item.previewTitle, layout.title.width()));
    // The model may give a ReferenceDateRole date to measure the age from. When it gives none or
    // an invalid one, the age is measured from the current UTC time.
    const QDateTime reference = index.data(ReferenceDateRole).toDateTime();
    const QString age = ClipboardFormatting::relativeDateString(
        item.lastCopiedAt, reference.isValid() ? reference : QDateTime::currentDateTimeUtc());
    painter.setFont(fonts.subtitle);
    painter.setPen(selected ? withOpacity(onSelected, selectedSecondaryOpacity)
                            : secondary.toQColor());
    painter.drawText(
        layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(fonts.subtitle).elidedText(age, Qt::ElideRight, layout.subtitle.width()));

    // Trailing area.
    const QColor buttonSymbol = (selected ? onSelected : primary).toQColor();
    const QColor buttonFill =
        withOpacity(TolviSystemColors::primaryLabel(isDark), hoverButtonFillOpacity);
    // Each hover button is a filled circle with its symbol centred in it.
    const auto paintButton = [&](const QRectF &box, const QString &symbol) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(buttonFill);
        painter.drawEllipse(box);
        SymbolGlyphs::paintCentred(painter, symbol, box, M::buttonSymbolEdge, buttonSymbol);
    };
    painter.save();
    // The buttons are drawn at the hover amount and the pin mark and keycap at 1 - hover. At a
    // hover of 0.5 both are half visible, and the hover checks skip whatever would be fully
    // transparent.
    painter.setOpacity(hover);
    if (hover > 0 && hoverLayout.pinButton)
        paintButton(*hoverLayout.pinButton, hoverLayout.pinSymbol);
    if (hover > 0 && hoverLayout.deleteButton)
        paintButton(*hoverLayout.deleteButton, QStringLiteral("trash"));
    painter.setOpacity(1 - hover);
    if (hover < 1 && layout.pinMark) {
        SymbolGlyphs::paint(painter, QStringLiteral("pin.fill"), *layout.pinMark,
                            selected ? withOpacity(onSelected, selectedSecondaryOpacity)
                                     : secondary.toQColor());
    }
    if (hover < 1 && layout.slotBadge) {
        QPainterPath keycap;
        keycap.addRoundedRect(*layout.slotBadge, M::slotBadgeRadius, M::slotBadgeRadius);
        painter.fillPath(keycap,
                         TolviTheme::Background::card.resolve(m_manager, isDark).toQColor());
        painter.setFont(fonts.slotBadge);
        // The keycap keeps the secondary colour on the selected row too.
        painter.setPen(secondary.toQColor());
        painter.drawText(*layout.slotBadge, Qt::AlignCenter, layout.slotText);
    }
    painter.restore();
}

QString HistoryItemRowDelegate::elidedTitle(const QString &previewTitle, qreal width) const
{
    // Enough for the rows in view and those scrolled past; the titles are the store's short
    // previews, so the cache stays small.
    constexpr qsizetype maxCachedTitles = 512;
    // The cache maps a preview title to its elided form and is valid for one width only, so a new
    // width empties it. It is also emptied whole once it holds 512 titles, so it never grows past
    // that.
    if (width != m_elidedTitleWidth || m_elidedTitles.size() >= maxCachedTitles) {
        m_elidedTitles.clear();
        m_elidedTitleWidth = width;
    }
    auto cached = m_elidedTitles.constFind(previewTitle);
    if (cached == m_elidedTitles.constEnd()) {
        cached = m_elidedTitles.insert(
            previewTitle,
            historyItemRowTitle(previewTitle, QFontMetricsF(HistoryItemRowFonts::standard().title),
                                width));
    }
    // The members are mutable, which lets this const method fill the cache.
    return *cached;
}

QSize HistoryItemRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // Two heights only, worked out once, so laying out a long history costs next to nothing
    // per row (the view asks for every row whenever rows are added).
    static const int rowHeight = int(HistoryItemRowFonts::standard().rowHeight());
    static const int headerHeight = int(HistoryItemRowFonts::standard().headerHeight());
    const int height = isHeaderRow(index) ? headerHeight : rowHeight;
    // The width follows the option rect, clamped at 0 so the size is never negative.
    return QSize(std::max(0, option.rect.width()), height);
}

bool HistoryItemRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                         const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // Only mouse-button events are handled here. Key and move events go to the base class.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Headers, non-item rows and buttons other than the left one are all swallowed. They also
    // clear any pending press, so a later release cannot complete it.
    const bool isItem = headerAt(index).isEmpty() && itemAt(index).has_value();
    if (!isItem || mouse->button() != Qt::LeftButton) {
        // Headers take no clicks; other buttons do nothing but must not select either.
        m_pressedIndex = QPersistentModelIndex();
        return true;
    }
    // The pointer is over the row whenever it clicks it, so the hover buttons are in place.
    QStyleOptionViewItem hovered(option);
    hovered.state |= QStyle::State_MouseOver;
    const HistoryItemRowHit hit =
        hitTestHistoryItemRow(layoutFor(hovered, index), mouse->position());

    if (type == QEvent::MouseButtonPress) {
        // A press only records the row and the part hit; the action waits for the release.
        m_pressedIndex = index;
        m_pressedHit = hit;
        return true;
    }
    if (type == QEvent::MouseButtonDblClick) {
        // The first click of the pair has already acted.
        m_pressedIndex = QPersistentModelIndex();
        return true;
    }
    // The release acts only on the row and part that were pressed. A press on the pin button
    // followed by a release over the row's body does nothing.
    const bool sameTarget =
        m_pressedIndex.isValid() && m_pressedIndex == index && m_pressedHit == hit;
    // Cleared before acting, so one press gives at most one action.
    m_pressedIndex = QPersistentModelIndex();
    if (!sameTarget)
        return true;
    switch (hit) {
    case HistoryItemRowHit::row:
        emit rowActivated(index);
        break;
    case HistoryItemRowHit::pinButton:
        emit pinToggleRequested(index);
        break;
    case HistoryItemRowHit::deleteButton:
        emit deleteRequested(index);
        break;
    case HistoryItemRowHit::none:
        break;
    }
    return true;
}

std::optional<QString> HistoryItemRowDelegate::toolTipAt(const QStyleOptionViewItem &option,
                                                         const QModelIndex &index,
                                                         const QPoint &point) const
{
    // Headers and non-item rows get no tool tip.
    if (!headerAt(index).isEmpty() || !itemAt(index))
        return std::nullopt;
    QStyleOptionViewItem hovered(option);
    hovered.state |= QStyle::State_MouseOver;
    const HistoryItemRowLayout layout = layoutFor(hovered, index);
    // Only the two hover buttons have tool tips. The row's body and the space around the buttons
    // have none.
    switch (hitTestHistoryItemRow(layout, point)) {
    case HistoryItemRowHit::pinButton:
        return layout.pinHelp;
    case HistoryItemRowHit::deleteButton:
        return QStringLiteral("Delete");
    case HistoryItemRowHit::row:
    case HistoryItemRowHit::none:
        break;
    }
    return std::nullopt;
}

bool HistoryItemRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Help events other than tool tips, such as What's This, go to the base class.
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (const std::optional<QString> tip = toolTipAt(option, index, event->pos())) {
        QToolTip::showText(event->globalPos(), *tip, view ? view->viewport() : nullptr);
        return true;
    }
    // Hides a tip left over from a button once the pointer moves to a part that has none.
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace tolvi
