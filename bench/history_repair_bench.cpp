// The start-up repair of a realistic history whose first 100 bytes were zeroed (the header
// lost, every page behind it whole): the time from opening the damaged file to a sound
// history holding every row, at 50,000 and 100,000 items.

#include "support/RealisticHistory.h"

#include "database/AppDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <optional>

using namespace tolvi;

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir folder;
    return folder;
}

// A sound history of `items` items, made once per size and copied for every repair.
QString pristineHistory(int items)
{
    static std::map<int, QString> made;
    QString &path = made[items];
    if (path.isEmpty()) {
        path = scratch().filePath(QStringLiteral("pristine-%1.sqlite").arg(items));
        {
            AppDatabase database(path);
            bench::HistoryShape shape;
            shape.items = items;
            bench::fill(database, shape, QDateTime::currentDateTimeUtc());
            database.truncateWriteAheadLog();
        }
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
    return path;
}

void BM_RepairOfZeroedHeader(benchmark::State &state)
{
    const int items = int(state.range(0));
    const QString pristine = pristineHistory(items);
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir folder(scratch().filePath(QStringLiteral("run")));
        folder.removeRecursively();
        QDir().mkpath(folder.path());
        const QString path = folder.filePath(QStringLiteral("tolvi.sqlite"));
        QFile::copy(pristine, path);
        {
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.write(QByteArray(100, '\0'));
        }
        state.ResumeTiming();

        std::optional<HistoryRecovery> recovery;
        const auto database = AppDatabase::open(path, recovery);
        saved = recovery ? recovery->savedRows : -1;
        HistoryRepair::told(path); // as the program does once it has told the user
    }
    state.counters["saved"] = saved;
    if (saved != items)
        state.SkipWithError("not every row was saved");
}
BENCHMARK(BM_RepairOfZeroedHeader)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
