#pragma once

#include "database/AppDatabase.h"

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
// the file disappears (deleted, or its folder removed), the history still held open is
// written back to its place. Each time the user is told what happened.
//
// It also makes deleted text leave the file: once items were deleted and no further delete
// came for a while, the full-text index is merged in small steps until it holds no trace of
// them, and the write-ahead log is emptied.
class HistoryGuard : public QObject
{
    Q_OBJECT
public:
    using Notice = std::function<void(const QString &message)>;

    // Looks at the file every `checkInterval` through the scheduler.
    HistoryGuard(AppDatabase &database, Scheduler &scheduler, Notice notice,
                 std::chrono::milliseconds checkInterval = std::chrono::seconds(5));
    ~HistoryGuard() override;

    // One look at the file: restores it when it is gone.
    void checkFile();
    // Merges the full-text index now, step by step until done (as the timer does over time).
    void mergeDeletedText();

    static constexpr std::chrono::seconds quietBeforeMerge{10};
    static constexpr int mergePagesPerStep = 256;
    // What was done about a damaged history, in the words the user reads.
    static QString recoveryMessage(const HistoryRecovery &recovery);

signals:
    // A damaged history was set aside and the fresh one holds the rows that still read.
    void recovered();

private:
    void recover(const DatabaseError &error);
    void mergeTick();
    void tell(const QString &message);

    AppDatabase &m_database;
    Notice m_notice;
    std::unique_ptr<ScheduledCall> m_timer;
    std::unique_ptr<ScheduledCall> m_mergeTimer;
    bool m_restoreFailed = false;
    std::uint64_t m_seenDeletes = 0;
    bool m_mergePending = false;
    int m_mergeSteps = 0;
    std::chrono::steady_clock::time_point m_lastDeleteSeen;
};

} // namespace tolvi
