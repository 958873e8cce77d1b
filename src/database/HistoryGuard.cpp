#include "database/HistoryGuard.h"
#include "database/HistoryRepair.h"

#include "models/ClipboardItem.h"
#include "platform/Clock.h"
#include "rowkit/DatabaseError.h"
#include "system/TolviLog.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace tolvi {

namespace {
const QString logService = QStringLiteral("AppDatabase");
} // namespace

HistoryGuard::HistoryGuard(AppDatabase &database, Scheduler &scheduler, Notice notice)
    : m_database(database), m_scheduler(scheduler), m_notice(std::move(notice))
{
    const QPointer<HistoryGuard> self(this);
    m_database.dbWriter()->setDamageHandler([self](const DatabaseError &error) {
        if (self)
            self->recover(error);
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &HistoryGuard::fileMayHaveChanged);
    watchFile();
    m_seenDeletes = m_database.deletedItemCount();
    m_itemCommits = m_database.dbWriter()->observeCommits({ClipboardItem::databaseTableName},
                                                          [this] { itemsCommitted(); });
}

void HistoryGuard::watchFile()
{
    // The folder shows the file removed or renamed, the folder above it the folder removed
    // or renamed. While the folder is gone (it could not be made again), the nearest folder
    // above it that is left shows when it comes back. A watch follows the folder it was set
    // on, also when that is renamed, so every look sets the watches afresh.
    const QString folder = QFileInfo(m_database.dbWriter()->path()).absolutePath();
    QString nearest = QFileInfo(folder).absolutePath();
    QStringList wanted{folder, nearest};
    while (!QFileInfo::exists(nearest) && QFileInfo(nearest).absolutePath() != nearest)
        nearest = QFileInfo(nearest).absolutePath();
    wanted.append(nearest);
    wanted.removeDuplicates();
    wanted.removeIf([](const QString &path) { return !QFileInfo(path).isDir(); });
    if (const QStringList watched = m_watcher.directories(); !watched.isEmpty())
        m_watcher.removePaths(watched);
    if (!wanted.isEmpty())
        m_watcher.addPaths(wanted);
}

void HistoryGuard::fileMayHaveChanged()
{
    if (m_fileCheck)
        return; // one look covers every change until it runs
    // A failed write-back changes the folder itself: the next try waits longer, so a
    // failure that lasts is not retried over and over.
    m_fileCheck = m_scheduler.after(m_restoreFailed ? retryDelay : fileCheckDelay, [this] {
        m_fileCheck.reset();
        checkFile();
        watchFile();
    });
}

void HistoryGuard::itemsCommitted()
{
    // While the history cannot go back to its path, the copy kept beside it follows every
    // change, so a program ended meanwhile loses nothing.
    if (m_writeBackPending)
        fileMayHaveChanged();
    const std::uint64_t deletes = m_database.deletedItemCount();
    if (deletes == m_seenDeletes)
        return;
    // Wait for the deletes to settle: a sweep or a run of deletes is merged once, and a
    // delete during the merge starts the wait again.
    m_seenDeletes = deletes;
    m_merge = m_scheduler.after(quietBeforeMerge, [this] { mergeStep(); });
}

void HistoryGuard::mergeStep()
{
    m_merge.reset();
    try {
        // One small step at a time keeps every pause of the program short.
        ++m_mergeSteps;
        if (m_database.mergeFullTextIndexStep(mergePagesPerStep)) {
            m_merge = m_scheduler.after(pauseBetweenMergeSteps, [this] { mergeStep(); });
            return;
        }
        m_database.truncateWriteAheadLog();
        TolviLog::debug(
            [&] {
                return QStringLiteral("Merged the full-text index after deletions in %1 steps")
                    .arg(std::exchange(m_mergeSteps, 0));
            },
            logService, LogCategories::retention);
    } catch (const std::exception &error) {
        m_mergeSteps = 0;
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
    m_merge.reset();
    while (m_database.mergeFullTextIndexStep(mergePagesPerStep)) {
    }
    m_database.truncateWriteAheadLog();
    m_seenDeletes = m_database.deletedItemCount();
}

HistoryGuard::~HistoryGuard()
{
    if (m_writeBackPending) {
        try {
            m_database.restoreVanishedFile(); // the last changes reach the kept copy at least
        } catch (const std::exception &) {
        }
    }
    m_database.dbWriter()->setDamageHandler({});
}

QString HistoryGuard::recoveryMessage(const HistoryRecovery &recovery)
{
    if (recovery.kind == HistoryRecovery::Kind::keptCopyRestored)
        return QStringLiteral("Tolvi was ended while its history file was missing. The copy of "
                              "the history it had kept as %1 was put back in place, with its %2 "
                              "items.")
            .arg(recovery.keptAsidePath)
            .arg(recovery.savedRows);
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
        tell(
            recoveryMessage(m_database.recoverFromDamage(QString::fromStdString(error.message()))));
        // Only once told: a program ended before this tells of the repair at its next start.
        HistoryRepair::told(m_database.dbWriter()->path());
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
        const AppDatabase::WriteBack outcome = m_database.restoreVanishedFile();
        m_restoreFailed = false;
        if (!outcome.restored) {
            m_writeBackPending = true;
            if (!std::exchange(m_toldBlocked, true))
                tell(QStringLiteral("The history file %1 was removed while Tolvi was running, and "
                                    "%2 stands in its place. Tolvi keeps the history open, with "
                                    "every copy, and a copy of it as %3, and writes it back once "
                                    "the place is free.")
                         .arg(path, outcome.blocker, outcome.keptCopy));
            return;
        }
        m_writeBackPending = false;
        m_toldBlocked = false;
        tell(QStringLiteral("The history file %1 was removed while Tolvi was running. Tolvi "
                            "wrote the history it still had open back to that place.")
                 .arg(path));
    } catch (const std::exception &failure) {
        m_writeBackPending = true;
        if (m_restoreFailed)
            return; // said once; tried again at every look
        m_restoreFailed = true;
        tell(QStringLiteral("The history file %1 was removed while Tolvi was running, and it "
                            "could not be written back: %2. Tolvi keeps the history open and "
                            "tries again.")
                 .arg(path, QString::fromUtf8(failure.what())));
    }
}

} // namespace tolvi
