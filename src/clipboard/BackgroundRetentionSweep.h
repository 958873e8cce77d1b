#pragma once

#include <QDateTime>
#include <QObject>
#include <QThread>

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
// runs is kept, the newest limits winning, and runs once it has finished; `swept` is emitted on the
// GUI thread after each sweep, so the history's observers can read the result once. The object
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
    // Runs on the sweep thread with the limits and the time the sweep was asked for; it must
    // not throw, and must only touch what is safe from another thread.
    using Sweep = std::function<void(const Limits &limits, const QDateTime &requestedAt)>;

    explicit BackgroundRetentionSweep(Sweep sweep, QObject *parent = nullptr);
    // Waits for the sweep under way; a waiting request is dropped.
    ~BackgroundRetentionSweep() override;
    BackgroundRetentionSweep(const BackgroundRetentionSweep &) = delete;
    BackgroundRetentionSweep &operator=(const BackgroundRetentionSweep &) = delete;

    void request(const Limits &limits);
    bool isIdle() const { return !m_running && !m_waiting; }

    // The sweep of the history file at `databasePath` through a connection of the sweep
    // thread's own, opened for each sweep: the rows go in one transaction, the media files
    // of the storages (whose Trash and codecs must outlive the sweeps) that no row names go
    // to the Trash, sparing those that arrived shortly before the sweep was asked for (but
    // none from before this function was called: make the sweep before the first capture),
    // and the words of the deleted items are merged out of the full-text index.
    static Sweep onOwnConnection(QString databasePath, const ImageStorage &images,
                                 const VideoStorage &videos, const AudioStorage &audio);

signals:
    void swept();

private:
    void startNext();
    void finished();

    Sweep m_sweep;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker; // lives on m_thread, where the sweeps are posted
    bool m_running = false;
    std::optional<std::pair<Limits, QDateTime>> m_waiting;
};

} // namespace tolvi
