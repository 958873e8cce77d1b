#pragma once

#include "FeatureHistoryUI/HistoryItemRowLayout.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace tolvi {

struct ClipboardItem;
class HistoryRowHoverSpring;
class TolviThemeManager;

// Paints the rows of the history panel's list from the roles of HistoryListRoles.h: item
// rows (kind badge, title, relative age, pin mark and quick-paste slot, or the pin and
// delete buttons while hovered) and the "PINNED"/"RECENT" section headers. No widget per row.
//
// Selection comes from the option's State_Selected, hover from State_MouseOver. A click on
// an item row reports rowActivated (the panel pastes the item), unless it lands on one of
// the hover buttons, which report pinToggleRequested or deleteRequested instead. The press
// is taken by the delegate, so a click never moves the view's own selection.
class HistoryItemRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using SlotTextProvider = std::function<std::optional<QString>(int slot)>;

    // Over the shared theme manager, with the slot badges showing the keys of the quick-paste
    // shortcuts of the shared hotkey registry (the panel shows their modifiers once).
    explicit HistoryItemRowDelegate(QObject *parent = nullptr);
    HistoryItemRowDelegate(TolviThemeManager &manager, SlotTextProvider slotText,
                           QObject *parent = nullptr);

    // Makes the delegate the view's: turns on the hover tracking the rows need (the hover
    // fill and buttons come and go with a short spring) and repaints the rows when the
    // theme or the appearance changes.
    void attachTo(QAbstractItemView &view);
    // How far the row is drawn hovered, 0 to 1 (the view's hover state at once before the
    // delegate is attached).
    qreal hoverAmount(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The layout of an item row in the given state; what paint() draws and clicks hit.
    HistoryItemRowLayout layoutFor(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const;
    // "Pin", "Unpin" or "Delete" over a hover button; nothing elsewhere.
    std::optional<QString> toolTipAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                                     const QPoint &point) const;

signals:
    void rowActivated(const QModelIndex &index);
    void pinToggleRequested(const QModelIndex &index);
    void deleteRequested(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintHeader(QPainter &painter, const QRectF &rect, const QString &word, bool isDark) const;
    void paintItem(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                   const ClipboardItem &item, bool isDark) const;

    // The first line of a title cut to the row's width: shaping it is the dearest part of a
    // row, and every row in view is painted again when the list scrolls by one.
    QString elidedTitle(const QString &previewTitle, qreal width) const;

    TolviThemeManager &m_manager;
    SlotTextProvider m_slotText;
    mutable QHash<QString, QString> m_elidedTitles;
    mutable qreal m_elidedTitleWidth = -1;
    QPersistentModelIndex m_pressedIndex;
    HistoryItemRowHit m_pressedHit = HistoryItemRowHit::none;
    HistoryRowHoverSpring *m_hoverSpring = nullptr;
};

} // namespace tolvi
