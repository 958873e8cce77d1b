#pragma once

#include "database/AppDatabase.h"
#include "rowkit/DatabaseObservation.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tolvi {

class DatabaseError;
class ScheduledCall;
class Scheduler;

// Watches the open history while the program runs. When SQLite reports the file damaged, the
// damaged file is set aside and a fresh history goes on with the rows that still read; when
// the file disappears (deleted, or its folder removed or renamed), the history still held
// open is written back to its place; while something else stands there, the history stays
// open, a copy of it is kept beside the path after every change, and it is written back once
// the path is free. Each time the user is told what happened, once.
//
// It also makes deleted text leave the file: once items were deleted and no further delete
// came for a while, the full-text index is merged in small steps until it holds no trace of
// them, and the write-ahead log is emptied.
//
// Nothing of this runs while nothing happens: the file is looked at when the file system
// reports a change in its folder or the folder above, and the merge is scheduled by the
// commits that delete items.
class HistoryGuard : public QObject
{
    Q_OBJECT
public:
    using Notice = std::function<void(const QString &message)>;

    HistoryGuard(AppDatabase &database, Scheduler &scheduler, Notice notice);
    ~HistoryGuard() override;

    // One look at the file: restores it when it is gone.
    void checkFile();
    // Merges the full-text index now, step by step until done (as the scheduled merge does
    // over time).
    void mergeDeletedText();

    // How long deletes must have stopped before their words are merged out, and the pause
    // between two steps of that merge.
    static constexpr std::chrono::seconds quietBeforeMerge{10};
    static constexpr std::chrono::seconds pauseBetweenMergeSteps{1};
    static constexpr int mergePagesPerStep = 256;
    // How long after a change in the watched folders the file is looked at: a folder being
    // removed is gone by then, rather than half-way.
    static constexpr std::chrono::milliseconds fileCheckDelay{500};
    // The same once writing the file back has failed.
    static constexpr std::chrono::seconds retryDelay{5};
    // What was done about a damaged history, in the words the user reads.
    static QString recoveryMessage(const HistoryRecovery &recovery);

signals:
    // A damaged history was set aside and the fresh one holds the rows that still read.
    void recovered();

private:
    void recover(const DatabaseError &error);
    void itemsCommitted();
    void mergeStep();
    void watchFile();
    void fileMayHaveChanged();
    void tell(const QString &message);

    AppDatabase &m_database;
    Scheduler &m_scheduler;
    Notice m_notice;
    QFileSystemWatcher m_watcher;
    std::unique_ptr<ScheduledCall> m_fileCheck;
    DatabaseObservation m_itemCommits;
    std::unique_ptr<ScheduledCall> m_merge; // the next step, while deleted text waits
    bool m_restoreFailed = false;
    bool m_writeBackPending = false; // the path is blocked; the history is kept open and beside it
    bool m_toldBlocked = false;
    std::uint64_t m_seenDeletes = 0;
    int m_mergeSteps = 0;
};

} // namespace tolvi
