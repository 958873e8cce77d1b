#include "clipboard/BackgroundRetentionSweep.h"

#include "clipboard/HistoryMedia.h"
#include "clipboard/HistoryRetention.h"
#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "system/TolviLog.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace tolvi {

namespace {
using namespace std::chrono_literals;
// A capture writes its media file before it stores the row, and may make a thumbnail in
// between: a file that arrived this shortly before the sweep was asked for is left to the
// next sweep, which sees its row (or, after a failed capture, its orphan).
constexpr auto captureAllowance = 60s;
// Merging the words of deleted items out of the full-text index, step by step, so that a
// copy arriving meanwhile waits for one step at most.
constexpr int mergePagesPerStep = 64;
} // namespace

BackgroundRetentionSweep::Sweep
BackgroundRetentionSweep::onOwnConnection(QString databasePath, const ImageStorage &images,
                                          const VideoStorage &videos, const AudioStorage &audio)
{
    // Made before the program records its first copy: a file that came before that is no
    // file of a capture under way (one program per history, so no other program writes into
    // these folders either). An orphan of the run before, empty, half written or whole, is
    // therefore taken by the first sweep, however soon after the start it runs.
    const QDateTime capturesSince = QDateTime::currentDateTimeUtc();
    return [databasePath, media = HistoryMedia(images, videos, audio), capturesSince](
               const Limits &limits, const QDateTime &requestedAt, const Progress &progress) {
        bool toldPruned = false;
        try {
            // Opened for this sweep: the file at the path now, even after the program set a
            // damaged one aside.
            AppDatabase database(databasePath);
            RowkitClipboardRepository repository(database);
            HistoryRetention::sweep(
                limits.maxCount, limits.maxAge, repository, media,
                std::max(requestedAt.addSecs(-captureAllowance.count()), capturesSince), [&] {
                    toldPruned = true;
                    progress.pruned(database.deletedItemCount() > 0);
                });
            // Only a sweep that deleted items has words to merge out. Merging every segment
            // rewrites the whole index, however little changed: at 100,000 items half a
            // second of reading and writing at every start and every sweep, for nothing.
            if (database.deletedItemCount() == 0)
                return;
            while (!progress.stopRequested() &&
                   database.mergeFullTextIndexStep(mergePagesPerStep)) {
            }
            // The deleted items' old pages leave the write-ahead log too.
            if (!progress.stopRequested())
                database.truncateWriteAheadLog();
        } catch (const std::exception &error) {
            TolviLog::warning(
                [&] {
                    return QStringLiteral("retention sweep could not open the history: ") +
                           QString::fromUtf8(error.what());
                },
                QStringLiteral("HistoryRetention"), LogCategories::retention);
            if (!toldPruned)
                progress.pruned(false); // nothing was removed
        }
    };
}

BackgroundRetentionSweep::BackgroundRetentionSweep(Sweep sweep, QObject *parent)
    : QObject(parent), m_sweep(std::move(sweep)), m_worker(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("tolvi-retention"));
    // The thread runs an event loop while it sweeps: the sweeps are posted to it, and the
    // database it opens keeps its timers there. It is started by a request and ends once
    // no sweep is left, so that a program that sweeps every half an hour keeps no thread,
    // event loop and stack for it in between.
    m_worker->moveToThread(&m_thread);
}

BackgroundRetentionSweep::~BackgroundRetentionSweep()
{
    m_waiting.reset();
    m_stopping = true;
    m_thread.quit();
    m_thread.wait();
    // The worker belongs to the stopped thread now; deleting it from here is safe.
    m_worker.reset();
}

void BackgroundRetentionSweep::request(const Limits &limits)
{
    m_waiting.emplace(limits, QDateTime::currentDateTimeUtc());
    if (!m_running)
        startNext();
}

void BackgroundRetentionSweep::startNext()
{
    if (!m_waiting)
        return;
    const auto [limits, requestedAt] = *std::exchange(m_waiting, std::nullopt);
    m_running = true;
    m_prunedTold = false;
    if (!m_thread.isRunning())
        m_thread.start();
    const QPointer<BackgroundRetentionSweep> self(this);
    QMetaObject::invokeMethod(
        m_worker.get(),
        [self, sweep = m_sweep, limits, requestedAt, stopping = &m_stopping] {
            const auto pruned = [self](bool removedRows) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, removedRows] {
                        if (self && !std::exchange(self->m_prunedTold, true))
                            emit self->pruned(removedRows);
                    },
                    Qt::QueuedConnection);
            };
            sweep(limits, requestedAt, Progress{pruned, stopping});
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self)
                        self->finished();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BackgroundRetentionSweep::finished()
{
    m_running = false;
    if (!std::exchange(m_prunedTold, true))
        emit pruned(true);
    if (!m_waiting) {
        // The sweep posted this as its last act: the thread has nothing left and ends at
        // once. Waiting here keeps a stopping thread from swallowing the next request.
        m_thread.quit();
        m_thread.wait();
    }
    emit swept();
    startNext();
}

} // namespace tolvi
