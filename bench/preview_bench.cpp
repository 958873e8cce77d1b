// The history panel's rows and preview pane, on the GUI thread as the panel drives them:
// a selection change to a painted preview for texts from 1 KB to 50 MB (prose and code of a
// realistic mix, each item new to the pane so nothing is cached), an image item whose
// picture is decoded already, and the first frame of a 4K screenshot not decoded yet; the
// paint of a screenful of rows; and, off the GUI thread, the decode of a 4K screenshot at
// the size the pane shows it and the reading of a 50 MB text into rows.

#include "DesignSystem/TolviThemeManager.h"
#include "FeatureHistoryUI/HistoryItemRowDelegate.h"
#include "FeatureHistoryUI/HistoryListRoles.h"
#include "FeatureHistoryUI/preview/PreviewImageLoader.h"
#include "FeatureHistoryUI/preview/PreviewPaneView.h"
#include "FeatureHistoryUI/preview/PreviewPictureView.h"
#include "FeatureHistoryUI/preview/PreviewTextView.h"
#include "FeatureHistoryUI/preview/PreviewWorkers.h"
#include "support/RealisticHistory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace tolvi;

namespace {

const QDateTime now = QDateTime::currentDateTimeUtc();

// Prose paragraphs with code blocks between them, as long texts people copy are.
QString realisticText(qsizetype size, std::mt19937 &random)
{
    static std::mt19937 vocabularySeed(11);
    static const bench::Vocabulary words(vocabularySeed);
    QString text;
    text.reserve(size + 4096);
    while (text.size() < size) {
        if (random() % 5 == 0) {
            text += bench::codeSnippet(random, words);
        } else {
            for (int line = 0, lines = 1 + int(random() % 6); line < lines; ++line)
                text += words.sentence(random, 6 + int(random() % 18)) + QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    }
    text.truncate(size);
    return text;
}

ClipboardItem textItem(const QString &text, qint64 id)
{
    ClipboardItem item{.id = id, .kind = ClipboardItemKind::text, .textContent = text};
    item.previewTitle = text.left(120);
    item.contentHash = QStringLiteral("bench-%1").arg(id);
    item.byteSize = text.size();
    item.sourceAppName = QStringLiteral("Text Editor");
    item.lastCopiedAt = now.addSecs(-id % 5000);
    item.createdAt = item.lastCopiedAt;
    return item;
}

struct PaneFixture
{
    PaneFixture(const QString &dataFolder = QDir::tempPath())
        : pane(TolviThemeManager::shared(), dataFolder)
    {
        pane.resize(399, 436);
        pane.show();
        QCoreApplication::processEvents();
        frame = QImage(pane.size(), QImage::Format_ARGB32_Premultiplied);
    }

    // One frame: the posted layout work, then the paint.
    void paint()
    {
        QCoreApplication::sendPostedEvents();
        pane.render(&frame);
    }

    PreviewPaneView pane;
    QImage frame;
};

void BM_SelectTextAndPaint(benchmark::State &state)
{
    const qsizetype size = state.range(0);
    std::mt19937 random(42);
    const QString texts[2] = {realisticText(size, random), realisticText(size, random)};
    PaneFixture fixture;
    qint64 id = 0;
    for (auto _ : state) {
        // A different item each time (its counts are not cached): the worst case.
        ++id;
        fixture.pane.setItem(textItem(texts[id % 2], id), now);
        fixture.paint();
    }
    state.counters["chars"] = double(size);
    previewThreadPool().waitForDone();
}
BENCHMARK(BM_SelectTextAndPaint)
    ->Arg(1024)
    ->Arg(64 * 1024)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(50 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadHugeTextIntoRows(benchmark::State &state)
{
    std::mt19937 random(7);
    const QString text = realisticText(50 * 1024 * 1024, random);
    PreviewTextView view;
    view.resize(367, 300);
    int slices = 0;
    double longestSliceMs = 0;
    for (auto _ : state) {
        QElapsedTimer first;
        first.start();
        view.setText(text);
        longestSliceMs = std::max(longestSliceMs, first.nsecsElapsed() / 1e6);
        slices = 1;
        while (!view.isFullyIndexed()) {
            // The slices the event loop runs one by one, each a turn of the loop.
            QElapsedTimer slice;
            slice.start();
            QCoreApplication::processEvents();
            longestSliceMs = std::max(longestSliceMs, slice.nsecsElapsed() / 1e6);
            ++slices;
        }
    }
    state.counters["slices"] = slices;
    state.counters["rows"] = double(view.rowCount());
    state.counters["longest_slice_ms"] = longestSliceMs;
}
BENCHMARK(BM_ReadHugeTextIntoRows)->Unit(benchmark::kMillisecond)->Iterations(3);

QString writeScreenshot(const QString &folder, const QString &name, int width, int height)
{
    QDir(folder).mkpath(QStringLiteral("Images"));
    const QString path = folder + QStringLiteral("/Images/") + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bench::screenshot(width, height, 1));
    return path;
}

void BM_Decode4KScreenshotForThePane(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = writeScreenshot(folder.path(), QStringLiteral("4k.png"), 3840, 2160);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePreviewImage(path, QSize(367, 300)));
}
BENCHMARK(BM_Decode4KScreenshotForThePane)->Unit(benchmark::kMillisecond);

// An 8K screenshot is read row by row into the pane's size; for comparison, what reading it
// whole and scaling it (Qt's reader with no memory limit) costs.
void BM_Decode8KScreenshotForThePane(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = writeScreenshot(folder.path(), QStringLiteral("8k.png"), 7680, 4320);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePreviewImage(path, QSize(367, 300)));
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
}
BENCHMARK(BM_Decode8KScreenshotForThePane)->Unit(benchmark::kMillisecond);

void BM_Decode8KScreenshotWholeThenScaled(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = writeScreenshot(folder.path(), QStringLiteral("8k.png"), 7680, 4320);
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setAllocationLimit(0);
        benchmark::DoNotOptimize(
            reader.read().scaled(QSize(367, 300), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}
BENCHMARK(BM_Decode8KScreenshotWholeThenScaled)->Unit(benchmark::kMillisecond);

ClipboardItem imageItem(const QString &relativePath, qint64 id)
{
    ClipboardItem item{
        .id = id, .kind = ClipboardItemKind::image, .imageRelativePath = relativePath};
    item.previewTitle = QStringLiteral("Image 3840 × 2160");
    item.contentHash = QStringLiteral("image-%1").arg(id);
    item.lastCopiedAt = now;
    return item;
}

// Selecting a 4K screenshot nobody has decoded yet: the GUI thread only queues the decode
// and paints (the previous picture, then the placeholder's place).
void BM_Select4KImageFirstFrame(benchmark::State &state)
{
    QTemporaryDir folder;
    writeScreenshot(folder.path(), QStringLiteral("4k.png"), 3840, 2160);
    PreviewImageLoader loader;
    PreviewPaneView pane(TolviThemeManager::shared(), folder.path(), nullptr, &loader);
    pane.resize(399, 436);
    pane.show();
    QImage frame(pane.size(), QImage::Format_ARGB32_Premultiplied);
    qint64 id = 0;
    for (auto _ : state) {
        loader.clear();
        pane.setItem(imageItem(QStringLiteral("Images/4k.png"), ++id), now);
        QCoreApplication::sendPostedEvents();
        pane.render(&frame);
        state.PauseTiming();
        previewThreadPool().waitForDone();
        pane.setItem(std::nullopt, now);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Select4KImageFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arrowing back to a screenshot shown before: drawn from the cache in the first frame.
void BM_SelectDecodedImageAndPaint(benchmark::State &state)
{
    QTemporaryDir folder;
    writeScreenshot(folder.path(), QStringLiteral("4k.png"), 3840, 2160);
    PreviewImageLoader loader;
    PreviewPaneView pane(TolviThemeManager::shared(), folder.path(), nullptr, &loader);
    pane.resize(399, 436);
    pane.show();
    QCoreApplication::processEvents();
    pane.setItem(imageItem(QStringLiteral("Images/4k.png"), 1), now);
    while (pane.imageView()->isShowingFallback())
        QTest::qWait(5);
    QImage frame(pane.size(), QImage::Format_ARGB32_Premultiplied);
    qint64 id = 1;
    for (auto _ : state) {
        pane.setItem(textItem(QStringLiteral("between"), 1000000 + id), now);
        pane.setItem(imageItem(QStringLiteral("Images/4k.png"), ++id), now);
        QCoreApplication::sendPostedEvents();
        pane.render(&frame);
    }
}
BENCHMARK(BM_SelectDecodedImageAndPaint)->Unit(benchmark::kMicrosecond);

// A screenful of the panel's list: two headers and ten rows of every kind, one selected and
// one hovered, with their slot keycaps.
void BM_PaintScreenOfRows(benchmark::State &state)
{
    std::mt19937 random(3);
    std::mt19937 vocabularySeed(11);
    const bench::Vocabulary words(vocabularySeed);
    QStandardItemModel model;
    const auto header = [&](const QString &word) {
        auto *row = new QStandardItem;
        row->setData(word, SectionHeaderRole);
        model.appendRow(row);
    };
    header(QStringLiteral("Pinned"));
    for (int i = 0; i < 10; ++i) {
        if (i == 2)
            header(QStringLiteral("Recent"));
        ClipboardItem item = bench::makeItem(i + 1, random, words, now.addSecs(-60 * i), false);
        item.isPinned = i < 2;
        auto *row = new QStandardItem;
        row->setData(QVariant::fromValue(item), HistoryItemRole);
        row->setData(i < 9 ? i + 1 : 0, QuickPasteSlotRole);
        row->setData(QString(), SectionHeaderRole);
        row->setData(now, ReferenceDateRole);
        model.appendRow(row);
    }
    HistoryItemRowDelegate delegate(TolviThemeManager::shared(), [](int slot) {
        return std::optional<QString>(QStringLiteral("⌘%1").arg(slot));
    });
    QImage frame(360, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        int y = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            QStyleOptionViewItem option;
            option.state = QStyle::State_Enabled;
            if (row == 1)
                option.state |= QStyle::State_Selected;
            if (row == 4)
                option.state |= QStyle::State_MouseOver;
            const int height = delegate.sizeHint(option, index).height();
            option.rect = QRect(0, y, 360, height);
            delegate.paint(&painter, option, index);
            y += height;
        }
    }
}
BENCHMARK(BM_PaintScreenOfRows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
