/*
 * Shows a large read-only text as rows that are found a slice at a time and laid out only when in
 * view. setText and extendText reset or trim the rows and then call indexSome, which cuts the text
 * at line breaks and at every maxRowLength characters, gives each row an estimated height in
 * HeightIndex, and restarts a zero-length timer until the whole text is read. Painting, hit
 * testing and double clicks find rows through HeightIndex::rowAt and prefix. layoutOf builds and
 * caches one QTextLayout per row and puts the measured height in place of the estimate the first
 * time. A change of width or font throws every layout and measurement away and estimates again.
 */
#include "FeatureHistoryUI/preview/PreviewTextView.h"

#include "FeatureHistoryUI/ShownText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tolvi {

namespace {

// Number of layouts kept at once; when the cache is full it is emptied whole, not trimmed.
constexpr qsizetype maxCachedLayouts = 512;
// Texts at least this long are freed on a worker thread.
constexpr qsizetype backgroundDropLength = 4 * 1024 * 1024;
// How far back from a row's cut a blank is looked for, so long lines break between words.
constexpr qsizetype breakSearchLength = 256;

// The lowest set bit of i, e.g. 12 gives 4: Fenwick node i sums the lowbit(i) rows that end at row
// i.
qsizetype lowbit(qsizetype i)
{
    return i & -i;
}

} // namespace

void HeightIndex::clear()
{
    m_heights.clear();
    // Slot 0 is unused because tree indices are 1-based; append relies on the tree having it.
    m_tree.assign(1, 0.0);
}

void HeightIndex::append(double height)
{
    // A default-constructed index, such as one left behind by std::exchange, has no slot 0 yet.
    if (m_tree.empty())
        m_tree.assign(1, 0.0);
    m_heights.push_back(height);
    // Example: appending the 4th row makes node 4, which covers rows 1 to 4, so it is the new
    // height plus prefix(3) minus prefix(0).
    const qsizetype n = qsizetype(m_heights.size());
    // The node of n sums the rows (n - lowbit(n), n].
    m_tree.push_back(height + prefix(n - 1) - prefix(n - lowbit(n)));
}

void HeightIndex::set(qsizetype row, double height)
{
    const double delta = height - m_heights[size_t(row)];
    m_heights[size_t(row)] = height;
    if (delta == 0)
        return;
    // Only the nodes that cover row + 1 take the difference; climbing by lowbit from row + 1
    // reaches each of them, e.g. row 2 updates nodes 3, 4, 8 and so on up to size.
    for (qsizetype i = row + 1; i <= size(); i += lowbit(i))
        m_tree[size_t(i)] += delta;
}

void HeightIndex::truncate(qsizetype rows)
{
    if (rows >= size())
        return;
    // A node sums only rows up to its own, so the nodes of the rows kept stay right.
    m_heights.resize(size_t(rows));
    m_tree.resize(size_t(rows) + 1);
}

double HeightIndex::prefix(qsizetype row) const
{
    double sum = 0;
    // Walks down from node row, dropping its lowest bit each step, so it sums rows 0 to row - 1; a
    // row past the end is clamped to the total.
    for (qsizetype i = std::min(row, size()); i > 0; i -= lowbit(i))
        sum += m_tree[size_t(i)];
    return sum;
}

qsizetype HeightIndex::rowAt(double y) const
{
    const qsizetype n = size();
    if (n == 0)
        return 0;
    // Binary lifting over the tree: pos grows by powers of two while the rows it adds still end at
    // or before y, so pos ends as the count of rows wholly above y, which is the index of the row
    // that covers y. With heights 10, 10, 10 and y = 15, node 2 (20) is too much and node 1 (10)
    // fits, so the result is row 1. A y on a boundary goes to the row that starts there, and a
    // negative y gives row 0.
    qsizetype pos = 0;
    double remaining = y;
    qsizetype step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && m_tree[size_t(pos + step)] <= remaining) {
            pos += step;
            remaining -= m_tree[size_t(pos)];
        }
    }
    // Past the total every row fits and pos would be n, so it is clamped to the last row.
    return std::clamp<qsizetype>(pos, 0, n - 1);
}

PreviewTextView::PreviewTextView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
    // A zero-length single-shot timer runs indexSome once on the next turn of the event loop;
    // indexSome starts it again while text is left.
    m_indexTimer.setSingleShot(true);
    m_indexTimer.setInterval(0);
    connect(&m_indexTimer, &QTimer::timeout, this, &PreviewTextView::indexSome);
    m_textColor = palette().color(QPalette::Text);
    m_selectionColor = palette().color(QPalette::Highlight);
    // Also records the line height and the average character width that the estimates rest on.
    setTextFont(font());
}

PreviewTextView::~PreviewTextView()
{
    dropText();
}

void PreviewTextView::dropText()
{
    // Freeing a text of tens of megabytes and its rows takes longer than a frame: a large one
    // is let go of on a worker thread. (Where the text is shared, its last holder frees it.)
    struct Dropped
    {
        QString text;
        std::vector<Row> rows;
        std::vector<bool> measured;
        HeightIndex heights;
    };
    // Every member is moved out at once, so the view is already empty before anything is freed;
    // the unique_ptr frees the bundle at the end of this scope unless it was handed to the thread
    // pool.
    auto dropped = std::make_unique<Dropped>(
        Dropped{std::exchange(m_text, QString()), std::exchange(m_rows, {}),
                std::exchange(m_measured, {}), std::exchange(m_heights, {})});
    m_layouts.clear();
    // Either 4 MiB of text or 100 000 rows is enough to send the freeing to a worker.
    if (dropped->text.size() >= backgroundDropLength || dropped->rows.size() >= 100'000)
        QThreadPool::globalInstance()->start([held = dropped.release()] { delete held; });
}

void PreviewTextView::setText(const QString &text)
{
    // The timer is stopped first so that no pending slice reads the old text.
    m_indexTimer.stop();
    dropText();
    m_text = text;
    // dropText leaves an index without slot 0; clear gives it one before any row is appended.
    m_heights.clear();
    m_indexedUpTo = 0;
    m_indexPending = !m_text.isEmpty();
    m_anchor = m_cursor = 0;
    m_selecting = false;
    verticalScrollBar()->setValue(0);
    // Reads the first, shorter slice at once, so the start of the text is already in rows at the
    // next paint.
    indexSome();
}

void PreviewTextView::extendText(const QString &text, qsizetype keep)
{
    // keep is no longer than either the old or the new text.
    keep = std::clamp<qsizetype>(keep, 0, std::min(m_text.size(), text.size()));
    // Rows of lines that ended before the last line break kept are still right; the line
    // after it may go on in the new text, so it is read again.
    const qsizetype lastBreak = QStringView(m_text).first(keep).lastIndexOf(u'\n');
    // Rows are sorted by start, so upper_bound finds the first row that starts after lastBreak,
    // and all rows before it are kept. With no break in the kept part lastBreak is -1 and every
    // row goes. Example: old text "ab\ncd" and keep 5 give lastBreak 2, so row {3, 2} is dropped
    // and row {0, 2} kept. An empty row that starts on a break belongs to a finished line and
    // stays.
    const auto firstDropped =
        std::upper_bound(m_rows.begin(), m_rows.end(), lastBreak,
                         [](qsizetype position, const Row &row) { return position < row.start; });
    const qsizetype kept = qsizetype(firstDropped - m_rows.begin());
    m_indexTimer.stop();
    m_rows.erase(firstDropped, m_rows.end());
    m_measured.resize(size_t(kept));
    m_heights.truncate(kept);
    m_layouts.clear();
    m_text = text;
    // Reading resumes just after the last kept break, or at 0, and never later than reading had
    // already got.
    m_indexedUpTo = std::min(m_indexedUpTo, lastBreak + 1);
    m_indexPending = m_indexedUpTo < m_text.size();
    // The selection is clipped to the kept characters, while the scroll value is left as it is.
    m_anchor = std::min(m_anchor, keep);
    m_cursor = std::min(m_cursor, keep);
    indexSome();
}

void PreviewTextView::resetView()
{
    m_anchor = m_cursor = 0;
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void PreviewTextView::setTextFont(const QFont &font)
{
    m_font = font;
    const QFontMetricsF metrics(m_font);
    m_lineHeight = metrics.lineSpacing();
    m_averageCharWidth = std::max<qreal>(1, metrics.averageCharWidth());
    resetLayouts();
}

void PreviewTextView::setTextColor(const QColor &color)
{
    m_textColor = color;
    viewport()->update();
}

void PreviewTextView::setSelectionColor(const QColor &color)
{
    m_selectionColor = color;
    viewport()->update();
}

qreal PreviewTextView::contentWidth() const
{
    // At least 1 pixel, so estimates and line widths never rest on a zero width.
    return std::max(1, viewport()->width());
}

double PreviewTextView::estimatedHeight(qsizetype length) const
{
    // Example: a width of 800 and an average of 8 give 100 characters a line, so a row of 2048 is
    // estimated at 21 lines; an empty row still gets one line.
    const double perLine = std::max(1.0, std::floor(contentWidth() / m_averageCharWidth));
    return m_lineHeight * std::max(1.0, std::ceil(double(length) / perLine));
}

void PreviewTextView::appendRow(qsizetype start, qsizetype length)
{
    // m_rows, m_measured and m_heights each gain one entry here, so the three stay the same
    // length.
    m_rows.push_back({start, length});
    m_measured.push_back(false);
    m_heights.append(estimatedHeight(length));
}

void PreviewTextView::indexSome()
{
    const qsizetype size = m_text.size();
    const QStringView text(m_text);
    // sliceEnd bounds how far this turn reads; breaks found before it end lines, and a line that
    // runs past it is handled below.
    const qsizetype sliceEnd =
        std::min(size, m_indexedUpTo + (m_rows.empty() ? firstIndexSliceLength : indexSliceLength));

    // Rows of [start, end) of one line: several when it is longer than maxRowLength.
    const auto addLine = [&](qsizetype start, qsizetype end) {
        // A CR before the LF is left out of the row, so the row's length excludes it.
        if (end > start && text[end - 1] == u'\r')
            --end;
        // An empty line still takes a row, one line high once measured.
        if (start == end) {
            appendRow(start, 0);
            return;
        }
        while (start < end) {
            qsizetype length = std::min(maxRowLength, end - start);
            // Only a cut inside the line is moved; the line's last piece keeps its length.
            if (start + length < end) {
                // Looks for the last space in the 256 characters before the cut; length is
                // maxRowLength here, so that window lies inside the row. Example: a line of 5000
                // with a space 100 into the window that starts at 1792 gives length 2048 - 256 +
                // 101 = 1893, so the row ends just after the space.
                const qsizetype blank =
                    text.mid(start + length - breakSearchLength, breakSearchLength)
                        .lastIndexOf(u' ');
                // With no space in the window, the cut moves back one character when it would
                // split a surrogate pair.
                if (blank >= 0)
                    length = length - breakSearchLength + blank + 1;
                else if (QChar::isHighSurrogate(text[start + length - 1].unicode()))
                    --length;
            }
            appendRow(start, length);
            start += length;
        }
    };

    qsizetype pos = m_indexedUpTo;
    while (pos < sliceEnd) {
        // Searches only up to sliceEnd, so a turn reads no more than its slice.
        const qsizetype lineBreak = text.mid(pos, sliceEnd - pos).indexOf(u'\n');
        if (lineBreak >= 0) {
            addLine(pos, pos + lineBreak);
            pos += lineBreak + 1;
            continue;
        }
        // The slice reaches the end of the text, so what is left is the last line, which has no
        // line break.
        if (sliceEnd == size) {
            addLine(pos, size);
            pos = size;
        } else {
            // The line goes on past this slice: take its whole rows now, the rest next time.
            const qsizetype whole = (sliceEnd - pos) / maxRowLength * maxRowLength;
            // Example: 5000 characters of the line in this slice give whole = 4096. With fewer
            // than 2048 left nothing is taken, and the next turn, whose slice starts at the same
            // pos, reads on.
            if (whole > 0)
                addLine(pos, pos + whole);
            pos += whole;
        }
        break;
    }
    m_indexedUpTo = pos;
    // Everything is read, so indexing is over and indexingFinished is sent; otherwise the timer
    // brings the next slice on the next turn of the event loop.
    if (m_indexedUpTo >= size) {
        // A final line break opens an empty last line, as in an editor.
        if (size > 0 && text[size - 1] == u'\n')
            appendRow(size, 0);
        m_indexPending = false;
        emit indexingFinished();
    } else {
        m_indexTimer.start();
    }
    // The scroll range grows with each slice.
    updateScrollRange();
    viewport()->update();
}

void PreviewTextView::resetLayouts()
{
    m_layouts.clear();
    m_layoutWidth = contentWidth();
    // Every row is measured again at the new width or font, and the heights start again from
    // estimates.
    std::fill(m_measured.begin(), m_measured.end(), false);
    // The index is built afresh; clear gives it its slot 0 before the appends.
    HeightIndex heights;
    heights.clear();
    for (const Row &row : m_rows)
        heights.append(estimatedHeight(row.length));
    m_heights = std::move(heights);
    // The rows in view are measured at once, not at the next paint: a range from estimates
    // alone could hide the scroll bar that the measured rows need, whose showing narrows the
    // view and so estimates again, and the bar would come and go without end.
    layoutVisibleRows();
    updateScrollRange();
    viewport()->update();
}

QTextLayout &PreviewTextView::layoutOf(qsizetype row)
{
    // A cached layout is always at the current width, since width changes clear the cache.
    if (const auto it = m_layouts.constFind(row); it != m_layouts.constEnd())
        return **it;
    // The cache can be emptied here, so a reference this returns holds only until the next
    // layoutOf call.
    if (m_layouts.size() >= maxCachedLayouts)
        m_layouts.clear();
    const Row &r = m_rows[size_t(row)];
    auto layout = std::make_shared<QTextLayout>(shownText(m_text.mid(r.start, r.length)), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab stops fall every four space widths.
    option.setTabStopDistance(4 * QFontMetricsF(m_font).horizontalAdvance(u' '));
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal width = contentWidth();
    qreal height = 0;
    layout->beginLayout();
    // Each wrapped line gets the full width and is placed under the one before, so height ends as
    // the sum of their heights.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout->endLayout();
    // Only a row's first layout writes its height, because later layouts at the same width give
    // the same height; an empty row still counts one line height.
    if (!m_measured[size_t(row)]) {
        m_measured[size_t(row)] = true;
        m_heights.set(row, std::max(height, m_lineHeight));
    }
    m_layouts.insert(row, layout);
    return *layout;
}

void PreviewTextView::layoutVisibleRows()
{
    if (m_rows.empty())
        return;
    // Measuring rows may change their heights; the top row and the offset into it stay put.
    for (int pass = 0; pass < 4; ++pass) {
        // Up to four passes: corrected heights can pull more rows into view or push some out, and
        // those need measuring too; after four passes the view is left as it stands.
        const double top = verticalScrollBar()->value();
        const qsizetype first = m_heights.rowAt(top);
        // offset is how far the top row is scrolled past its own top.
        const double offset = top - m_heights.prefix(first);
        bool changed = false;
        double y = -offset;
        // Rows are walked from the top one down until their heights pass the bottom of the
        // viewport.
        for (qsizetype row = first; row < m_heights.size() && y < viewport()->height(); ++row) {
            const double before = m_heights.height(row);
            layoutOf(row);
            changed = changed || m_heights.height(row) != before;
            y += m_heights.height(row);
        }
        if (!changed)
            return;
        updateScrollRange();
        // Signals are blocked so that this correction moves no content through scrollContentsBy;
        // the value is set back to the top row's start plus offset in case the new range moved it.
        const QSignalBlocker blocker(verticalScrollBar());
        verticalScrollBar()->setValue(int(std::lround(m_heights.prefix(first) + offset)));
    }
}

void PreviewTextView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    // Example: rows totalling 1000.4 pixels in a 300-pixel viewport give a maximum of 701, and
    // content shorter than the viewport gives 0.
    const int maximum = std::max(0, int(std::ceil(m_heights.total())) - viewport()->height());
    bar->setRange(0, maximum);
    bar->setPageStep(viewport()->height());
    // One wheel or arrow step moves three lines.
    bar->setSingleStep(int(std::ceil(m_lineHeight)) * 3);
}

void PreviewTextView::paintEvent(QPaintEvent *)
{
    // A width change since the last layout redoes every layout before painting.
    if (m_layoutWidth != contentWidth())
        resetLayouts();
    // Rows in view are measured before drawing, so the heights that y advances by are real.
    layoutVisibleRows();
    QPainter painter(viewport());
    painter.setPen(m_textColor);
    painter.setFont(m_font);
    if (m_rows.empty())
        return;
    const qsizetype selectionStart = std::min(m_anchor, m_cursor);
    const qsizetype selectionEnd = std::max(m_anchor, m_cursor);
    QTextCharFormat selected;
    selected.setBackground(m_selectionColor);
    selected.setForeground(m_textColor);

    const double top = verticalScrollBar()->value();
    const qsizetype first = m_heights.rowAt(top);
    // y starts negative when the top row is partly scrolled off.
    double y = m_heights.prefix(first) - top;
    for (qsizetype row = first; row < m_heights.size() && y < viewport()->height(); ++row) {
        QTextLayout &layout = layoutOf(row);
        const Row &r = m_rows[size_t(row)];
        QList<QTextLayout::FormatRange> selections;
        // The selection is clipped to the row and made row-relative. Example: a selection of [10,
        // 30) and a row that starts at 20 with length 50 give the range 0 to 10 in the row.
        const qsizetype from = std::max(selectionStart, r.start) - r.start;
        const qsizetype to = std::min(selectionEnd, r.start + r.length) - r.start;
        if (to > from)
            selections.append({int(from), int(to - from), selected});
        layout.draw(&painter, QPointF(0, y), selections);
        y += m_heights.height(row);
    }
}

void PreviewTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Layouts wrap to the viewport width, so a new width means new layouts.
    if (m_layoutWidth != contentWidth())
        resetLayouts();
    updateScrollRange();
}

void PreviewTextView::scrollContentsBy(int, int)
{
    // Rows are drawn from the scroll value at paint time, so a repaint is all a scroll needs.
    viewport()->update();
}

qsizetype PreviewTextView::positionAt(const QPoint &point)
{
    if (m_rows.empty())
        return 0;
    // Content coordinate; a point above the viewport counts as its top edge.
    const double y = verticalScrollBar()->value() + std::max(0, point.y());
    const qsizetype row = m_heights.rowAt(y);
    QTextLayout &layout = layoutOf(row);
    const Row &r = m_rows[size_t(row)];
    const double local = y - m_heights.prefix(row);
    // Below the bottom of the last row, the position is the end of that row.
    if (local >= m_heights.height(row) && row == m_heights.size() - 1)
        return r.start + r.length;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Picks the wrapped line that holds local, or the row's last line for a point below them
        // all; xToCursor gives a row-relative position.
        if (local < line.y() + line.height() || i == layout.lineCount() - 1)
            return r.start + line.xToCursor(point.x());
    }
    return r.start;
}

QString PreviewTextView::selectedText() const
{
    const qsizetype start = std::min(m_anchor, m_cursor);
    const qsizetype end = std::max(m_anchor, m_cursor);
    // An empty selection gives an empty string.
    return m_text.mid(start, end - start);
}

void PreviewTextView::select(qsizetype start, qsizetype end)
{
    // Both ends are clamped to the text; start may come after end, and the selection is the span
    // between them.
    m_anchor = std::clamp<qsizetype>(start, 0, m_text.size());
    m_cursor = std::clamp<qsizetype>(end, 0, m_text.size());
    viewport()->update();
}

void PreviewTextView::selectAll()
{
    select(0, m_text.size());
}

void PreviewTextView::copy() const
{
    // An empty selection copies nothing and leaves the clipboard as it was.
    if (m_anchor != m_cursor)
        QGuiApplication::clipboard()->setText(selectedText());
}

void PreviewTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const qsizetype position = positionAt(event->position().toPoint());
    // With Shift the anchor stays, so the selection extends to the click.
    if (!event->modifiers().testFlag(Qt::ShiftModifier))
        m_anchor = position;
    m_cursor = position;
    m_selecting = true;
    viewport()->update();
}

void PreviewTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    QScrollBar *bar = verticalScrollBar();
    // Dragging above or below the viewport scrolls one line per move event, and the point is
    // clamped inside so the cursor lands on the edge row.
    if (point.y() < 0)
        bar->setValue(bar->value() - int(m_lineHeight));
    else if (point.y() > viewport()->height())
        bar->setValue(bar->value() + int(m_lineHeight));
    m_cursor = positionAt(QPoint(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1)));
    viewport()->update();
}

void PreviewTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_selecting = false;
}

void PreviewTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_rows.empty())
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // The word under the pointer, found within its row.
    const qsizetype position = positionAt(event->position().toPoint());
    // The row comes from the unclamped pointer y and the position from positionAt, so offset is
    // clamped into the row.
    const double y = verticalScrollBar()->value() + event->position().y();
    const Row &r = m_rows[size_t(m_heights.rowAt(y))];
    const QString rowText = m_text.mid(r.start, r.length);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, rowText);
    const qsizetype offset = std::clamp<qsizetype>(position - r.start, 0, rowText.size());
    words.setPosition(offset);
    // At a boundary the word starts at offset, otherwise at the boundary before it. A -1 from the
    // finder means there is none, so start falls back to the row start and end to the row end.
    qsizetype start = words.isAtBoundary() ? offset : words.toPreviousBoundary();
    words.setPosition(offset);
    qsizetype end = words.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = rowText.size();
    select(r.start + start, r.start + end);
}

void PreviewTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Other keys are ignored, so they pass on to the parent widget.
    event->ignore();
}

void PreviewTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("Copy"), this, &PreviewTextView::copy);
    // Copy is shown but disabled when nothing is selected.
    copyAction->setEnabled(m_anchor != m_cursor);
    menu.addAction(tr("Select All"), this, &PreviewTextView::selectAll);
    menu.exec(event->globalPos());
}

} // namespace tolvi
