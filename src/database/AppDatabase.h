#pragma once

#include "rowkit/DatabasePool.h"
#include "rowkit/Migrator.h"

#include <QString>

#include <memory>
#include <optional>

#include <sys/types.h>

namespace tolvi {

// What was done about a damaged history: where the damaged file was put, why it counted as
// damaged, and how many items were saved into the fresh history.
struct HistoryRecovery
{
    QString keptAsidePath;
    QString reason;
    int savedRows = 0;
};

// The history database: the file `tolvi.sqlite` in the data folder, opened as a WAL pool
// and brought up to date by the eight migrations below. After that it only hands its
// pool to the repository, which does all reading and writing.
class AppDatabase
{
public:
    // The database file in the data folder, creating the folder (owner-only) when it is
    // missing. A folder that cannot be made is not reported here: opening then fails.
    static QString defaultDatabaseURL();

    // Opens the pool on the file at `path` (creating it when missing) and runs the
    // migrations, before returning. Throws DatabaseError, naming the problem and the path,
    // when the file cannot be opened or written, is not a database, or a migration fails;
    // a failed migration leaves the earlier ones applied and the file readable.
    explicit AppDatabase(const QString &path);
    // The history at `path` as start-up opens it. The data folder and the file must be the
    // user's alone, and the file a Tolvi history this version knows; otherwise it is refused
    // untouched (HistoryRefusedError). A damaged file (found by a bounded integrity check, or
    // by SQLite while opening) is set aside unchanged and a fresh history is started with the
    // rows that still read; `recovery` then says so.
    static std::unique_ptr<AppDatabase> open(const QString &path,
                                             std::optional<HistoryRecovery> &recovery);

    // Migrates the given pool.
    explicit AppDatabase(std::shared_ptr<DatabasePool> dbWriter);

    const std::shared_ptr<DatabasePool> &dbWriter() const { return m_dbWriter; }

    // `v1_createClipboardItem` ... `v9_indexOnlyChangedTexts`, in that order.
    static Migrator migrator();

    // While running: sets the damaged file aside and goes on in a fresh file at the same path
    // with the rows that still read. The pool stays the same object; its observers fetch
    // again. Throws when the damaged file cannot be moved (the pool then stays on it).
    HistoryRecovery recoverFromDamage(const QString &reason);

    // True when the file the history was opened from is no longer at its path (deleted, or
    // its folder removed).
    bool fileIsGone() const;
    // Writes the history still held open to a new file at the path (making the folder again)
    // and goes on there. Throws DatabaseError or std::runtime_error when it cannot.
    void restoreVanishedFile();

    // How many items were deleted through this process's writer so far.
    std::uint64_t deletedItemCount() const;
    // One step of merging the full-text index, writing about `pages` pages. The index keeps
    // the words of deleted items until its segments are merged; once they are all merged
    // the words are gone, and their pages are zeroed when freed. False when nothing was
    // left to merge.
    bool mergeFullTextIndexStep(int pages);
    // Copies the write-ahead log into the file and empties it, so old page images leave it.
    void truncateWriteAheadLog();

private:
    void createHistoryOrderIndex();
    void mergeFullTextInBackground();
    void rememberFileIdentity();

    std::shared_ptr<DatabasePool> m_dbWriter;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace tolvi
