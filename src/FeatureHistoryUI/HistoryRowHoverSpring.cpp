/*
 * Animates a hover amount from 0 to 1 for each row of an item view. Entering a row springs it
 * toward 1 and the previously hovered row back toward 0. Leaving the viewport, or entering its
 * empty area, springs the last row back. Each animated row keeps a persistent index, its current
 * amount and its own animation, and every animation step repaints only that row's rectangle. The
 * row list is pruned whenever the hovered row changes.
 */
#include "FeatureHistoryUI/HistoryRowHoverSpring.h"

#include "DesignSystem/TolviTheme.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace tolvi {

HistoryRowHoverSpring::HistoryRowHoverSpring(QAbstractItemView &view) : QObject(&view), m_view(view)
{
    connect(&view, &QAbstractItemView::entered, this, &HistoryRowHoverSpring::hover);
    // An invalid index stands for "no row", so hovering empty space lets the current row spring
    // back.
    connect(&view, &QAbstractItemView::viewportEntered, this, [this] { hover({}); });
    view.viewport()->installEventFilter(this);
}

HistoryRowHoverSpring::~HistoryRowHoverSpring() = default;

bool HistoryRowHoverSpring::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
        hover({});
    // Returning false passes the event on, so the view still sees the pointer leave.
    return false;
}

qreal HistoryRowHoverSpring::amount(const QModelIndex &index, bool isHovered) const
{
    for (const Row &row : m_rows) {
        if (row.index == index)
            return std::clamp<qreal>(row.amount, 0, 1);
    }
    // A row without an entry has never sprung, so it reads as fully hovered or not at all.
    return isHovered ? 1 : 0;
}

HistoryRowHoverSpring::Row &HistoryRowHoverSpring::rowFor(const QModelIndex &index)
{
    for (Row &row : m_rows) {
        if (row.index == index)
            return row;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(TolviTheme::Motion::springDurationMs<TolviTheme::Motion::instant>());
    animation->setEasingCurve(TolviTheme::Motion::springCurve<TolviTheme::Motion::instant>());
    m_rows.push_back({QPersistentModelIndex(index), 0, animation});
    const QPersistentModelIndex key(index);
    // The row is looked up by key at each step: the vector may grow or shrink, so a reference
    // taken here could dangle.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, key](const QVariant &value) {
        for (Row &row : m_rows) {
            if (row.index == key) {
                row.amount = value.toReal();
                if (key.isValid())
                    m_view.viewport()->update(m_view.visualRect(key));
                return;
            }
        }
    });
    return m_rows.back();
}

void HistoryRowHoverSpring::springTo(Row &row, qreal target)
{
    row.animation->stop();
    // Starting from the current amount lets an interrupted spring turn back from where it is,
    // without a jump.
    row.animation->setStartValue(row.amount);
    row.animation->setEndValue(target);
    row.animation->start();
}

void HistoryRowHoverSpring::hover(const QModelIndex &index)
{
    const QPersistentModelIndex next(index);
    if (next == m_hovered)
        return;
    const QPersistentModelIndex previous = m_hovered;
    m_hovered = next;
    // Rows that finished springing back, or whose item is gone, are let go of.
    std::erase_if(m_rows, [&](const Row &row) {
        // The previous and next rows are kept even if idle, so the lines below reuse their
        // animations.
        const bool done =
            !row.index.isValid() || (row.index != previous && row.index != next &&
                                     row.animation->state() != QAbstractAnimation::Running);
        if (done)
            row.animation->deleteLater();
        return done;
    });
    if (previous.isValid())
        springTo(rowFor(previous), 0);
    if (next.isValid())
        springTo(rowFor(next), 1);
}

} // namespace tolvi
