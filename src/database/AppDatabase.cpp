#include "database/AppDatabase.h"

#include "database/DataFolder.h"
#include "database/HistoryFile.h"
#include "models/ClipboardFormatting.h"
#include "platform/linux/AllocatorTuning.h"
#include "platform/linux/files/FileTree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace tolvi {
namespace {

// How long the start-up integrity check may look at a large history. A page it does not
// reach and that is damaged is found by the first write that touches it.
constexpr std::chrono::milliseconds integrityCheckBudget{150};

struct TextRow
{
    std::int64_t id;
    QString kind;
    QString text;
};

// The rows a backfill looks at, all read before the first update so that the updates
// never disturb the scan.
std::vector<TextRow> textRows(Connection &db, const char *sql, bool withKind)
{
    std::vector<TextRow> rows;
    Statement statement(db, sql);
    StatementRun run(statement);
    while (statement.step()) {
        const Row row = statement.row();
        if (withKind)
            rows.push_back({row.int64(0), row.text(1), row.text(2)});
        else
            rows.push_back({row.int64(0), {}, row.text(1)});
    }
    return rows;
}

void setKind(Connection &db, const char *sql, std::int64_t id)
{
    db.cachedStatement(sql).execute({id});
}

void createClipboardItem(Connection &db)
{
    db.execute(R"sql(
CREATE TABLE "clipboard_item" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "kind" TEXT NOT NULL,
  "textContent" TEXT,
  "url" TEXT,
  "imageRelativePath" TEXT,
  "thumbnailRelativePath" TEXT,
  "previewTitle" TEXT NOT NULL,
  "sourceBundleID" TEXT,
  "sourceAppName" TEXT,
  "contentHash" TEXT NOT NULL,
  "byteSize" INTEGER NOT NULL DEFAULT 0,
  "isPinned" BOOLEAN NOT NULL DEFAULT 0,
  "createdAt" DATETIME NOT NULL,
  "lastCopiedAt" DATETIME NOT NULL
);
CREATE INDEX "clipboard_item_on_contentHash" ON "clipboard_item"("contentHash");
CREATE INDEX "idx_clipboard_lastCopiedAt" ON "clipboard_item"("lastCopiedAt");
)sql");
}

void createFullTextIndex(Connection &db)
{
    // No IF NOT EXISTS: a table of that name that is not ours must fail the migration
    // rather than be taken for the index.
    db.execute(R"sql(
CREATE VIRTUAL TABLE "clipboard_item_fts" USING fts5(
  previewTitle, textContent, url, content='clipboard_item', content_rowid='id'
);
CREATE TRIGGER "__clipboard_item_fts_ai" AFTER INSERT ON "clipboard_item" BEGIN
  INSERT INTO "clipboard_item_fts"("rowid", "previewTitle", "textContent", "url")
  VALUES (new."id", new."previewTitle", new."textContent", new."url");
END;
CREATE TRIGGER "__clipboard_item_fts_ad" AFTER DELETE ON "clipboard_item" BEGIN
  INSERT INTO "clipboard_item_fts"("clipboard_item_fts", "rowid", "previewTitle", "textContent", "url")
  VALUES ('delete', old."id", old."previewTitle", old."textContent", old."url");
END;
CREATE TRIGGER "__clipboard_item_fts_au" AFTER UPDATE ON "clipboard_item" BEGIN
  INSERT INTO "clipboard_item_fts"("clipboard_item_fts", "rowid", "previewTitle", "textContent", "url")
  VALUES ('delete', old."id", old."previewTitle", old."textContent", old."url");
  INSERT INTO "clipboard_item_fts"("rowid", "previewTitle", "textContent", "url")
  VALUES (new."id", new."previewTitle", new."textContent", new."url");
END;
INSERT INTO "clipboard_item_fts"("clipboard_item_fts") VALUES ('rebuild');
)sql");
}

constexpr const char *textRowsSQL =
    "SELECT id, textContent FROM clipboard_item WHERE kind = 'text' AND textContent IS NOT NULL";

void backfillEmailKind(Connection &db)
{
    for (const TextRow &row : textRows(db, textRowsSQL, false)) {
        if (ClipboardFormatting::looksLikeEmail(row.text))
            setKind(db, "UPDATE clipboard_item SET kind = 'email' WHERE id = ?", row.id);
    }
}

// The code detector's verdicts of one migration run, by row id. Migrations 6 and 7 ask it
// about the same texts; the text of a row does not change between them, so the second
// asks only about rows the first did not see.
using CodeVerdicts = std::unordered_map<std::int64_t, bool>;

void backfillCodeKind(Connection &db, CodeVerdicts &verdicts)
{
    for (const TextRow &row : textRows(db, textRowsSQL, false)) {
        const bool looksLikeCode = ClipboardFormatting::looksLikeCode(row.text);
        verdicts[row.id] = looksLikeCode;
        if (looksLikeCode)
            setKind(db, "UPDATE clipboard_item SET kind = 'code' WHERE id = ?", row.id);
    }
}

void recheckCodeKind(Connection &db, const CodeVerdicts &verdicts)
{
    const auto rows = textRows(db,
                               "SELECT id, kind, textContent FROM clipboard_item WHERE kind IN "
                               "('text', 'code') AND textContent IS NOT NULL",
                               true);
    for (const TextRow &row : rows) {
        const bool isCode = row.kind == QLatin1String("code");
        const auto known = verdicts.find(row.id);
        const bool looksLikeCode =
            known != verdicts.end() ? known->second : ClipboardFormatting::looksLikeCode(row.text);
        if (looksLikeCode && !isCode)
            setKind(db, "UPDATE clipboard_item SET kind = 'code' WHERE id = ?", row.id);
        else if (!looksLikeCode && isCode)
            setKind(db, "UPDATE clipboard_item SET kind = 'text' WHERE id = ?", row.id);
    }
}

void addPinnedAt(Connection &db)
{
    db.execute(R"sql(ALTER TABLE "clipboard_item" ADD COLUMN "pinnedAt" DATETIME)sql");
    // Items pinned before pin times were kept get their last copy time as pin time.
    db.execute("UPDATE clipboard_item SET pinnedAt = lastCopiedAt WHERE isPinned = 1");
}

void indexOnlyChangedTexts(Connection &db)
{
    // The update trigger rewrote an item's full-text entries on every change of its row: a
    // pin, or the new time of a repeated copy, read and tokenized the whole text twice (a
    // text of 100 MB cost several hundred megabytes for a new time stamp). Only a change of
    // an indexed column can change the entries.
    db.execute(R"sql(
DROP TRIGGER IF EXISTS "__clipboard_item_fts_au";
CREATE TRIGGER "__clipboard_item_fts_au"
AFTER UPDATE OF "previewTitle", "textContent", "url" ON "clipboard_item" BEGIN
  INSERT INTO "clipboard_item_fts"("clipboard_item_fts", "rowid", "previewTitle", "textContent", "url")
  VALUES ('delete', old."id", old."previewTitle", old."textContent", old."url");
  INSERT INTO "clipboard_item_fts"("rowid", "previewTitle", "textContent", "url")
  VALUES (new."id", new."previewTitle", new."textContent", new."url");
END;
)sql");
}

std::shared_ptr<DatabasePool> openPool(const QString &path)
{
    // SQLite reads an empty name as "a temporary database", which would lose the history
    // without a word.
    if (path.isEmpty())
        throw DatabaseError(SQLITE_CANTOPEN, "no path for the history database");
    DatabasePoolConfiguration configuration;
    // What a burst of reads and writes freed (whole-history fetches, large copies) goes back
    // to the system once the history is quiet, so the idle program stays small.
    configuration.afterIdleRelease = AllocatorTuning::returnFreeHeapInBackground;
    return std::make_shared<DatabasePool>(path, configuration);
}

} // namespace

QString AppDatabase::defaultDatabaseURL()
{
    const QString folder = DataFolder::path();
    if (folder.isEmpty())
        return {}; // no data folder at all: opening refuses the empty path
    // The history is private: the folder is the owner's alone. A failure is left to the
    // opening of the file, which names the path.
    FileTree::makePrivateDirectory(folder);
    return QDir(folder).filePath(QStringLiteral("tolvi.sqlite"));
}

AppDatabase::AppDatabase(const QString &path) : AppDatabase(openPool(path))
{
}

AppDatabase::AppDatabase(std::shared_ptr<DatabasePool> dbWriter) : m_dbWriter(std::move(dbWriter))
{
    migrator().migrate(*m_dbWriter);
    createReadIndexes();
    mergeFullTextInBackground();
    rememberFileIdentity();
}

void AppDatabase::createReadIndexes()
{
    // Kept outside the migrations: they change no result, and a file without them still
    // reads the same (a file made before either is given it at its next opening).
    m_dbWriter->write([](Connection &db) {
        // Every list of the history is read in one order: pinned first by pin time, then by
        // last copy. Without an index in exactly that order SQLite sorts whole rows, texts
        // and all, on every read, which at 100,000 items costs seconds.
        db.execute(
            R"sql(CREATE INDEX IF NOT EXISTS "idx_clipboard_historyOrder" ON "clipboard_item"(
  "isPinned" DESC, (CASE WHEN isPinned THEN pinnedAt END) ASC, "lastCopiedAt" DESC))sql");
        // The rows that can name a media file, for the sweep that trashes the files no row
        // names: without it every sweep reads the whole table, texts and all (0.8 s of CPU
        // at 100,000 items) to find the few dozen images among them. Partial, so a copy of
        // text costs it nothing.
        db.execute(std::string(R"sql(CREATE INDEX IF NOT EXISTS "idx_clipboard_media" ON )sql"
                               R"sql("clipboard_item"("kind") WHERE )sql") +
                   std::string(mediaRowsCondition));
    });
}

void AppDatabase::mergeFullTextInBackground()
{
    // A copy arriving while the panel is open commits on the GUI thread; merging the
    // index's segments there made every few dozen copies take 30 to 40 ms at 100,000 items.
    m_dbWriter->mergeFullTextInBackground("clipboard_item_fts");
}

void AppDatabase::rememberFileIdentity()
{
    struct stat info;
    if (::stat(QFile::encodeName(m_dbWriter->path()).constData(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
}

namespace {

// A fresh history in the empty file at `fresh` with the rows that still read from the damaged
// history at `damaged`, closed with everything in the file itself.
int buildSalvage(const QString &damaged, const QString &fresh)
{
    AppDatabase database(fresh);
    const int saved = HistoryFile::copyReadableRows(damaged, *database.dbWriter());
    database.truncateWriteAheadLog();
    return saved;
}

bool somethingAt(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

std::unique_ptr<AppDatabase>
AppDatabase::open(const QString &path, std::optional<HistoryRecovery> &recovery, StartCheck check)
{
    recovery.reset();
    if (!path.isEmpty()) {
        HistoryFile::ensurePrivate(QFileInfo(path).absolutePath(), path);
        recovery =
            HistoryRepair::finishInterrupted(path, QDateTime::currentDateTime(), buildSalvage);
    }
    HistoryFile::Inspection inspection = HistoryFile::inspect(
        path, migrator().identifiers(),
        check == StartCheck::bounded ? integrityCheckBudget : std::chrono::milliseconds::zero());
    if (inspection.state == HistoryFile::State::usable) {
        try {
            return std::make_unique<AppDatabase>(path);
        } catch (const DatabaseError &error) {
            if (!HistoryFile::isDamage(error))
                throw;
            inspection = {HistoryFile::State::damaged, error.message()};
        }
    }
    recovery = HistoryRepair::replaceDamaged(path, QString::fromStdString(inspection.reason),
                                             QDateTime::currentDateTime(), buildSalvage);
    return std::make_unique<AppDatabase>(path);
}

HistoryRecovery AppDatabase::recoverFromDamage(const QString &reason)
{
    const QString path = m_dbWriter->path();
    HistoryRecovery recovery;
    // Closed while the replacement is made: nothing writes to the damaged file meanwhile.
    m_dbWriter->replaceFile([&] {
        recovery =
            HistoryRepair::replaceDamaged(path, reason, QDateTime::currentDateTime(), buildSalvage);
    });
    migrator().migrate(*m_dbWriter);
    createReadIndexes();
    mergeFullTextInBackground();
    rememberFileIdentity();
    m_dbWriter->announceAllTablesChanged();
    return recovery;
}

bool AppDatabase::fileIsGone() const
{
    struct stat info;
    if (::lstat(QFile::encodeName(m_dbWriter->path()).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return info.st_dev != m_device || info.st_ino != m_inode;
}

void AppDatabase::writeCopy(const QString &kept)
{
    const QString partial =
        HistoryRepair::newScratchFile(m_dbWriter->path(), QStringLiteral("restoring"));
    try {
        // The open connection still reads the removed file: copy all of it, log included.
        m_dbWriter->writeWithoutTransaction([&](Connection &db) {
            sqlite3 *target = nullptr;
            const QByteArray name = QFile::encodeName(partial);
            int code = sqlite3_open_v2(name.constData(), &target, SQLITE_OPEN_READWRITE, nullptr);
            if (code == SQLITE_OK) {
                sqlite3_backup *backup = sqlite3_backup_init(target, "main", db.handle(), "main");
                if (backup) {
                    sqlite3_backup_step(backup, -1);
                    sqlite3_backup_finish(backup);
                }
                code = sqlite3_errcode(target);
            }
            const std::string message = target ? sqlite3_errmsg(target) : sqlite3_errstr(code);
            sqlite3_close_v2(target);
            if (code != SQLITE_OK)
                throw DatabaseError(code, message, {}, name.toStdString());
        });
        HistoryRepair::syncFile(partial);
    } catch (...) {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
        throw;
    }
    // The older kept copy is replaced only by a complete one.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(kept).constData()) !=
        0) {
        const int error = errno;
        QFile::remove(partial);
        throw std::runtime_error("could not keep a copy of the history at " + kept.toStdString() +
                                 ": " + std::strerror(error));
    }
    HistoryRepair::syncFolderOf(kept);
}

AppDatabase::WriteBack AppDatabase::restoreVanishedFile()
{
    const QString path = m_dbWriter->path();
    FileTree::makePrivateDirectory(QFileInfo(path).absolutePath());
    WriteBack outcome{false, {}, HistoryRepair::keptCopyPath(path)};
    // The history held open may be the only copy left: a complete one is on disk beside the
    // path before anything else happens, and nothing is closed before it is at the path. A
    // kept copy that nothing was written since is current already.
    const std::int64_t changes = m_dbWriter->writeWithoutTransaction(
        [](Connection &db) { return std::int64_t(sqlite3_total_changes64(db.handle())); });
    struct stat kept;
    if (changes != m_keptCopyChanges ||
        ::lstat(QFile::encodeName(outcome.keptCopy).constData(), &kept) != 0 ||
        !S_ISREG(kept.st_mode)) {
        writeCopy(outcome.keptCopy);
        m_keptCopyChanges = changes;
    }
    auto blockedBy = [&](const QString &entry) {
        const QString what = HistoryRepair::blockerAt(entry);
        outcome.blocker = (what.isEmpty() ? QStringLiteral("another file") : what) +
                          QStringLiteral(" at ") + entry;
        return outcome;
    };
    if (somethingAt(path))
        return blockedBy(path);
    // A log or shared memory left at the path belongs to the removed file, not to the copy.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString companion = path + suffix;
        if (!somethingAt(companion))
            continue;
        if (!HistoryRepair::blockerAt(companion).isEmpty())
            return blockedBy(companion);
        ::unlink(QFile::encodeName(companion).constData());
    }
    if (!HistoryRepair::renameWithoutReplacing(outcome.keptCopy, path)) {
        if (errno == EEXIST)
            return blockedBy(path);
        throw std::runtime_error("could not put the history back at " + path.toStdString() + ": " +
                                 std::strerror(errno));
    }
    HistoryRepair::syncFolderOf(path);
    m_keptCopyChanges = -1; // counted anew by the connections opened now
    m_dbWriter->replaceFile([] {});
    mergeFullTextInBackground();
    rememberFileIdentity();
    m_dbWriter->announceAllTablesChanged();
    outcome.restored = true;
    return outcome;
}

std::uint64_t AppDatabase::deletedItemCount() const
{
    return m_dbWriter->deletedRowCount("clipboard_item");
}

bool AppDatabase::mergeFullTextIndexStep(int pages)
{
    return m_dbWriter->write([pages](Connection &db) {
        const int before = sqlite3_total_changes(db.handle());
        // A negative page count merges every segment, not only those due for merging.
        db.execute("INSERT INTO clipboard_item_fts(clipboard_item_fts, rank) VALUES('merge', ?)",
                   {-std::abs(pages)});
        // Fewer than two changes means the merge found nothing left to do.
        return sqlite3_total_changes(db.handle()) - before >= 2;
    });
}

void AppDatabase::truncateWriteAheadLog()
{
    m_dbWriter->writeWithoutTransaction(
        [](Connection &db) { db.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
}

Migrator AppDatabase::migrator()
{
    Migrator migrator;
    migrator.registerMigration("v1_createClipboardItem", createClipboardItem);
    migrator.registerMigration("v2_fts", createFullTextIndex);
    migrator.registerMigration("v3_video", [](Connection &db) {
        db.execute(R"sql(ALTER TABLE "clipboard_item" ADD COLUMN "videoRelativePath" TEXT)sql");
    });
    migrator.registerMigration("v4_audio", [](Connection &db) {
        db.execute(R"sql(ALTER TABLE "clipboard_item" ADD COLUMN "audioRelativePath" TEXT)sql");
    });
    migrator.registerMigration("v5_backfillEmailKind", backfillEmailKind);
    auto verdicts = std::make_shared<CodeVerdicts>();
    migrator.registerMigration("v6_backfillCodeKind",
                               [verdicts](Connection &db) { backfillCodeKind(db, *verdicts); });
    migrator.registerMigration("v7_recheckCodeKind",
                               [verdicts](Connection &db) { recheckCodeKind(db, *verdicts); });
    migrator.registerMigration("v8_pinnedAt", addPinnedAt);
    migrator.registerMigration("v9_indexOnlyChangedTexts", indexOnlyChangedTexts);
    return migrator;
}

} // namespace tolvi
