#include "database/AppDatabase.h"

#include "database/AllocatorTuning.h"
#include "models/ClipboardFormatting.h"
#include "models/DemoMode.h"
#include "models/FileTree.h"

#include <QDir>

#include <sqlite3.h>

#include <unordered_map>

namespace tolvi {
namespace {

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

std::shared_ptr<DatabasePool> openPool(const QString &path)
{
    // SQLite reads an empty name as "a temporary database", which would lose the history
    // without a word.
    if (path.isEmpty())
        throw DatabaseError(SQLITE_CANTOPEN, "no path for the history database");
    DatabasePoolConfiguration configuration;
    // What a burst of reads and writes freed (whole-history fetches, large copies) goes back
    // to the system once the history is quiet, so the idle program stays small.
    configuration.afterIdleRelease = AllocatorTuning::returnFreeHeap;
    return std::make_shared<DatabasePool>(path, configuration);
}

} // namespace

QString AppDatabase::defaultDatabaseURL()
{
    const QString folder = DemoMode::supportDirectory();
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
    // Every list of the history is read in one order: pinned first by pin time, then by
    // last copy. Without an index in exactly that order SQLite sorts whole rows, texts
    // and all, on every read, which at 100,000 items costs seconds. Kept outside the
    // migrations: it changes no result, and a file without it still reads the same.
    m_dbWriter->write([](Connection &db) {
        db.execute(
            R"sql(CREATE INDEX IF NOT EXISTS "idx_clipboard_historyOrder" ON "clipboard_item"(
  "isPinned" DESC, (CASE WHEN isPinned THEN pinnedAt END) ASC, "lastCopiedAt" DESC))sql");
    });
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
    return migrator;
}

} // namespace tolvi
