#pragma once

#include <QDateTime>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tolvi {

class AudioStorage;
class ImageStorage;
class VideoStorage;

// Runs the retention sweep on a thread of its own, "tolvi-retention", so that pruning a
// large history (lowering the limit from 100,000 items to 200 takes more than a second)
// never holds the GUI thread: copies go on being recorded, the panel answers.
//
// The thread runs only while there is a sweep to run. One sweep runs at a time. A request while one
// runs is kept, the newest limits winning, and runs once it has finished; `pruned` is emitted on
// the GUI thread once a sweep's rows are pruned (it says whether any went, so the history's
// observers read the result once, and only then), and `swept` after each sweep. The object
// itself belongs to the GUI thread; only `Sweep` runs on the sweep thread.
class BackgroundRetentionSweep : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 maxCount = 0;
        std::optional<double> maxAge;
        bool operator==(const Limits &) const = default;
    };
    // What a sweep tells, and is told, while it runs.
    struct Progress
    {
        // To be called, saying whether rows were removed, once the sweep no longer holds the
        // history's write lock for long; a sweep that does not call it counts as pruned when
        // it ends, with rows removed.
        std::function<void(bool removedRows)> pruned;
        // Set when the program ends: what is left of the sweep can wait for the next one.
        const std::atomic<bool> *stopping = nullptr;
        bool stopRequested() const { return stopping && stopping->load(); }
    };
    // Runs on the sweep thread with the limits and the time the sweep was asked for; it must
    // not throw, and must only touch what is safe from another thread.
    using Sweep = std::function<void(const Limits &limits, const QDateTime &requestedAt,
                                     const Progress &progress)>;

    explicit BackgroundRetentionSweep(Sweep sweep, QObject *parent = nullptr);
    // Tells the sweep under way to stop and waits for it; a waiting request is dropped.
    ~BackgroundRetentionSweep() override;
    BackgroundRetentionSweep(const BackgroundRetentionSweep &) = delete;
    BackgroundRetentionSweep &operator=(const BackgroundRetentionSweep &) = delete;

    void request(const Limits &limits);
    bool isIdle() const { return !m_running && !m_waiting; }
    // A request waits for the sweep under way to end.
    bool hasWaitingRequest() const { return m_waiting.has_value(); }

    // The sweep of the history file at `databasePath` through a connection of the sweep
    // thread's own, opened for each sweep: the rows go in one transaction, the media files
    // of the storages (whose Trash and codecs must outlive the sweeps) that no row names go
    // to the Trash, sparing those that arrived shortly before the sweep was asked for (but
    // none from before this function was called: make the sweep before the first capture),
    // and the words of the deleted items are merged out of the full-text index.
    static Sweep onOwnConnection(QString databasePath, const ImageStorage &images,
                                 const VideoStorage &videos, const AudioStorage &audio);

signals:
    void pruned(bool removedRows);
    void swept();

private:
    void startNext();
    void finished();

    Sweep m_sweep;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker; // lives on m_thread, where the sweeps are posted
    bool m_running = false;
    bool m_prunedTold = false; // of the sweep under way
    std::atomic<bool> m_stopping{false};
    std::optional<std::pair<Limits, QDateTime>> m_waiting;
};

} // namespace tolvi
