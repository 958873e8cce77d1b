#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QTextLayout;

namespace tolvi {

// Sums of per-row heights with O(log n) update, prefix and search, so a text of a million
// rows can be scrolled by pixel while the heights of the rows not yet laid out are estimates
// that are corrected as rows come into view.
class HeightIndex
{
public:
    void clear();
    void append(double height);
    void set(qsizetype row, double height);
    // Keeps the first `rows` rows.
    void truncate(qsizetype rows);
    double height(qsizetype row) const { return m_heights[size_t(row)]; }
    qsizetype size() const { return qsizetype(m_heights.size()); }
    // The sum of the heights of the rows before `row`.
    double prefix(qsizetype row) const;
    double total() const { return prefix(size()); }
    // The row that covers the offset `y` from the top (the last row for y past the end).
    qsizetype rowAt(double y) const;

private:
    std::vector<double> m_heights;
    std::vector<double> m_tree; // Fenwick tree over m_heights, 1-based
};

// A read-only, selectable view of a text of any size, wrapped to its width.
//
// Only the rows in view are laid out, so showing a new text costs the same for a line as for
// 50 MB. The text is cut into rows at its line breaks, and a line longer than
// maxRowLength characters into several rows, so that one enormous line (minified JSON, a
// base64 blob) never has to be laid out whole. Rows are found in slices on the event loop,
// a few megabytes at a time, so a huge text shows its beginning at once and its scroll range
// grows while the rest is read.
class PreviewTextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr qsizetype maxRowLength = 2048;
    // Characters read into rows per turn of the event loop; the first turn reads fewer, so a
    // new text costs its first frame little more than what fills the view.
    static constexpr qsizetype indexSliceLength = 512 * 1024;
    static constexpr qsizetype firstIndexSliceLength = 64 * 1024;

    explicit PreviewTextView(QWidget *parent = nullptr);
    ~PreviewTextView() override;

    void setText(const QString &text);
    // Shows `text`, whose first `keep` characters are those shown now (the rest of a text
    // of which only the start was known): the rows of those characters, the scroll position
    // and the selection stay, and the rest is read into rows like a new text.
    void extendText(const QString &text, qsizetype keep);
    const QString &text() const { return m_text; }
    void setTextFont(const QFont &font);
    const QFont &textFont() const { return m_font; }
    void setTextColor(const QColor &color);
    void setSelectionColor(const QColor &color);

    // Whether every row of the text has been found.
    bool isFullyIndexed() const { return m_indexedUpTo >= m_text.size() && !m_indexPending; }
    qsizetype rowCount() const { return m_heights.size(); }

    // The selected text, and the selection as [start, end) in the text.
    QString selectedText() const;
    void select(qsizetype start, qsizetype end);
    void selectAll();
    void copy() const;

    // Scrolled to the top, selection cleared: what a new text starts with.
    void resetView();

signals:
    void indexingFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Row
    {
        qsizetype start;
        qsizetype length;
    };

    void indexSome();
    // Lets go of the text and its rows.
    void dropText();
    void appendRow(qsizetype start, qsizetype length);
    double estimatedHeight(qsizetype length) const;
    QTextLayout &layoutOf(qsizetype row);
    // Lays out the rows in view and corrects their heights, keeping the top row in place.
    void layoutVisibleRows();
    void updateScrollRange();
    void resetLayouts();
    qreal contentWidth() const;
    qsizetype positionAt(const QPoint &point);

    QString m_text;
    QFont m_font;
    QColor m_textColor;
    QColor m_selectionColor;
    std::vector<Row> m_rows;
    HeightIndex m_heights;
    std::vector<bool> m_measured;
    qsizetype m_indexedUpTo = 0;
    bool m_indexPending = false;
    QTimer m_indexTimer;
    QHash<qsizetype, std::shared_ptr<QTextLayout>> m_layouts;
    qreal m_lineHeight = 0;
    qreal m_averageCharWidth = 0;
    qreal m_layoutWidth = -1;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selecting = false;
};

} // namespace tolvi
