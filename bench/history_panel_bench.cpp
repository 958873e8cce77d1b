// The history panel's share of the GUI thread while it is open over a realistic history:
// a copy arriving (the commit, then the delivery of the re-fetched list: view model, list
// model diff, panel update, then the repaint; each its own turn of the event loop, the
// longest is the stall a user could feel), and a search result arriving (delivery, list
// model reset and repaint). Offscreen, the panel's widgets as the program builds them.

#include "FeatureHistoryUI/ClipboardListViewModel.h"
#include "FeatureHistoryUI/HistoryPanelView.h"
#include "clipboard/PasteBackCoordinator.h"
#include "database/AllocatorTuning.h"
#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/SyntheticInput.h"
#include "platform/Trash.h"
#include "platform/linux/QtImageCodec.h"
#include "platform/linux/FfmpegVideoFrameExtractor.h"
#include "support/RealisticHistory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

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
            ClipboardPasteboardWriter(ImageStorage(base, codec, trash),
                                      VideoStorage(base, frames, codec, trash),
                                      AudioStorage(base, trash), std::make_shared<OwnWriteTracker>()),
            pasteboard, windows, input,
            PasteBackCoordinator::Permission{[] { return false; }, [](const QString &) {}},
            Scheduler::mainThread());
        viewModel = std::make_unique<ClipboardListViewModel>(
            *repository, *coordinator, pasteboard, ImageStorage(base, codec, trash),
            VideoStorage(base, frames, codec, trash), AudioStorage(base, trash),
            Scheduler::mainThread());
        settle([&] { return viewModel->items().size() >= count; });
        panel = std::make_unique<HistoryPanelView>(*viewModel, [] {});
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

// A copy arriving while the panel is open: the longest single turn of the GUI thread.
void BM_CopyWhilePanelOpen(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    std::mt19937 random(11);
    const bench::Vocabulary words(random);
    int index = 3000000;
    std::vector<double> commit, delivery, repaint, longest;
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
        longest.push_back(std::max({commit.back(), delivery.back(), repaint.back()}));
    }
    report(state, commit, "commit");
    report(state, delivery, "delivery");
    report(state, repaint, "repaint");
    report(state, longest, "longest_turn");
}

// Typing a search: from the end of the 150 ms debounce to the panel painted with the result
// (the search in the background, the delivery with the list model reset, the repaint).
void BM_SearchResultArrives(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    const QStringList queries = {QStringLiteral("gosne"), QStringLiteral("ka"), QStringLiteral("lo mi"),
                                 QStringLiteral("https"), QStringLiteral("return")};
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
void BM_SearchByFrequency(benchmark::State &state)
{
    OpenPanel open(int(state.range(0)));
    const QStringList queries = state.range(1) == 0
        ? QStringList{QStringLiteral("zenwinto"), QStringLiteral("tomilo"), QStringLiteral("kawin")}
        : QStringList{QStringLiteral("gosne"), QStringLiteral("https"), QStringLiteral("ka"),
                      QStringLiteral("zenwinto tomilo marix")};
    int run = 0;
    std::vector<double> shown, whole, deliveries;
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
        while (msSince(start) < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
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
        QObject::disconnect(connection);
    }
    report(state, shown, "debounce_to_painted");
    report(state, whole, "debounce_to_whole_list");
    report(state, deliveries, "deliveries");
}

} // namespace

BENCHMARK(BM_CopyWhilePanelOpen)->Arg(10000)->Arg(100000)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchResultArrives)->Arg(10000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchByFrequency)->Args({10000, 0})->Args({10000, 1})->Args({100000, 0})->Args({100000, 1})->Iterations(12)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    AllocatorTuning::keepLargeBlocksOnHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
