#include "database/HistoryGuard.h"

#include "platform/Clock.h"
#include "rowkit/DatabaseError.h"
#include "system/TolviLog.h"

#include <QPointer>

#include <utility>

namespace tolvi {

namespace {
const QString logService = QStringLiteral("AppDatabase");
} // namespace

HistoryGuard::HistoryGuard(AppDatabase &database, Scheduler &scheduler, Notice notice,
                           std::chrono::milliseconds checkInterval)
    : m_database(database)
    , m_notice(std::move(notice))
{
    const QPointer<HistoryGuard> self(this);
    m_database.dbWriter()->setDamageHandler([self](const DatabaseError &error) {
        if (self)
            self->recover(error);
    });
    m_timer = scheduler.every(checkInterval, [this] { checkFile(); });
    m_seenDeletes = m_database.deletedItemCount();
    m_mergeTimer = scheduler.every(std::chrono::seconds(1), [this] { mergeTick(); });
}

void HistoryGuard::mergeTick()
{
    const std::uint64_t deletes = m_database.deletedItemCount();
    const auto now = std::chrono::steady_clock::now();
    if (deletes != m_seenDeletes) {
        // Wait for the deletes to settle: a sweep or a run of deletes is merged once.
        m_seenDeletes = deletes;
        m_mergePending = true;
        m_lastDeleteSeen = now;
        return;
    }
    if (!m_mergePending || now - m_lastDeleteSeen < quietBeforeMerge)
        return;
    try {
        // One small step a tick keeps every pause of the program short.
        ++m_mergeSteps;
        if (m_database.mergeFullTextIndexStep(mergePagesPerStep))
            return;
        m_mergePending = false;
        m_database.truncateWriteAheadLog();
        m_seenDeletes = m_database.deletedItemCount();
        TolviLog::debug(
            [&] {
                return QStringLiteral("Merged the full-text index after deletions in %1 steps")
                    .arg(std::exchange(m_mergeSteps, 0));
            },
            logService, LogCategories::retention);
    } catch (const std::exception &error) {
        m_mergePending = false;
        TolviLog::warning(
            [&] {
                return QStringLiteral("Could not merge the full-text index: ") +
                       QString::fromUtf8(error.what());
            },
            logService, LogCategories::retention);
    }
}

void HistoryGuard::mergeDeletedText()
{
    while (m_database.mergeFullTextIndexStep(mergePagesPerStep)) {
    }
    m_database.truncateWriteAheadLog();
    m_mergePending = false;
    m_seenDeletes = m_database.deletedItemCount();
}

HistoryGuard::~HistoryGuard()
{
    m_database.dbWriter()->setDamageHandler({});
}

QString HistoryGuard::recoveryMessage(const HistoryRecovery &recovery)
{
    return QStringLiteral("Tolvi found its history damaged (%1). The damaged file was kept "
                          "unchanged as %2, and a new history was started with the %3 items "
                          "that could still be read.")
        .arg(recovery.reason, recovery.keptAsidePath)
        .arg(recovery.savedRows);
}

void HistoryGuard::tell(const QString &message)
{
    TolviLog::error([&] { return message; }, logService, LogCategories::appLifecycle);
    if (m_notice)
        m_notice(message);
}

void HistoryGuard::recover(const DatabaseError &error)
{
    try {
        tell(recoveryMessage(m_database.recoverFromDamage(QString::fromStdString(error.message()))));
    } catch (const std::exception &failure) {
        tell(QStringLiteral("Tolvi found its history %1 damaged and could not set it aside: %2")
                 .arg(m_database.dbWriter()->path(), QString::fromUtf8(failure.what())));
        return;
    }
    emit recovered();
}

void HistoryGuard::checkFile()
{
    if (!m_database.fileIsGone())
        return;
    const QString path = m_database.dbWriter()->path();
    try {
        m_database.restoreVanishedFile();
        m_restoreFailed = false;
        tell(QStringLiteral("The history file %1 was removed while Tolvi was running. Tolvi "
                            "wrote the history it still had open back to that place.")
                 .arg(path));
    } catch (const std::exception &failure) {
        if (m_restoreFailed)
            return; // said once; tried again at every look
        m_restoreFailed = true;
        tell(QStringLiteral("The history file %1 was removed while Tolvi was running, and it "
                            "could not be written back: %2")
                 .arg(path, QString::fromUtf8(failure.what())));
    }
}

} // namespace tolvi
