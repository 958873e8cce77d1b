#include "FeatureHistoryUI/preview/PreviewTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace tolvi {
namespace {

TEST(HeightIndex, SumsAndFindsRowsAfterUpdates)
{
    HeightIndex index;
    index.clear();
    std::mt19937 random(7);
    std::vector<double> heights;
    for (int i = 0; i < 1000; ++i) {
        heights.push_back(double(1 + random() % 40));
        index.append(heights.back());
    }
    for (int i = 0; i < 200; ++i) {
        const size_t row = random() % heights.size();
        heights[row] = double(1 + random() % 40);
        index.set(qsizetype(row), heights[row]);
    }
    double sum = 0;
    for (size_t row = 0; row < heights.size(); ++row) {
        ASSERT_DOUBLE_EQ(index.prefix(qsizetype(row)), sum);
        EXPECT_EQ(index.rowAt(sum), qsizetype(row));
        EXPECT_EQ(index.rowAt(sum + heights[row] - 0.5), qsizetype(row));
        sum += heights[row];
    }
    EXPECT_DOUBLE_EQ(index.total(), sum);
    EXPECT_EQ(index.rowAt(sum + 100), qsizetype(heights.size() - 1));
}

class PreviewText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(360, 240);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void finishIndexing()
    {
        if (!view.isFullyIndexed()) {
            QSignalSpy done(&view, &PreviewTextView::indexingFinished);
            ASSERT_TRUE(done.wait(10000));
        }
    }

    PreviewTextView view;
};

TEST_F(PreviewText, CutsTheTextIntoRowsAtLineBreaksAndLongLinesIntoPieces)
{
    struct Case
    {
        QString text;
        qsizetype rows;
    };
    const QString longLine(PreviewTextView::maxRowLength * 3 + 10, u'x');
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("one line"), 1},
        {QStringLiteral("a\nb\r\nc"), 3},
        {QStringLiteral("ends with a break\n"), 2},
        {QStringLiteral("\n\n"), 3},
        {longLine, 4},
        {QStringLiteral("head\n") + longLine + QStringLiteral("\ntail"), 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        view.setText(c.text);
        finishIndexing();
        EXPECT_EQ(view.rowCount(), c.rows);
        view.selectAll();
        EXPECT_EQ(view.selectedText(), c.text);
    }
}

TEST_F(PreviewText, ATextIsShownPastItsNulsAndCopiedAsItIs)
{
    // How much the view draws in the colour of its text.
    auto ink = [&] {
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.viewport()->render(&image);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    view.setTextColor(Qt::black);
    // The NUL takes the place of a replacement character: the text past it is shown, and
    // the NUL is seen.
    view.setText(QStringLiteral("beforeafter"));
    const int withoutNul = ink();
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    view.setText(withNul);
    EXPECT_GT(ink(), withoutNul + 5);
    view.selectAll();
    EXPECT_EQ(view.selectedText(), withNul);
}

TEST_F(PreviewText, AHugeTextShowsAtOnceAndIsReadInSlices)
{
    QString text;
    const QString line = QStringLiteral("a line of some length, as logs and dumps have them\n");
    while (text.size() < PreviewTextView::indexSliceLength * 3)
        text += line;
    view.setText(text);
    EXPECT_FALSE(view.isFullyIndexed());
    const qsizetype firstRows = view.rowCount();
    EXPECT_GT(firstRows, 0);
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.viewport()->render(&image);
    finishIndexing();
    EXPECT_EQ(view.rowCount(), text.count(u'\n') + 1);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 1000);
    // Scrolling to the end shows the last rows.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.viewport()->render(&image);
    view.selectAll();
    EXPECT_EQ(view.selectedText().size(), text.size());
}

// The rest of a text whose start is shown: the rows come out as for the whole text given at
// once, and the reader keeps their place and selection in the start.
TEST_F(PreviewText, ExtendingTheStartKeepsThePlaceAndEndsAsTheWholeText)
{
    QString whole;
    for (int i = 0; whole.size() < 300000; ++i)
        whole += QStringLiteral("line %1 with a few more words in it\n").arg(i);
    const QString oneLine(PreviewTextView::maxRowLength * 5 + 77, u'w');
    struct Case
    {
        const char *name;
        QString text;
        qsizetype startLength;
    };
    const Case cases[] = {
        {"cut inside a line", whole, 100003},
        {"cut after a line break", whole, whole.indexOf(u'\n', 5000) + 1},
        {"one long line", oneLine, PreviewTextView::maxRowLength * 2 + 5},
        {"nothing shown yet", whole, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.setText(c.text);
        finishIndexing();
        const qsizetype wholeRows = view.rowCount();

        // The start, with the mark that more follows, as the preview shows it.
        view.setText(c.text.left(c.startLength) + QStringLiteral("\n…"));
        finishIndexing();
        const int place = std::min(view.verticalScrollBar()->maximum(), 400);
        view.verticalScrollBar()->setValue(place);
        view.select(0, std::min<qsizetype>(c.startLength, 9));
        const QString selected = view.selectedText();

        view.extendText(c.text, c.startLength);
        EXPECT_EQ(view.verticalScrollBar()->value(), place);
        EXPECT_EQ(view.selectedText(), selected);
        finishIndexing();
        EXPECT_EQ(view.text(), c.text);
        EXPECT_EQ(view.rowCount(), wholeRows);
        EXPECT_EQ(view.verticalScrollBar()->value(), place);
        view.selectAll();
        EXPECT_EQ(view.selectedText(), c.text);
    }
}

// A text about as tall as the view: the estimates before measuring say it fits, the measured
// rows say it does not. The scroll bar appears once and stays; it must not come and go (each
// showing narrows the view, which made the rows be estimated again).
TEST_F(PreviewText, ATextAboutAsTallAsTheViewSettlesOnItsScrollBar)
{
    const QFontMetricsF metrics(view.textFont());
    QScrollBar *bar = view.verticalScrollBar();
    const qreal narrow = view.viewport()->width() - bar->sizeHint().width();
    // Lines of wide letters that the average width says fit on one row even beside the
    // scroll bar; measured, each takes two.
    const QString line(qsizetype(narrow / metrics.averageCharWidth()) - 1, u'W');
    ASSERT_GT(metrics.horizontalAdvance(line), view.viewport()->width());
    const int lines = int(view.viewport()->height() / metrics.lineSpacing()) - 1;
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text.append(line);

    struct VisibilityChanges : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                ++count;
            return false;
        }
    } changes;
    bar->installEventFilter(&changes);
    view.setText(text.join(u'\n'));
    for (int i = 0; i < 20; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_LE(changes.count, 1);
}

TEST_F(PreviewText, DraggingSelectsAndCopyPutsTheSelectionOnTheClipboard)
{
    view.setText(QStringLiteral("first words here\nsecond line"));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(1, 5));
    QTest::mouseMove(view.viewport(), QPoint(300, 5));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(view.selectedText(), QStringLiteral("first words here"));
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first words here"));
    view.select(6, 11);
    EXPECT_EQ(view.selectedText(), QStringLiteral("words"));
}

} // namespace
} // namespace tolvi
