// The history panel's share of the GUI thread while it is open over a realistic history:
// a copy arriving (the commit, then the delivery of the re-fetched list: view model, list
// model diff, panel update, then the repaint; each its own turn of the event loop, the
// longest is the stall a user could feel), and a search result arriving (delivery, list
// model reset and repaint). Offscreen, the panel's widgets as the program builds them.

#include "FeatureHistoryUI/ClipboardListViewModel.h"
#include "FeatureHistoryUI/HistoryPanelView.h"
#include "FeatureHistoryUI/preview/PreviewPaneView.h"
#include "FeatureHistoryUI/preview/PreviewTextView.h"
#include "clipboard/PasteBackCoordinator.h"
#include "database/AppDatabase.h"
#include "database/ClipboardItemRecord.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/SyntheticInput.h"
#include "platform/Trash.h"
#include "platform/linux/AllocatorTuning.h"
#include "platform/linux/media/FfmpegVideoFrameExtractor.h"
#include "platform/linux/media/QtImageCodec.h"
#include "support/RealisticHistory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <utility>

#include <time.h>

using namespace tolvi;

namespace {

using Clock = std::chrono::steady_clock;

class NoPasteboard final : public Pasteboard
{
public:
    qint64 changeCount() const override { return 0; }
    QStringList types() const override { return {}; }
    std::optional<QString> string(const QString &) const override { return {}; }
    std::optional<QByteArray> data(const QString &) const override { return {}; }
    QList<QUrl> fileURLs() const override { return {}; }
    qint64 clearContents() override { return 0; }
    bool write(const std::vector<Item> &) override { return true; }
    bool writeFileURLs(const QList<QUrl> &) override { return true; }
};
class NoWindows final : public WindowSystem
{
public:
    std::optional<RunningApp> frontmostApp() const override { return {}; }
    bool activate(const RunningApp &) override { return false; }
};
class NoInput final : public SyntheticInput
{
public:
    bool isAvailable() const override { return false; }
    bool postPasteChord(PasteChord) override { return false; }
};
class NoTrash final : public Trash
{
public:
    bool moveToTrash(const QString &) override { return true; }
};

QTemporaryDir &scratch()
{
    static QTemporaryDir folder;
    return folder;
}

QString templateDatabase(int count)
{
    const QString path = scratch().filePath(QStringLiteral("panel-%1.sqlite").arg(count));
    if (!QFile::exists(path)) {
        AppDatabase database(path);
        bench::HistoryShape shape;
        shape.items = count;
        bench::fill(database, shape, QDateTime::currentDateTimeUtc());
    }
    return path;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times every event the event loop hands out (timers, posted events, paints): the longest
// one since the last reset is the longest turn of the GUI thread.
class TurnTimingApplication final : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const auto start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        m_longest = std::max(m_longest, msSince(start));
        --m_depth;
        return handled;
    }
    double takeLongest() { return std::exchange(m_longest, 0.0); }

private:
    int m_depth = 0;
    double m_longest = 0;
};

TurnTimingApplication &timingApp()
{
    return static_cast<TurnTimingApplication &>(*QCoreApplication::instance());
}

// The program's view model and an open panel over a copy of the template history.
struct OpenPanel
{
    explicit OpenPanel(int count)
    {
        const QString path = scratch().filePath(QStringLiteral("open-%1.sqlite").arg(count));
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::copy(templateDatabase(count), path);
        database = std::make_unique<AppDatabase>(path);
        repository = std::make_unique<RowkitClipboardRepository>(*database);
        const QString base = scratch().path();
        coordinator = std::make_unique<PasteBackCoordinator>(
            ClipboardPasteboardWriter(
                ImageStorage(base, codec, trash), VideoStorage(base, frames, codec, trash),
                AudioStorage(base, trash), std::make_shared<OwnWriteTracker>()),
            pasteboard, windows, input,
            PasteBackCoordinator::Permission{[] { return false; }, [](const QString &) {}},
            Scheduler::mainThread());
        viewModel = std::make_unique<ClipboardListViewModel>(
            *repository, *coordinator, pasteboard, ImageStorage(base, codec, trash),
            VideoStorage(base, frames, codec, trash), AudioStorage(base, trash),
            Scheduler::mainThread());
        settle([&] { return viewModel->items().size() >= count; });
        HistoryPanelView::Services services = HistoryPanelView::Services::standard();
        services.dataFolder = base; // where the items' media are
        panel = std::make_unique<HistoryPanelView>(
            *viewModel, [] {}, std::move(services));
        panel->show();
        settle([] { return false; }, 300);
    }
    // Runs the event loop until `done` or the time is up.
    void settle(const std::function<bool()> &done, int ms = 20000)
    {
        const auto start = Clock::now();
        while (!done() && msSince(start) < ms) {
            database->dbWriter()->waitForObservations();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    QtImageCodec codec;
    NoTrash trash;
    FfmpegVideoFrameExtractor frames;
    NoPasteboard pasteboard;
    NoWindows windows;
    NoInput input;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<RowkitClipboardRepository> repository;
    std::unique_ptr<PasteBackCoordinator> coordinator;
    std::unique_ptr<ClipboardListViewModel> viewModel;
    std::unique_ptr<HistoryPanelView> panel;
};

void report(benchmark::State &state, std::vector<double> ms, const char *name)
{
    std::sort(ms.begin(), ms.end());
    state.counters[std::string(name) + "_median_ms"] = ms[ms.size() / 2];
    state.counters[std::string(name) + "_max_ms"] = ms.back();
}

// report() with the 99th percentile, for series long enough to have one.
void reportTail(benchmark::State &state, std::vector<double> ms, const char *name)
{
    report(state, ms, name);
    std::sort(ms.begin(), ms.end());
    state.counters[std::string(name) + "_p99_ms"] =
        ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// This thread's CPU time: unlike the wall time, it leaves out what the thread waited for.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// A copy arriving while the panel is open: the longest single turn of the GUI thread.
void BM_CopyWhilePanelOpen(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    std::mt19937 random(11);
    const bench::Vocabulary words(random);
    int index = 3000000;
    std::vector<double> commit, delivery, repaint, later, longest;
    for (auto _ : state) {
        const ClipboardItem item =
            bench::makeItem(index++, random, words, QDateTime::currentDateTimeUtc(), false);
        auto start = Clock::now();
        open.repository->insertOrBumpDuplicate(item);
        commit.push_back(msSince(start));
        open.database->dbWriter()->waitForObservations(); // the re-fetch, off the GUI thread
        start = Clock::now();
        QCoreApplication::sendPostedEvents(); // the delivery: view model, diff, panel
        delivery.push_back(msSince(start));
        start = Clock::now();
        QCoreApplication::processEvents(); // layout and repaint
        open.panel->repaint();
        repaint.push_back(msSince(start));
        // What follows on later turns (the list laid out in batches, the old list freed).
        timingApp().takeLongest();
        open.settle([] { return false; }, 150);
        later.push_back(timingApp().takeLongest());
        longest.push_back(std::max({commit.back(), delivery.back(), repaint.back(), later.back()}));
    }
    // The store's quiet-period release once the history has been quiet for a moment: how
    // long giving the freed heap back takes after these copies, and the longest repaint of
    // the panel while it runs on a worker thread.
    const auto trimStart = Clock::now();
    std::atomic<bool> trimmed = false;
    QThreadPool::globalInstance()->start([&trimmed] {
        AllocatorTuning::returnFreeHeap();
        trimmed = true;
    });
    double longestDuringTrim = 0;
    while (!trimmed) {
        const auto start = Clock::now();
        open.panel->repaint();
        longestDuringTrim = std::max(longestDuringTrim, msSince(start));
    }
    state.counters["heap_trim_ms"] = msSince(trimStart);
    state.counters["repaint_during_trim_max_ms"] = longestDuringTrim;
    report(state, later, "later_turns");
    report(state, commit, "commit");
    report(state, delivery, "delivery");
    report(state, repaint, "repaint");
    report(state, longest, "longest_turn");
}

// Many copies arriving while the panel is open, timed as the store's commit on the GUI
// thread alone (wall time, and that thread's CPU time, which leaves out waits for a core,
// a lock or the disk). Copies come as people make them: mostly new content of the realistic
// mix, some copied again (a recent copy, or something from long ago); most after the panel
// has shown the previous one, some while its re-fetch still runs, and every 60th after the
// history has been quiet long enough for the store to give its memory back.
void BM_StoreCommitWhilePanelOpen(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    std::mt19937 random(23);
    const bench::Vocabulary words(random);
    const ClipboardItemList older = open.database->dbWriter()->read([](Connection &db) {
        Statement &statement =
            db.cachedStatement("SELECT * FROM clipboard_item WHERE length(textContent) < 100000 "
                               "ORDER BY random() LIMIT 200");
        return RowMapping::fetchAll(statement, {}, ClipboardItemRecord::Decoder(statement));
    });
    std::vector<ClipboardItem> recent;
    int index = 4000000;
    int copy = 0;
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const int roll = int(random() % 100);
        ClipboardItem item;
        if (roll < 10 && !recent.empty()) {
            item = recent[random() % recent.size()];
        } else if (roll < 15) {
            item = older[random() % older.size()];
            item.id.reset();
        } else {
            item = bench::makeItem(index++, random, words, QDateTime::currentDateTimeUtc(), false);
            recent.push_back(item);
        }
        item.lastCopiedAt = QDateTime::currentDateTimeUtc();
        const double cpuStart = threadCpuMs();
        const auto start = Clock::now();
        open.repository->insertOrBumpDuplicate(item);
        wall.push_back(msSince(start));
        cpu.push_back(threadCpuMs() - cpuStart);
        ++copy;
        state.PauseTiming();
        if (copy % 60 == 0)
            open.settle([] { return false; }, 6000); // past the store's quiet-period release
        else if (copy % 4 != 0)
            open.settle([] { return false; }, 10 + int(random() % 200));
        // else: the next copy comes while this one's re-fetch runs
        state.ResumeTiming();
    }
    open.settle([] { return false; }, 300);
    reportTail(state, wall, "commit");
    reportTail(state, cpu, "commit_cpu");
}

// Arrowing down the list: from the command to the panel painted with the new selection and
// its preview (median and max over the first 30 rows; also as the GUI thread's CPU time,
// which a machine busy with other work leaves nearly as it is), and the longest turn of the
// GUI thread meanwhile and in the 100 ms after each step (previews finishing in the
// background).
void BM_ArrowThroughList(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    std::vector<double> painted, paintedCpu, longest;
    for (auto _ : state) {
        open.viewModel->setSelectedIndex(0);
        open.settle([] { return false; }, 200);
        for (int row = 0; row < 30; ++row) {
            timingApp().takeLongest();
            const double cpuStart = threadCpuMs();
            const auto start = Clock::now();
            open.panel->perform(HistoryPanelView::Command::navigateDown);
            QCoreApplication::processEvents();
            open.panel->repaint();
            painted.push_back(msSince(start));
            paintedCpu.push_back(threadCpuMs() - cpuStart);
            double turn = std::max(painted.back(), timingApp().takeLongest());
            open.settle([] { return false; }, 100);
            longest.push_back(std::max(turn, timingApp().takeLongest()));
        }
    }
    report(state, painted, "to_painted");
    report(state, paintedCpu, "to_painted_cpu");
    report(state, longest, "longest_turn");
}

// Arrowing between a 50 MB text and a 4K screenshot, the two newest items: from the command
// to the painted panel, and the longest turn of the GUI thread in the 1.5 s after it, while
// the whole text is read, counted and laid out and the picture is decoded.
void BM_ArrowOntoLargeItems(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    std::mt19937 random(5);
    QString text;
    text.reserve(50'000'000);
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    while (text.size() < 50'000'000) {
        for (int i = 0; i < 100; ++i)
            text += alphabet[int(random() % 64)];
        text += u'\n';
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    open.repository->insertOrBumpDuplicate(ClipboardItem{
        .kind = ClipboardItemKind::text,
        .textContent = text,
        .previewTitle = text.left(100),
        .contentHash = QStringLiteral("fifty-megabytes"),
        .byteSize = text.size(),
        .createdAt = now.addSecs(-1),
        .lastCopiedAt = now.addSecs(-1),
    });
    text.clear();
    text.squeeze();
    QDir().mkpath(scratch().filePath(QStringLiteral("Images")));
    QFile png(scratch().filePath(QStringLiteral("Images/screen-4k.png")));
    png.open(QIODevice::WriteOnly);
    png.write(bench::screenshot(3840, 2160, 3));
    png.close();
    open.repository->insertOrBumpDuplicate(ClipboardItem{
        .kind = ClipboardItemKind::image,
        .imageRelativePath = QStringLiteral("Images/screen-4k.png"),
        .previewTitle = QStringLiteral("Image 3840 × 2160"),
        .contentHash = QStringLiteral("screen-4k"),
        .byteSize = png.size(),
        .createdAt = now,
        .lastCopiedAt = now,
    });
    open.settle([&] { return open.viewModel->items().size() > state.range(0) + 1; });
    open.viewModel->setSelectedIndex(0);
    open.settle([] { return false; }, 500);
    std::vector<double> painted, longest;
    for (auto _ : state) {
        for (const HistoryPanelView::Command command :
             {HistoryPanelView::Command::navigateDown, HistoryPanelView::Command::navigateUp}) {
            timingApp().takeLongest();
            const auto start = Clock::now();
            open.panel->perform(command);
            QCoreApplication::processEvents();
            open.panel->repaint();
            painted.push_back(msSince(start));
            const double turn = std::max(painted.back(), timingApp().takeLongest());
            open.settle([] { return false; }, 1500);
            longest.push_back(std::max(turn, timingApp().takeLongest()));
        }
    }
    report(state, painted, "to_painted");
    report(state, longest, "longest_turn");
}

// Selecting a long text stored in the history (2 and 5 MB of prose, a little of it outside
// ASCII): from the selection to the painted start of the text in the preview, and to the
// whole text held by the preview once a worker has read it from the store.
void BM_ShowLongTextWhole(benchmark::State &state)
{
    OpenPanel open(10000);
    std::mt19937 random(17);
    const bench::Vocabulary words(random);
    QString text;
    const qsizetype size = state.range(0) * 1000 * 1000;
    text.reserve(size + 4096);
    while (text.size() < size) {
        text += words.sentence(random, 40);
        text += random() % 8 == 0 ? QStringLiteral(" Grüße, naïve café — 東京.\n")
                                  : QStringLiteral("\n");
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    open.repository->insertOrBumpDuplicate(ClipboardItem{
        .kind = ClipboardItemKind::text,
        .textContent = text,
        .previewTitle = text.left(100),
        .contentHash = QStringLiteral("long-text-%1").arg(state.range(0)),
        .byteSize = text.toUtf8().size(),
        .createdAt = now,
        .lastCopiedAt = now,
    });
    open.settle([&] { return open.viewModel->items().size() > 10000; });
    PreviewTextView &shown = *open.panel->previewPane()->textView();
    std::vector<double> painted, whole;
    for (auto _ : state) {
        state.PauseTiming();
        open.viewModel->setSelectedIndex(1);
        open.settle([] { return false; }, 300);
        state.ResumeTiming();
        const auto start = Clock::now();
        open.viewModel->setSelectedIndex(0);
        QCoreApplication::processEvents();
        open.panel->repaint();
        painted.push_back(msSince(start));
        while (shown.text().size() != text.size() && msSince(start) < 10000) {
            open.database->dbWriter()->waitForObservations();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        whole.push_back(msSince(start));
    }
    report(state, painted, "start_painted");
    report(state, whole, "whole_shown");
}

// Typing a search: from the end of the 150 ms debounce to the panel painted with the result
// (the search in the background, the delivery with the list model reset, the repaint).
void BM_SearchResultArrives(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    const QStringList queries = {QStringLiteral("gosne"), QStringLiteral("ka"),
                                 QStringLiteral("lo mi"), QStringLiteral("https"),
                                 QStringLiteral("return")};
    int run = 0;
    std::vector<double> shown;
    for (auto _ : state) {
        const QString query = queries[run++ % queries.size()];
        bool delivered = false;
        const QMetaObject::Connection connection = QObject::connect(
            open.viewModel.get(), &ClipboardListViewModel::itemsChanged, [&] { delivered = true; });
        const auto start = Clock::now();
        open.viewModel->setSearchQuery(run % 2 ? query : QString());
        while (!delivered && msSince(start) < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QCoreApplication::processEvents();
        open.panel->repaint();
        // From the end of the 150 ms debounce to the painted panel.
        shown.push_back(msSince(start) - 150);
        QObject::disconnect(connection);
    }
    report(state, shown, "debounce_to_painted");
}

// Searching for words of every frequency, each typed into an empty search field: from the
// end of the debounce to the first painted result (the rows in view and the preview), and
// to the whole result list held by the view model. Arg 1 picks the words: 0 common (two
// thirds, half and a quarter of the history), 1 uncommon (a tenth and less).
// A field of /proc/self/status in MiB (VmRSS, VmHWM).
double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Starts the high-water mark of resident memory again from what is resident now.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_SearchByFrequency(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    // Resident memory with the panel open over the history, and its peak during the
    // searches: what holding a result of tens of thousands of items costs.
    open.viewModel->setSearchQuery(QString());
    open.settle([&] { return false; }, 400);
    // As the program stands once its history has been quiet for a moment: the heap the
    // history's fill left free is handed back.
    open.database->dbWriter()->releaseIdleMemory();
    AllocatorTuning::returnFreeHeap();
    state.counters["steady_rss_mib"] = statusMiB("VmRSS");
    resetPeakMemory();
    const QStringList queries =
        state.range(1) == 0
            ? QStringList{QStringLiteral("zenwinto"), QStringLiteral("tomilo"),
                          QStringLiteral("kawin")}
            : QStringList{QStringLiteral("gosne"), QStringLiteral("https"), QStringLiteral("ka"),
                          QStringLiteral("zenwinto tomilo marix")};
    int run = 0;
    std::vector<double> shown, whole, deliveries, longestTurn;
    for (auto _ : state) {
        state.PauseTiming();
        open.viewModel->setSearchQuery(QString());
        open.settle([&] { return false; }, 400);
        state.ResumeTiming();
        const QString query = queries[run++ % queries.size()];
        int delivered = 0;
        double firstShown = -1;
        const QMetaObject::Connection connection = QObject::connect(
            open.viewModel.get(), &ClipboardListViewModel::itemsChanged, [&] { ++delivered; });
        const auto start = Clock::now();
        open.viewModel->setSearchQuery(query);
        double longest = 0;
        while (msSince(start) < 10000) {
            const auto turn = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            longest = std::max(longest, msSince(turn));
            if (delivered && firstShown < 0) {
                QCoreApplication::processEvents();
                open.panel->repaint();
                firstShown = msSince(start) - 150;
            }
            if (delivered && open.viewModel->itemsAreComplete())
                break;
        }
        shown.push_back(firstShown);
        whole.push_back(msSince(start) - 150);
        deliveries.push_back(delivered);
        longestTurn.push_back(longest);
        QObject::disconnect(connection);
    }
    report(state, shown, "debounce_to_painted");
    report(state, whole, "debounce_to_whole_list");
    report(state, deliveries, "deliveries");
    report(state, longestTurn, "longest_gui_turn");
    state.counters["search_peak_rss_mib"] = statusMiB("VmHWM");
}

// The read of a search's first rows alone (what the panel waits for before it paints a
// result): the first 65 matches in the history order, for words of every frequency.
void BM_SearchFirstRows(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    const QStringList words = {QStringLiteral("zenwinto"), QStringLiteral("tomilo"),
                               QStringLiteral("kawin"),    QStringLiteral("gosne"),
                               QStringLiteral("https"),    QStringLiteral("ka")};
    std::map<QString, std::vector<double>> times;
    int run = 0;
    for (auto _ : state) {
        const QString &word = words[run++ % words.size()];
        const auto start = Clock::now();
        benchmark::DoNotOptimize(open.repository->searchFirstSummaries(
            word, ClipboardListViewModel::searchFirstPartSize + 1, std::nullopt));
        times[word].push_back(msSince(start));
    }
    for (auto &[word, ms] : times)
        report(state, ms, word.toStdString().c_str());
}

} // namespace

BENCHMARK(BM_CopyWhilePanelOpen)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCommitWhilePanelOpen)
    ->Arg(100000)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrowThroughList)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrowOntoLargeItems)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowLongTextWhole)->Arg(2)->Arg(5)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchResultArrives)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFirstRows)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchByFrequency)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    AllocatorTuning::keepLargeBlocksOnHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TurnTimingApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
