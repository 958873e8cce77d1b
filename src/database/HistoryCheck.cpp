#include "database/HistoryCheck.h"

#include "database/AppDatabase.h"
#include "database/HistoryCheckRecord.h"
#include "database/HistoryIndexes.h"
#include "platform/Clock.h"
#include "platform/linux/AllocatorTuning.h"
#include "rowkit/Connection.h"
#include "rowkit/DatabaseError.h"
#include "rowkit/DatabasePool.h"
#include "system/TolviLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <thread>

#include <sqlite3.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tolvi {
namespace {

const QString logService = QStringLiteral("AppDatabase");
constexpr std::chrono::milliseconds busyTimeout{10000};
// The look's page cache. Pages it drops come back from the system's file cache; a large
// cache would only be memory the program holds for the length of the look.
constexpr int checkCacheKiB = 2 * 1024;
// While the program reads or writes the history, the look waits in steps of this long until
// a step passes without any.
constexpr std::chrono::milliseconds giveWayStep{25};

// The device and inode of the file at `path`: the same path holds another file after the
// history was set aside and started afresh.
std::string fileIdentity(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
}

// The look is housekeeping: it takes what the processors have to spare.
void lowerOwnPriority()
{
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 19);
}

bool interrupted(const DatabaseError &error)
{
    return error.resultCode() == SQLITE_INTERRUPT;
}

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

// Waits while the pool reads or writes, and until a step has passed without either: copies,
// searches and the fetches after them go first.
void giveWayTo(const PoolActivity &activity, std::uint64_t &seen, const std::atomic<bool> &stop)
{
    while (!stop.load(std::memory_order_relaxed) &&
           (activity.isUnderWay() || activity.endedCount() != seen)) {
        seen = activity.endedCount();
        std::this_thread::sleep_for(giveWayStep);
    }
}

} // namespace

HistoryCheck::HistoryCheck(AppDatabase &database, Scheduler &scheduler, HistoryCheckRecord &record,
                           std::chrono::milliseconds delay)
    : m_database(database), m_scheduler(scheduler), m_record(record)
{
    const HistoryCheckRecord::Reason reason = record.reasonAtStart();
    if (reason == HistoryCheckRecord::Reason::none) {
        // Most starts: the opening's bounded checks are all that runs.
        schedule(std::max(delay, record.untilDue()));
        return;
    }
    TolviLog::info(
        [&] {
            return QStringLiteral("The whole history will be checked: %1")
                .arg(QLatin1String(HistoryCheckRecord::describe(reason)));
        },
        logService, LogCategories::appLifecycle);
    schedule(delay);
}

void HistoryCheck::schedule(std::chrono::milliseconds delay)
{
    m_startTimer = m_scheduler.after(delay, [this] { start(); });
}

HistoryCheck::~HistoryCheck()
{
    m_stop = true;
    {
        const std::lock_guard lock(m_workingLock);
        if (m_working)
            sqlite3_interrupt(m_working->handle());
    }
    if (m_thread.joinable())
        m_thread.join();
}

void HistoryCheck::start()
{
    m_startTimer.reset();
    if (m_thread.joinable())
        return;
    const QString path = m_database.dbWriter()->path();
    const QPointer<HistoryCheck> self(this);
    m_thread = std::thread([this, self, path, activity = m_database.dbWriter()->activity()] {
        lowerOwnPriority();
        const std::string identity = fileIdentity(path);
        std::uint64_t seen = activity->endedCount();
        const Pacing pacing{[&] { giveWayTo(*activity, seen, m_stop); },
                            [this](Connection *connection) {
                                const std::lock_guard lock(m_workingLock);
                                m_working = connection;
                            }};
        const Outcome outcome = examine(path, m_stop, pacing);
        // The pages and the tallies of the look were freed as it ended; the heap keeps them
        // until it is told to hand them back.
        AllocatorTuning::returnFreeHeap();
        if (m_stop)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome, identity] {
                if (self)
                    self->deliver(outcome, identity);
            },
            Qt::QueuedConnection);
    });
    // Named from here, so that the name is there as soon as the thread is.
    pthread_setname_np(m_thread.native_handle(), "tolvi-check");
}

HistoryCheck::Outcome HistoryCheck::examine(const QString &path, const std::atomic<bool> &stop,
                                            const Pacing &pacing)
{
    // Says which connection works; declared after that connection, so that "none" is said
    // before it closes.
    struct Working
    {
        const Pacing &pacing;
        Connection *before;
        Working(const Pacing &p, Connection &now, Connection *then) : pacing(p), before(then)
        {
            tell(&now);
        }
        ~Working() { tell(before); }
        void tell(Connection *which) const
        {
            if (pacing.working)
                pacing.working(which);
        }
    };
    const auto started = std::chrono::steady_clock::now();
    Outcome outcome;
    auto finish = [&](State state, std::string findings) {
        outcome.state = state;
        outcome.findings = std::move(findings);
        outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        return outcome;
    };
    try {
        Connection reader(path, Connection::Mode::readOnly, busyTimeout);
        const Working readerWorks(pacing, reader, nullptr);
        if (stop)
            return finish(State::unfinished, {});
        reader.execute("PRAGMA cache_size = -" + std::to_string(checkCacheKiB));
        const HistoryIndexes::Findings found =
            HistoryIndexes::inspect(reader, stop, pacing.giveWay);
        outcome.items = reader.integerValue("SELECT count(*) FROM clipboard_item");
        if (found.isSound())
            return finish(State::sound, {});

        TolviLog::warning(
            [&] {
                return QStringLiteral("The history check found damage in %1: %2. Building its "
                                      "indexes again from the rows.")
                    .arg(path, text(found.summary()));
            },
            logService, LogCategories::appLifecycle);
        try {
            Connection writer(path, Connection::Mode::readWrite, busyTimeout);
            const Working writerWorks(pacing, writer, &reader);
            if (stop)
                return finish(State::unfinished, found.summary());
            DatabasePool::setUpWriting(writer);
            // Damage the integrity check finds may lie in the full-text index's own tables,
            // so both are built again then.
            HistoryIndexes::rebuild(writer, !found.integrity.empty(), true);
        } catch (const DatabaseError &error) {
            if (interrupted(error))
                return finish(State::unfinished, found.summary());
            return finish(State::handedOver,
                          found.summary() +
                              "; building the indexes again failed: " + error.message());
        }
        const HistoryIndexes::Findings after =
            HistoryIndexes::inspect(reader, stop, pacing.giveWay);
        outcome.items = reader.integerValue("SELECT count(*) FROM clipboard_item");
        if (after.isSound())
            return finish(State::mended, found.summary());
        return finish(State::handedOver,
                      found.summary() + "; after building the indexes again: " + after.summary());
    } catch (const DatabaseError &error) {
        if (interrupted(error))
            return finish(State::unfinished, {});
        const bool damage =
            error.resultCode() == SQLITE_CORRUPT || error.resultCode() == SQLITE_NOTADB;
        return finish(damage ? State::handedOver : State::unfinished, error.message());
    }
}

void HistoryCheck::deliver(const Outcome &outcome, const std::string &identity)
{
    if (m_thread.joinable())
        m_thread.join(); // it posted this as its last act
    const QString path = m_database.dbWriter()->path();
    if (identity.empty() || identity != fileIdentity(path)) {
        // The history was set aside or written back meanwhile: what was found is of a file
        // that is no longer the history.
        TolviLog::info(
            [] {
                return QStringLiteral("The history check looked at a file that "
                                      "was replaced meanwhile; nothing to do");
            },
            logService, LogCategories::appLifecycle);
        emit finished(outcome);
        return;
    }
    const qint64 ms = outcome.took.count();
    switch (outcome.state) {
    case State::sound:
        TolviLog::info(
            [&] {
                return QStringLiteral("History check: the indexes and the full-text index of "
                                      "the %1 items are sound (%2 ms)")
                    .arg(outcome.items)
                    .arg(ms);
            },
            logService, LogCategories::appLifecycle);
        m_record.noteSoundCheck();
        schedule(HistoryCheckRecord::checkInterval);
        break;
    case State::mended:
        TolviLog::warning(
            [&] {
                return QStringLiteral("History check: mended the damaged indexes of %1 (%2) by "
                                      "building them again from the rows; all %3 items are kept "
                                      "(%4 ms)")
                    .arg(path, text(outcome.findings))
                    .arg(outcome.items)
                    .arg(ms);
            },
            logService, LogCategories::appLifecycle);
        // Lists and searches read before the mend may lack items: they read again.
        m_database.dbWriter()->announceAllTablesChanged();
        m_record.noteSoundCheck();
        schedule(HistoryCheckRecord::checkInterval);
        break;
    case State::handedOver:
        TolviLog::error(
            [&] {
                return QStringLiteral("History check: %1 is damaged beyond its indexes (%2)")
                    .arg(path, text(outcome.findings));
            },
            logService, LogCategories::appLifecycle);
        m_record.noteDamage();
        m_database.dbWriter()->reportDamage(
            DatabaseError(SQLITE_CORRUPT, "the history check found: " + outcome.findings));
        break;
    case State::unfinished:
        TolviLog::warning(
            [&] {
                return QStringLiteral("The history check did not finish (%1)")
                    .arg(text(outcome.findings));
            },
            logService, LogCategories::appLifecycle);
        break;
    }
    emit finished(outcome);
}

} // namespace tolvi
