#include "database/HistoryCheck.h"

#include "database/AppDatabase.h"
#include "database/HistoryIndexes.h"
#include "platform/Clock.h"
#include "rowkit/Connection.h"
#include "rowkit/DatabaseError.h"
#include "rowkit/DatabasePool.h"
#include "system/TolviLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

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
// The look's page cache: the indexes of a large history are read again for every row they
// are compared with, so they should stay in it; the texts pass through once.
constexpr int checkCacheKiB = 32 * 1024;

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

} // namespace

HistoryCheck::HistoryCheck(AppDatabase &database, Scheduler &scheduler,
                           std::chrono::milliseconds delay)
    : m_database(database)
{
    m_startTimer = scheduler.after(delay, [this] { start(); });
}

HistoryCheck::~HistoryCheck()
{
    m_stop = true;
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
    m_thread = std::thread([this, self, path] {
        lowerOwnPriority();
        const std::string identity = fileIdentity(path);
        const Outcome outcome = examine(path, m_stop);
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

HistoryCheck::Outcome HistoryCheck::examine(const QString &path, const std::atomic<bool> &stop)
{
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
        reader.execute("PRAGMA cache_size = -" + std::to_string(checkCacheKiB));
        const HistoryIndexes::Findings found = HistoryIndexes::inspect(reader, stop);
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
        const HistoryIndexes::Findings after = HistoryIndexes::inspect(reader, stop);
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
        break;
    case State::handedOver:
        TolviLog::error(
            [&] {
                return QStringLiteral("History check: %1 is damaged beyond its indexes (%2)")
                    .arg(path, text(outcome.findings));
            },
            logService, LogCategories::appLifecycle);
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
