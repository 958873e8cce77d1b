#pragma once

#include <QObject>
#include <QPersistentModelIndex>

#include <vector>

class QAbstractItemView;
class QVariantAnimation;

namespace tolvi {

// How far each row of a list is drawn as hovered, 0 to 1. When the pointer enters a row its
// amount springs up with the short spring of hovers, and the row it left springs back down,
// so the hover fill and the trailing buttons come and go smoothly instead of at once.
// Lives on the GUI thread with its view.
class HistoryRowHoverSpring : public QObject
{
    Q_OBJECT
public:
    explicit HistoryRowHoverSpring(QAbstractItemView &view);
    ~HistoryRowHoverSpring() override;

    // The amount a row is drawn hovered; `isHovered` is the view's own hover state of the
    // row, which holds for rows the spring does not know (yet).
    qreal amount(const QModelIndex &index, bool isHovered) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row
    {
        QPersistentModelIndex index;
        qreal amount = 0;
        QVariantAnimation *animation = nullptr;
    };
    void hover(const QModelIndex &index);
    Row &rowFor(const QModelIndex &index);
    void springTo(Row &row, qreal target);

    QAbstractItemView &m_view;
    QPersistentModelIndex m_hovered;
    // The hovered row and the rows still springing back.
    std::vector<Row> m_rows;
};

} // namespace tolvi
