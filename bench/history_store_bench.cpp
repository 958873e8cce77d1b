// The history store on a realistic history: 100,000 items of short and long texts, links,
// code and a few multi-megabyte texts. Each benchmark reports the median, 95th percentile
// and worst time of one operation in milliseconds.

#include "support/RealisticHistory.h"

#include "../tests/support/GuiTurnMeter.h"
#include "../tests/support/OldSchemas.h"
#include "clipboard/AudioStorage.h"
#include "clipboard/BackgroundRetentionSweep.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/VideoStorage.h"
#include "platform/Trash.h"
#include "platform/linux/media/FfmpegVideoFrameExtractor.h"
#include "platform/linux/media/QtImageCodec.h"

#include "database/AppDatabase.h"
#include "database/ClipboardItemRecord.h"
#include "database/DatabaseDate.h"
#include "database/RowkitClipboardRepository.h"
#include "models/ClipboardFormatting.h"
#include "platform/linux/AllocatorTuning.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

#include <time.h>

using namespace tolvi;
using tolvi::bench::makeItem;
using tolvi::bench::Vocabulary;

namespace {

using Clock = std::chrono::steady_clock;

const QDateTime benchNow = QDateTime::currentDateTimeUtc();

void fill(const AppDatabase &database, int count, bool hugeTexts)
{
    bench::HistoryShape shape;
    shape.items = count;
    shape.hugeTexts = hugeTexts;
    bench::fill(database, shape, benchNow);
}

// Scratch files live in a temporary folder, or in $TOLVI_BENCH_DIR when set (kept, so
// the generated histories can be looked at and reused by the next run).
QDir &scratch()
{
    static QTemporaryDir temporary;
    static QDir folder(qEnvironmentVariableIsSet("TOLVI_BENCH_DIR")
                           ? qEnvironmentVariable("TOLVI_BENCH_DIR")
                           : temporary.path());
    return folder;
}

// A history of `count` items, built once per run and copied for benchmarks that change it;
// without `hugeTexts`, the multi-megabyte texts are left out.
QString templateDatabase(int count, bool hugeTexts = true)
{
    const QString path = scratch().filePath(
        QStringLiteral("template-%1%2.sqlite").arg(count).arg(hugeTexts ? "" : "-plain"));
    if (!QFile::exists(path)) {
        AppDatabase database(path);
        fill(database, count, hugeTexts);
    }
    return path;
}

// The path of `name` in the scratch folder, with no file there.
QString freshPath(const QString &name)
{
    const QString path = scratch().filePath(name);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    return path;
}

QString copyOf(const QString &source, const QString &name)
{
    const QString path = freshPath(name);
    QFile::copy(source, path);
    return path;
}

// Wall time and this thread's CPU time of each run. On a busy machine the CPU time is the
// steadier figure: it leaves out the time the thread waited for a core.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

class Timings
{
public:
    template <typename Work> void measure(Work &&work)
    {
        const double cpuStart = threadCpuMs();
        const auto start = Clock::now();
        work();
        m_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        m_cpuMs.push_back(threadCpuMs() - cpuStart);
    }
    void report(benchmark::State &state, const std::string &prefix = {})
    {
        if (m_ms.empty())
            return;
        std::sort(m_ms.begin(), m_ms.end());
        std::sort(m_cpuMs.begin(), m_cpuMs.end());
        state.counters[prefix + "median_ms"] = m_ms[m_ms.size() / 2];
        state.counters[prefix + "p95_ms"] = m_ms[std::min(m_ms.size() - 1, m_ms.size() * 95 / 100)];
        state.counters[prefix + "max_ms"] = m_ms.back();
        state.counters[prefix + "median_cpu_ms"] = m_cpuMs[m_cpuMs.size() / 2];
        state.counters["runs"] = double(m_ms.size());
    }

private:
    std::vector<double> m_ms;
    std::vector<double> m_cpuMs;
};

void BM_InsertNewItem(benchmark::State &state)
{
    AppDatabase database(copyOf(templateDatabase(int(state.range(0))), "insert.sqlite"));
    RowkitClipboardRepository repository(database);
    std::mt19937 random(7);
    const Vocabulary words(random);
    Timings timings;
    int index = 1000000;
    for (auto _ : state) {
        const ClipboardItem item =
            makeItem(index++, random, words, QDateTime::currentDateTimeUtc());
        timings.measure([&] { benchmark::DoNotOptimize(repository.insertOrBumpDuplicate(item)); });
    }
    timings.report(state);
}

void BM_InsertDuplicate(benchmark::State &state)
{
    AppDatabase database(copyOf(templateDatabase(int(state.range(0))), "bump.sqlite"));
    RowkitClipboardRepository repository(database);
    // Captures of content that is already stored (short and long texts, links, code).
    const ClipboardItemList stored = database.dbWriter()->read([](Connection &db) {
        Statement &statement =
            db.cachedStatement("SELECT * FROM clipboard_item WHERE length(textContent) < 100000 "
                               "ORDER BY random() LIMIT 500");
        return RowMapping::fetchAll(statement, {}, ClipboardItemRecord::Decoder(statement));
    });
    Timings timings;
    qsizetype next = 0;
    for (auto _ : state) {
        ClipboardItem item = stored[next++ % stored.size()];
        item.id.reset();
        item.lastCopiedAt = QDateTime::currentDateTimeUtc();
        timings.measure([&] { benchmark::DoNotOptimize(repository.insertOrBumpDuplicate(item)); });
    }
    timings.report(state);
}

// A history of a few short items and one text of `megabytes` MB of words, stored as a
// capture stores it (its UTF-8 bytes beside its beginning); returns that text's item.
ClipboardItem storeHugeText(RowkitClipboardRepository &repository, int megabytes)
{
    std::mt19937 random(11);
    const Vocabulary words(random);
    for (int i = 0; i < 50; ++i)
        repository.insertOrBumpDuplicate(makeItem(i, random, words, benchNow.addSecs(-60LL * i)));
    QByteArray utf8;
    utf8.reserve(megabytes * 1024 * 1024 + 64);
    const QByteArray line = "lorem ipsum dolor sit amet consectetur 0123456789 words\n";
    while (utf8.size() < megabytes * 1024 * 1024)
        utf8 += line;
    ClipboardItem item{.kind = ClipboardItemKind::text,
                       .textContent = QString::fromUtf8(utf8.left(2000)),
                       .previewTitle = QStringLiteral("lorem ipsum"),
                       .contentHash = QString::fromLatin1(
                           QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex()),
                       .byteSize = utf8.size(),
                       .createdAt = benchNow,
                       .lastCopiedAt = benchNow};
    item.textIsCut = true;
    item.wholeTextUtf8 = utf8;
    const ClipboardItem stored = repository.insertOrBumpDuplicate(item);
    item.id = stored.id;
    return item;
}

// Pinning and unpinning an item whose text is 10 MB: only the pin columns change.
void BM_PinHugeText(benchmark::State &state)
{
    const QString path = freshPath(QStringLiteral("pin-huge.sqlite"));
    AppDatabase database(path);
    RowkitClipboardRepository repository(database);
    const qint64 id = *storeHugeText(repository, int(state.range(0))).id;
    Timings timings;
    bool pinned = false;
    for (auto _ : state) {
        pinned = !pinned;
        timings.measure([&] { repository.setPinned(id, pinned); });
    }
    timings.report(state);
}

// The same 10 MB text copied again: the stored item is found and given the new time.
void BM_CopyHugeTextAgain(benchmark::State &state)
{
    const QString path = freshPath(QStringLiteral("again-huge.sqlite"));
    AppDatabase database(path);
    RowkitClipboardRepository repository(database);
    ClipboardItem item = storeHugeText(repository, int(state.range(0)));
    item.id.reset();
    Timings timings;
    for (auto _ : state) {
        item.lastCopiedAt = QDateTime::currentDateTimeUtc();
        timings.measure([&] { benchmark::DoNotOptimize(repository.insertOrBumpDuplicate(item)); });
    }
    timings.report(state);
}

void BM_SearchTwoTokens(benchmark::State &state)
{
    AppDatabase database(templateDatabase(int(state.range(0))));
    RowkitClipboardRepository repository(database);
    std::mt19937 random(42);
    const Vocabulary words(random);
    // Two words, as a user narrows a search: of middling frequency (argument 1: about 1,400
    // hits, the multi-megabyte texts among them) or rarer (argument 2: a few dozen hits).
    const int base = state.range(1) == 1 ? 150 : 1500;
    const QString query = words.rank(base) + QLatin1Char(' ') + words.rank(base * 2).toUpper();
    Timings timings;
    qsizetype hits = 0;
    for (auto _ : state) {
        timings.measure([&] {
            auto subscription = repository.search(query).subscribe(
                nullptr, [&](const ClipboardItemList &items) { hits = items.size(); });
        });
    }
    timings.report(state);
    state.counters["hits"] = double(hits);
}

// The common-pair search right after a capture was committed: every reader then starts
// from an empty page cache, since SQLite drops it when another connection has written.
void BM_SearchAfterCommit(benchmark::State &state)
{
    AppDatabase database(
        copyOf(templateDatabase(int(state.range(0))), "search-after-commit.sqlite"));
    RowkitClipboardRepository repository(database);
    std::mt19937 random(42);
    const Vocabulary words(random);
    const QString query = words.rank(150) + QLatin1Char(' ') + words.rank(300).toUpper();
    Timings timings;
    int index = 3000000;
    qsizetype hits = 0;
    for (auto _ : state) {
        repository.insertOrBumpDuplicate(
            makeItem(index++, random, words, QDateTime::currentDateTimeUtc(), false));
        timings.measure([&] {
            auto subscription = repository.search(query).subscribe(
                nullptr, [&](const ClipboardItemList &items) { hits = items.size(); });
        });
    }
    timings.report(state);
    state.counters["hits"] = double(hits);
}

// The fetch an observation of the whole history runs after each commit (argument 2: 1 with
// the multi-megabyte texts, 0 without).
void BM_ObservationRefetch(benchmark::State &state)
{
    AppDatabase database(templateDatabase(int(state.range(0)), state.range(1) != 0));
    RowkitClipboardRepository repository(database);
    Timings timings;
    for (auto _ : state)
        timings.measure([&] { benchmark::DoNotOptimize(repository.fetchAll()); });
    timings.report(state);
}

// A capture while the history list observes the store: what the capturing (GUI) thread
// waits for; the re-fetch runs on a background reader.
void BM_InsertWhileObserved(benchmark::State &state)
{
    AppDatabase database(copyOf(templateDatabase(int(state.range(0))), "observed.sqlite"));
    RowkitClipboardRepository repository(database);
    qsizetype shown = 0;
    auto subscription = repository.observeAll().subscribe(
        qApp, [&](const ClipboardItemList &items) { shown = items.size(); });
    std::mt19937 random(9);
    const Vocabulary words(random);
    Timings timings;
    int index = 2000000;
    for (auto _ : state) {
        const ClipboardItem item =
            makeItem(index++, random, words, QDateTime::currentDateTimeUtc());
        timings.measure([&] { repository.insertOrBumpDuplicate(item); });
        // The re-fetch runs in the background: only the commit holds up the caller.
        database.dbWriter()->waitForObservations();
        QCoreApplication::sendPostedEvents();
    }
    timings.report(state);
    state.counters["shown"] = double(shown);
}

void BM_RetentionSweep(benchmark::State &state)
{
    const QString source = templateDatabase(int(state.range(0)));
    Timings timings;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<AppDatabase>(copyOf(source, "sweep.sqlite"));
        RowkitClipboardRepository repository(*database);
        state.ResumeTiming();
        timings.measure([&] { repository.runRetentionSweep(200, 30 * 86400.0); });
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    timings.report(state);
}

// Media files of the scratch folders are removed for good.
class DiscardingTrash final : public Trash
{
public:
    bool moveToTrash(const QString &path) override { return QFile::remove(path); }
};

// The sweep as the program runs it, on its own thread: from 100,000 items to 200. Reports
// the time until the history's observers were told and the longest turn of the calling
// (GUI) thread meanwhile. (The program pauses its captures while a sweep runs: a row
// stored meanwhile would wait for the sweep's transaction.)
void BM_RetentionSweepInBackground(benchmark::State &state)
{
    const QString source = templateDatabase(int(state.range(0)));
    const QString dataFolder = scratch().filePath(QStringLiteral("sweep-data"));
    QtImageCodec codec;
    FfmpegVideoFrameExtractor frames;
    DiscardingTrash trash;
    const ImageStorage images(dataFolder, codec, trash);
    const VideoStorage videos(dataFolder, frames, codec, trash);
    const AudioStorage audio(dataFolder, trash);
    Timings total;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = copyOf(source, "sweep.sqlite");
        auto database = std::make_unique<AppDatabase>(path);
        RowkitClipboardRepository repository(*database);
        BackgroundRetentionSweep sweeper(
            BackgroundRetentionSweep::onOwnConnection(path, images, videos, audio));
        bool seen = false;
        int values = 0;
        const DatabaseObservation observation =
            repository.observeAllSummaries().subscribe(&sweeper, [&](const ClipboardItemList &) {
                if (++values > 1)
                    seen = true;
            });
        QObject::connect(&sweeper, &BackgroundRetentionSweep::swept,
                         [&] { database->dbWriter()->announceAllTablesChanged(); });
        state.ResumeTiming();
        tolvi::test::GuiTurnMeter meter;
        tolvi::test::GuiTurnMeter::runLoop(10);
        meter.restart();
        total.measure([&] {
            sweeper.request({200, 30 * 86400.0});
            tolvi::test::GuiTurnMeter::runLoop(120000, [&] { return seen; });
        });
        state.counters["longest_gui_turn_ms"] = meter.longestTurnMs();
        state.counters["longest_gui_turn_cpu_ms"] = meter.longestTurnCpuMs();
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    total.report(state);
}

void BM_OpenAndMigrateFresh(benchmark::State &state)
{
    Timings timings;
    int index = 0;
    for (auto _ : state) {
        const QString path = scratch().filePath(QStringLiteral("fresh-%1.sqlite").arg(index++));
        // A kept scratch folder still holds the files of an earlier run: start from none.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        timings.measure([&] { AppDatabase database(path); });
    }
    timings.report(state);
}

// A database as migration 4 left it, holding `count` text rows, built with plain SQL.
QString migration4Database(int count)
{
    const QString path = scratch().filePath(QStringLiteral("v4-%1.sqlite").arg(count));
    if (QFile::exists(path))
        return path;
    DatabasePool pool(path);
    pool.writeWithoutTransaction([&](Connection &db) {
        db.execute(tolvi::test::oldSchema(QStringLiteral("migration1.sql")));
        db.execute(tolvi::test::oldSchema(QStringLiteral("migrations2to4.sql")));
        std::mt19937 random(42);
        const Vocabulary words(random);
        db.execute("BEGIN");
        for (int i = 0; i < count; ++i) {
            ClipboardItem item = makeItem(i, random, words, benchNow.addSecs(-50LL * i));
            // Every row was a text row before the e-mail and code kinds existed.
            db.cachedStatement("INSERT INTO clipboard_item (kind, textContent, url, previewTitle, "
                               "contentHash, byteSize, isPinned, createdAt, lastCopiedAt) VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .execute({item.kind == ClipboardItemKind::link ? "link" : "text", item.textContent,
                          item.url, item.previewTitle, item.contentHash, qint64(item.byteSize),
                          i % 500 == 0, DatabaseDate::toText(item.createdAt),
                          DatabaseDate::toText(item.lastCopiedAt)});
        }
        db.execute("COMMIT");
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    });
    return path;
}

void BM_MigrateFromMigration4(benchmark::State &state)
{
    const QString source = migration4Database(int(state.range(0)));
    Timings timings;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = copyOf(source, "migrate.sqlite");
        state.ResumeTiming();
        timings.measure([&] { AppDatabase database(path); });
    }
    timings.report(state);
}

// What the backfills spend in the detectors alone, over the same 100,000 texts.
void BM_BackfillDetectors(benchmark::State &state)
{
    const QString source = migration4Database(int(state.range(0)));
    DatabasePool pool(source);
    const QStringList texts = pool.read([](Connection &db) {
        QStringList result;
        Statement statement(db, "SELECT textContent FROM clipboard_item WHERE kind = 'text'");
        StatementRun run(statement);
        while (statement.step())
            result << statement.row().text(0);
        return result;
    });
    Timings email, code;
    double slowest = 0, largeTotal = 0;
    qsizetype slowestSize = 0;
    for (const QString &text : texts) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ClipboardFormatting::looksLikeCode(text));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (text.size() > 1000000)
            largeTotal += ms;
        if (ms > slowest) {
            slowest = ms;
            slowestSize = text.size();
        }
    }
    state.counters["slowest_code_ms"] = slowest;
    state.counters["slowest_code_chars"] = double(slowestSize);
    state.counters["multiMB_code_ms"] = largeTotal;
    for (auto _ : state) {
        email.measure([&] {
            for (const QString &text : texts)
                benchmark::DoNotOptimize(ClipboardFormatting::looksLikeEmail(text));
        });
        code.measure([&] {
            for (const QString &text : texts)
                benchmark::DoNotOptimize(ClipboardFormatting::looksLikeCode(text));
        });
    }
    code.report(state, "code_");
    email.report(state, "email_");
}

} // namespace

BENCHMARK(BM_BackfillDetectors)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertNewItem)->Arg(100000)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertDuplicate)->Arg(100000)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinHugeText)->Arg(10)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyHugeTextAgain)->Arg(10)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTwoTokens)
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAfterCommit)->Arg(100000)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObservationRefetch)
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({100000, 1})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertWhileObserved)->Arg(10000)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetentionSweep)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetentionSweepInBackground)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndMigrateFresh)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MigrateFromMigration4)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // As the program itself does at start.
    AllocatorTuning::keepLargeBlocksOnHeap();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
