/*
 * Looks for damage in the history's derived indexes and rebuilds them from the rows. inspect runs
 * SQLite's integrity check and the full-text comparison inside one read transaction, so both see
 * the same snapshot. rebuild redoes the plain indexes, the full-text index or both in one write
 * transaction. mendFullTextAfterSearchFailed can be called from many search threads at once; a
 * shared mutex and counter make sure only one rebuild happens per damaged index.
 */
#include "database/HistoryIndexes.h"

#include "database/HistoryFile.h"
#include "rowkit/Connection.h"
#include "rowkit/DatabaseError.h"
#include "rowkit/DatabasePool.h"
#include "rowkit/StepPacing.h"
#include "system/TolviLog.h"

#include <sqlite3.h>

#include <mutex>

namespace tolvi::HistoryIndexes {
namespace {

// At most this many findings of SQLite's integrity check are read: enough to tell where the
// damage is, without listing every row of a destroyed index.
constexpr int findingsRead = 20;
// Lets the writer opened for a mend wait up to ten seconds for another connection's lock before it
// fails.
constexpr std::chrono::milliseconds busyTimeout{10000};

const QString logService = QStringLiteral("AppDatabase");

// Lets only one mend run at a time; the counter below is read without it, so it is atomic.
std::mutex &searchRebuildMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::atomic<std::uint64_t> searchRebuilds{0};

} // namespace

const FullTextTable &fullTextTable()
{
    static const FullTextTable table{
        "clipboard_item_fts", "clipboard_item", "id", {"previewTitle", "textContent", "url"}};
    return table;
}

std::string Findings::summary() const
{
    std::string text;
    for (const std::string &finding : integrity)
        text += (text.empty() ? "" : "; ") + finding;
    if (fullText)
        text += (text.empty() ? "full-text index: " : "; full-text index: ") + *fullText;
    return text;
}

Findings inspect(Connection &reader, const std::atomic<bool> &stop,
                 const std::function<void()> &giveWay)
{
    Findings findings;
    // Deferred, so it takes only a read snapshot. EndRead ends the snapshot on every way out,
    // including a throw.
    reader.execute("BEGIN DEFERRED TRANSACTION");
    struct EndRead
    {
        Connection &db;
        ~EndRead()
        {
            try {
                if (db.isInsideTransaction())
                    db.execute("COMMIT TRANSACTION");
            } catch (const DatabaseError &) {
                // A read transaction changes nothing; ending it only lets go of the snapshot.
            }
        }
    } end{reader};
    try {
        // The full check, unlike the quick one at start-up, also compares every index with
        // its table, row by row.
        const StepPacing pacing(reader, stop, giveWay);
        // SQLite returns the single line "ok" when all is sound, and that line is skipped.
        Statement check(reader, "PRAGMA integrity_check(" + std::to_string(findingsRead) + ")");
        StatementRun run(check);
        while (check.step()) {
            const std::string line = check.row().text(0).toStdString();
            if (line != "ok")
                findings.integrity.push_back(line);
        }
    } catch (const DatabaseError &error) {
        // Damage becomes a finding rather than an exception, so the full-text comparison still
        // runs.
        if (!HistoryFile::isDamage(error))
            throw;
        findings.integrity.push_back(error.message());
    }
    try {
        const FullTextCheck::Result fullText =
            FullTextCheck::compare(reader, fullTextTable(), stop, giveWay);
        if (!fullText.sound)
            findings.fullText = fullText.finding;
    } catch (const DatabaseError &error) {
        if (!HistoryFile::isDamage(error))
            throw;
        findings.fullText = error.message();
    }
    return findings;
}

void rebuild(Connection &writer, bool indexes, bool fullText)
{
    // IMMEDIATE takes the write lock up front, so no other writer can start between the REINDEX
    // and the full-text rebuild.
    writer.execute("BEGIN IMMEDIATE TRANSACTION");
    try {
        if (indexes)
            writer.execute("REINDEX");
        if (fullText)
            writer.execute(
                R"sql(INSERT INTO "clipboard_item_fts"("clipboard_item_fts") VALUES ('rebuild'))sql");
        writer.execute("COMMIT TRANSACTION");
    } catch (...) {
        // SQLite may have ended the transaction already after some failures; a ROLLBACK with no
        // transaction would fail.
        if (writer.isInsideTransaction()) {
            try {
                writer.execute("ROLLBACK TRANSACTION");
            } catch (const DatabaseError &) {
                // The first failure is the one to report.
            }
        }
        throw;
    }
}

std::uint64_t fullTextRebuildCount()
{
    return searchRebuilds.load();
}

bool mendFullTextAfterSearchFailed(const QString &path, const DatabaseError &error,
                                   std::uint64_t rebuildsSeen)
{
    if (!HistoryFile::isDamage(error))
        return false;
    const std::lock_guard lock(searchRebuildMutex());
    // For example, a search that saw 3 fails after another search raised the count to 4; it
    // retries on the rebuilt index.
    if (searchRebuilds.load() != rebuildsSeen)
        return true; // another search rebuilt it while this one read the damaged index
    try {
        Connection writer(path, Connection::Mode::readWrite, busyTimeout);
        DatabasePool::setUpWriting(writer);
        rebuild(writer, false, true);
        // Only used for the log message.
        const std::int64_t items = writer.integerValue("SELECT count(*) FROM clipboard_item");
        // Raised only after the commit succeeded and while the mutex is still held, so waiting
        // searches see it before they check.
        ++searchRebuilds;
        TolviLog::warning(
            [&] {
                return QStringLiteral("A search met a damaged full-text index (%1). The index was "
                                      "rebuilt from the %2 items of the history and the search "
                                      "ran again.")
                    .arg(QString::fromStdString(error.message()))
                    .arg(items);
            },
            logService, LogCategories::appLifecycle);
        return true;
    } catch (const DatabaseError &failure) {
        TolviLog::error(
            [&] {
                return QStringLiteral("A search met a damaged full-text index (%1), and it could "
                                      "not be rebuilt: %2")
                    .arg(QString::fromStdString(error.message()), failure.description());
            },
            logService, LogCategories::appLifecycle);
        return false;
    }
}

} // namespace tolvi::HistoryIndexes
