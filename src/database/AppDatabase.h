#pragma once

#include "database/HistoryRepair.h"
#include "rowkit/DatabasePool.h"
#include "rowkit/Migrator.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <sys/types.h>

namespace tolvi {

// The history database: the file `tolvi.sqlite` in the data folder, opened as a WAL pool
// and brought up to date by the eight migrations below. After that it only hands its
// pool to the repository, which does all reading and writing.
class AppDatabase
{
public:
    // The rows that can name a media file. The history keeps a partial index of them made
    // with this condition, and SQLite answers a query from that index only when the query
    // asks for them in these very words.
    static constexpr std::string_view mediaRowsCondition = "kind IN ('image', 'video', 'audio')";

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
    // rows that still read; `recovery` then says so. A repair or a write-back that a kill
    // interrupted is finished first, and `recovery` says that too.
    // The integrity check costs up to 150 ms of the start: after a clean exit that left the
    // file as it was, the caller asks for the cheap checks only (the file's owner, kind and
    // version), and damage is still found by SQLite while the history is used.
    enum class StartCheck { bounded, cheapOnly };
    static std::unique_ptr<AppDatabase> open(const QString &path,
                                             std::optional<HistoryRecovery> &recovery,
                                             StartCheck check = StartCheck::bounded);

    // Migrates the given pool.
    explicit AppDatabase(std::shared_ptr<DatabasePool> dbWriter);

    const std::shared_ptr<DatabasePool> &dbWriter() const { return m_dbWriter; }

    // `v1_createClipboardItem` ... `v9_indexOnlyChangedTexts`, in that order.
    static Migrator migrator();

    // While running: sets the damaged file aside and goes on in a fresh file at the same path
    // with the rows that still read, the fresh file complete before it replaces the damaged
    // one. The pool stays the same object; its observers fetch again. Throws when the fresh
    // file cannot be made or moved in (the pool then stays on the damaged one).
    HistoryRecovery recoverFromDamage(const QString &reason);

    // True when the file the history was opened from is no longer at its path (deleted, or
    // its folder removed, or something else put there).
    bool fileIsGone() const;
    struct WriteBack
    {
        bool restored = false;
        QString blocker;  // what stands at the path while it is not restored
        QString keptCopy; // the complete copy kept beside the path until then
    };
    // Writes the history still held open to a complete copy beside the path (making the
    // folder again), then moves that copy to the path and goes on there. While something
    // else stands at the path (a folder, a link, a pipe, another file), nothing is replaced
    // or written through: the history stays open, every copy is recorded in it, and the kept
    // copy is brought up to date at each call. Throws DatabaseError or std::runtime_error when
    // the copy cannot be written; the history then stays open all the same.
    WriteBack restoreVanishedFile();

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
    void createReadIndexes();
    void mergeFullTextInBackground();
    void rememberFileIdentity();
    void writeCopy(const QString &kept);

    std::shared_ptr<DatabasePool> m_dbWriter;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::int64_t m_keptCopyChanges = -1; // the writer's changes when the kept copy was written
};

} // namespace tolvi
