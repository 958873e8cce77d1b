#pragma once

#include <QLayout>
#include <QList>

namespace tolvi {

// A grid of as many equal columns as fit: each at least `minimum` and at most `maximum`
// wide, `columnSpacing` apart, the whole row centred; items fill the rows in order and each
// row is as tall as its tallest item.
class AdaptiveGridLayout : public QLayout
{
public:
    AdaptiveGridLayout(int minimum, int maximum, int columnSpacing, int rowSpacing,
                       QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    // New column bounds and spacings; the items stay.
    void setMetrics(int minimum, int maximum, int columnSpacing, int rowSpacing);

    struct Columns
    {
        int count;
        qreal width;
        qreal left; // offset of the first column, centring the row
    };
    // The columns for an available width.
    Columns columnsFor(int width) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    // As narrow as one column, as low as its tallest item.
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int place(const QRect &rect, bool apply) const;

    int m_minimum;
    int m_maximum;
    int m_columnSpacing;
    int m_rowSpacing;
    QList<QLayoutItem *> m_items;
};

} // namespace tolvi
