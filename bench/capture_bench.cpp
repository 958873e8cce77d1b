// The capture pipeline on a real X display, set up as the program sets it up (the changes
// read one after another, media stored on the capture thread), from the moment the
// selection changed to the committed row: from PasteboardMonitor::pollOnce() after another
// client took the clipboard until the item is told as captured (the poll interval comes on
// top). Also the cost of a poll with no change.
// Runs on DISPLAY when set, else on a private Xvfb it starts; needs xclip. The data folder
// and the Trash are private to the run.

#include "support/RealisticHistory.h"

#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/PasteboardMonitor.h"
#include "clipboard/VideoStorage.h"
#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/Clock.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/linux/desktop/DesktopEntryDirectory.h"
#include "platform/linux/files/FreedesktopTrash.h"
#include "platform/linux/media/FfmpegVideoFrameExtractor.h"
#include "platform/linux/media/QtImageCodec.h"
#include "platform/x11/X11CopySource.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11WindowSystem.h"
#include "system/SettingsStore.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

using namespace tolvi;
using namespace std::chrono_literals;

namespace {

struct Pipeline
{
    Pipeline()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
        QDir().mkpath(dataFolder());
        database = std::make_unique<AppDatabase>(dataFolder() + QStringLiteral("/tolvi.sqlite"));
        repository = std::make_unique<RowkitClipboardRepository>(*database);
        windows = std::make_unique<X11WindowSystem>(applications);
        settings = std::make_unique<SettingsStore>(defaults, applications);
        monitor = std::make_unique<PasteboardMonitor>(
            changes, RecordingPolicy(*settings, std::make_unique<X11CopySource>(changes, *windows)),
            std::make_shared<OwnWriteTracker>(), *repository,
            HistoryMedia(ImageStorage(dataFolder(), codec, trash),
                         VideoStorage(dataFolder(), frames, codec, trash),
                         AudioStorage(dataFolder(), trash)),
            Clock::system(), Scheduler::mainThread(), std::make_unique<CaptureThread>());
        QObject::connect(monitor.get(), &PasteboardMonitor::itemCaptured, [this] { ++captured; });
    }
    QString dataFolder() const { return home.path() + QStringLiteral("/data/Tolvi"); }

    // Another client takes the clipboard with these bytes; returns once the adapter saw it.
    bool offer(const QByteArray &bytes, const QString &target)
    {
        const qint64 before = pasteboard.changeCount();
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-t"), target, QStringLiteral("-i")});
        xclip.write(bytes);
        xclip.closeWriteChannel();
        xclip.waitForFinished(30000);
        QElapsedTimer waited;
        waited.start();
        while (pasteboard.changeCount() == before && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pasteboard.changeCount() != before;
    }

    QTemporaryDir home;
    QtImageCodec codec;
    FreedesktopTrash trash;
    FfmpegVideoFrameExtractor frames;
    DesktopEntryDirectory applications;
    X11Pasteboard pasteboard;
    X11ClipboardChanges changes{pasteboard};
    int captured = 0;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<RowkitClipboardRepository> repository;
    std::unique_ptr<X11WindowSystem> windows;
    InMemoryDefaultsStore defaults;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<PasteboardMonitor> monitor;
};

// Made on first use, and gone before the application object it stands on.
std::unique_ptr<Pipeline> sharedPipeline;

Pipeline &pipeline()
{
    if (!sharedPipeline)
        sharedPipeline = std::make_unique<Pipeline>();
    return *sharedPipeline;
}

void BM_PollWithoutChange(benchmark::State &state)
{
    PasteboardMonitor &monitor = *pipeline().monitor;
    monitor.pollOnce();
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.pollOnce());
}
BENCHMARK(BM_PollWithoutChange);

// A program takes the clipboard and never answers (for 1 s each, twice). Meanwhile the GUI
// thread runs its event loop with a 1 ms timer that also polls: the longest pause between
// two ticks, and the time our own write takes while that owner holds the clipboard.
void BM_GuiPauseWhileAnOwnerNeverAnswers(benchmark::State &state)
{
    Pipeline &p = pipeline();
    qint64 longest = 0;
    qint64 longestWrite = 0;
    for (auto _ : state) {
        QProcess hung;
        hung.start(QStringLiteral(CLIPFEED_PROGRAM),
                   {"--seconds", "30", "--mode", "silent", "UTF8_STRING=never"});
        hung.waitForReadyRead(10000);
        QElapsedTimer sinceTick;
        QElapsedTimer running;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
            p.monitor->pollOnce();
        });
        sinceTick.start();
        running.start();
        ticker.start();
        while (running.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QElapsedTimer write;
        write.start();
        p.pasteboard.write({{PasteboardType::string, "pasted meanwhile"}});
        longestWrite = std::max(longestWrite, write.elapsed());
        hung.kill();
        hung.waitForFinished(3000);
    }
    state.counters["longest_gui_pause_ms"] = double(longest);
    state.counters["own_write_ms"] = double(longestWrite);
}
BENCHMARK(BM_GuiPauseWhileAnOwnerNeverAnswers)->Iterations(2)->Unit(benchmark::kMillisecond);

// Each iteration: new content on the clipboard (not timed), then one timed poll, run from the
// event loop as the program's poll timer runs it. Meanwhile a 1 ms timer on the GUI thread
// keeps the longest pause between two ticks, up to the item told as captured: the longest
// turn of the event loop while reading, storing and saving the copy (median and longest
// over the iterations).
void captureBenchmark(benchmark::State &state, const QString &target,
                      const std::function<QByteArray(int)> &content)
{
    Pipeline &p = pipeline();
    int variant = 0;
    qint64 bytes = 0;
    std::vector<qint64> pauses;
    for (auto _ : state) {
        const QByteArray data = content(++variant);
        bytes = data.size();
        if (!p.offer(data, target)) {
            state.SkipWithError("the clipboard change never arrived");
            return;
        }
        const int before = p.captured;
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(1);
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        const auto start = std::chrono::steady_clock::now();
        sinceTick.start();
        ticker.start();
        QTimer::singleShot(0, [&p] { p.monitor->pollOnce(); });
        while (p.captured == before && std::chrono::steady_clock::now() - start < 30s)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto end = std::chrono::steady_clock::now();
        // The turn that saved the item ends here.
        longest = std::max(longest, sinceTick.elapsed());
        ticker.stop();
        if (p.captured == before) {
            state.SkipWithError("nothing was stored");
            return;
        }
        pauses.push_back(longest);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["content_MB"] = double(bytes) / 1e6;
    if (!pauses.empty()) {
        std::sort(pauses.begin(), pauses.end());
        const size_t middle = pauses.size() / 2;
        state.counters["median_gui_pause_ms"] =
            pauses.size() % 2 ? double(pauses[middle])
                              : double(pauses[middle - 1] + pauses[middle]) / 2;
        state.counters["longest_gui_pause_ms"] = double(pauses.back());
    }
}

void BM_CaptureText1MB(benchmark::State &state)
{
    captureBenchmark(state, QStringLiteral("UTF8_STRING"), [](int variant) {
        QByteArray text;
        text.reserve(1 << 20);
        const QByteArray line = "The quick brown fox jumps over the lazy dog, line ";
        for (int i = 0; text.size() < (1 << 20) - 64; ++i)
            text += line + QByteArray::number(variant) + '.' + QByteArray::number(i) + '\n';
        return text;
    });
}
BENCHMARK(BM_CaptureText1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CaptureScreenshot4K(benchmark::State &state)
{
    captureBenchmark(state, QStringLiteral("image/png"),
                     [](int variant) { return bench::screenshot(3840, 2160, variant); });
}
BENCHMARK(BM_CaptureScreenshot4K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Kept as copied; its thumbnail is made while reading its rows.
void BM_CaptureScreenshot8K(benchmark::State &state)
{
    captureBenchmark(state, QStringLiteral("image/png"),
                     [](int variant) { return bench::screenshot(7680, 4320, variant); });
}
BENCHMARK(BM_CaptureScreenshot8K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Without a display, a private Xvfb serves for the run: the figures are about this
// program, and an X server with nothing else on it disturbs them least.
std::unique_ptr<QProcess> startPrivateDisplay()
{
    auto xvfb = std::make_unique<QProcess>();
    xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    xvfb->start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("3840x2160x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
    if (!xvfb->waitForStarted(10000) || !xvfb->waitForReadyRead(20000))
        return nullptr;
    const QByteArray number = xvfb->readLine().trimmed();
    if (number.isEmpty())
        return nullptr;
    qputenv("DISPLAY", ":" + number);
    return xvfb;
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QProcess> privateDisplay;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        privateDisplay = startPrivateDisplay();
        if (!privateDisplay) {
            std::fprintf(stderr, "capture_bench: no X display, and Xvfb could not be started\n");
            return 1;
        }
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication application(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        sharedPipeline.reset();
    }
    if (privateDisplay) {
        privateDisplay->terminate();
        privateDisplay->waitForFinished(5000);
    }
    return status;
}
