/*
 * Arranges items in rows of equal columns whose count follows the available width. columnsFor
 * picks the count, the column width and a centring offset. place walks the items row by row with
 * those columns. heightForWidth calls it only to sum the row heights, and setGeometry calls it to
 * also set each item's rectangle, so both get the same height for a width. The layout owns its
 * items and deletes them when it is destroyed.
 */
#include "settings/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tolvi {

AdaptiveGridLayout::AdaptiveGridLayout(int minimum, int maximum, int columnSpacing, int rowSpacing,
                                       QWidget *parent)
    : QLayout(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_columnSpacing(columnSpacing)
    , m_rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // All at once: taking the items one by one from the front moves the rest each time.
    qDeleteAll(m_items);
    m_items.clear();
}

void AdaptiveGridLayout::setMetrics(int minimum, int maximum, int columnSpacing, int rowSpacing)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_columnSpacing = columnSpacing;
    m_rowSpacing = rowSpacing;
    invalidate();
}

AdaptiveGridLayout::Columns AdaptiveGridLayout::columnsFor(int width) const
{
    // The last column has no trailing gap, so count columns fit when count × (minimum + spacing) ≤
    // width + spacing. With minimum 200, spacing 10 and width 650, that gives 660 / 210 = 3. At
    // least one column is kept even when none fits.
    const int count = std::max(1, (width + m_columnSpacing) / (m_minimum + m_columnSpacing));
    const qreal natural = qreal(width - (count - 1) * m_columnSpacing) / count;
    // Continuing the example, natural is (650 − 20) / 3 = 210. With maximum 300 it stays 210, used
    // is 650 and left is 0. With maximum 205, used is 635 and left is 7.5. The lower bound drops
    // to the width itself, so a single column never overflows a narrow area.
    const qreal columnWidth = std::clamp<qreal>(natural, std::min(m_minimum, width), m_maximum);
    const qreal used = count * columnWidth + (count - 1) * m_columnSpacing;
    return {count, columnWidth, std::max<qreal>(0, (width - used) / 2)};
}

void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize AdaptiveGridLayout::sizeHint() const
{
    // The hint asks for room for two columns at their maximum width.
    const int width = 2 * m_maximum + m_columnSpacing;
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // The height depends on the width (heightForWidth); the least the grid needs whatever
    // its width is one row of its tallest item. The height of a single column here would
    // hold a scroll area that sizes its content by heightForWidth at that height.
    int tallest = 0;
    for (const QLayoutItem *item : m_items)
        tallest = std::max(tallest, item->hasHeightForWidth() ? item->heightForWidth(m_maximum)
                                                              : item->minimumSize().height());
    return {m_minimum, tallest};
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int AdaptiveGridLayout::place(const QRect &rect, bool apply) const
{
    const Columns columns = columnsFor(rect.width());
    // Items get a whole-pixel width rounded down, while x positions use the fractional width, so
    // rounding does not add up across a row.
    const int itemWidth = int(std::floor(columns.width));
    qreal y = rect.top();
    int total = 0;
    for (qsizetype start = 0; start < m_items.size(); start += columns.count) {
        const qsizetype end = std::min<qsizetype>(start + columns.count, m_items.size());
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem *item = m_items.at(i);
            rowHeight =
                std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(itemWidth)
                                                              : item->sizeHint().height());
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const qreal x =
                    rect.left() + columns.left + (i - start) * (columns.width + m_columnSpacing);
                m_items.at(i)->setGeometry(QRect(int(std::round(x)), int(y), itemWidth, rowHeight));
            }
        }
        y += rowHeight + m_rowSpacing;
        // Only the gaps between rows count toward the height. The spacing added to y after the
        // last row is left out of total.
        total += rowHeight + (start > 0 ? m_rowSpacing : 0);
    }
    return total;
}

} // namespace tolvi
