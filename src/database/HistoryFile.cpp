#include "database/HistoryFile.h"

#include "database/HistorySalvage.h"

#include "models/ClipboardItem.h"

#include "rowkit/Connection.h"
#include "rowkit/DatabasePool.h"
#include "rowkit/Migrator.h"
#include "rowkit/ScopedCacheSize.h"
#include "rowkit/SuspendedTrigger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi::HistoryFile {
namespace {

std::string text(const QString &value)
{
    return value.toStdString();
}

[[noreturn]] void refuse(const QString &message)
{
    throw HistoryRefusedError(text(message));
}

bool ownedBySelfOrRoot(const struct stat &info)
{
    return info.st_uid == geteuid() || info.st_uid == 0;
}

constexpr const char *fullTextInsertTrigger = "__clipboard_item_fts_ai";
constexpr const char *rebuildFullTextSQL =
    "INSERT INTO \"clipboard_item_fts\"(\"clipboard_item_fts\") VALUES ('rebuild')";
constexpr int copyCacheKiB = 65536;

struct ProgressDeadline
{
    std::chrono::steady_clock::time_point end;
};

int stopAtDeadline(void *context)
{
    const auto *deadline = static_cast<const ProgressDeadline *>(context);
    return std::chrono::steady_clock::now() >= deadline->end ? 1 : 0;
}

// How far SQLite reads the file at `path`: not at all, its schema with the history table in
// it, or also the first and the last row of that table. A file cut short is read too
// (writable_schema relaxes that check; used on scratch copies only).
enum class Readable { nothing, schema, rows };
Readable readableOf(const QString &path)
{
    try {
        Connection db(path, Connection::Mode::readWrite, std::chrono::milliseconds(2000));
        db.execute("PRAGMA writable_schema = ON");
        if (db.integerValue("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                            "name = 'clipboard_item'") != 1)
            return Readable::nothing;
        try {
            db.integerValue("SELECT min(id) + max(id) FROM clipboard_item");
            return Readable::rows;
        } catch (const DatabaseError &) {
            return Readable::schema;
        }
    } catch (const DatabaseError &) {
        return Readable::nothing;
    }
}

void putBigEndian32(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
}

// The 100 bytes SQLite keeps at the start of a database file, made anew for a file of
// `fileSize` bytes in pages of `pageSize` bytes: no free pages, no auto-vacuum, UTF-8 text,
// the current schema format; with `writeAheadLog`, the log beside the file is read too.
QByteArray databaseHeader(int pageSize, qint64 fileSize, bool writeAheadLog)
{
    QByteArray header(100, '\0');
    std::memcpy(header.data(), "SQLite format 3", 16); // with its terminating zero
    header[16] = char(pageSize == 65536 ? 0 : (pageSize >> 8) & 0xff);
    header[17] = char(pageSize == 65536 ? 1 : pageSize & 0xff);
    header[18] = header[19] = char(writeAheadLog ? 2 : 1);
    header[21] = 64; // payload fractions, fixed by the file format
    header[22] = 32;
    header[23] = 32;
    putBigEndian32(header, 24, 1);                            // change counter
    putBigEndian32(header, 28, quint32(fileSize / pageSize)); // pages, valid for that counter
    putBigEndian32(header, 40, 1);                            // schema cookie
    putBigEndian32(header, 44, 4);                            // schema format
    putBigEndian32(header, 56, 1);                            // UTF-8
    putBigEndian32(header, 92, 1);                            // the counter the page count is for
    putBigEndian32(header, 96, SQLITE_VERSION_NUMBER);
    return header;
}

// A file whose first bytes were overwritten keeps its pages: the header says only how to
// read them. Writes a header rebuilt for a page size over the first 100 bytes of the scratch
// copy at `copy` and keeps the first page size (the one the program creates files with, then
// from the smallest up) through which the table's first and last rows read, or else the
// first through which its schema reads. The schema page's own header, just after those 100
// bytes, must still look like the root of a table, else nothing is tried. True when the
// table's schema reads.
bool rebuildHeader(const QString &copy)
{
    QFile file(copy);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    const QByteArray original = file.read(100);
    const QByteArray schemaPage = file.read(8);
    if (schemaPage.size() < 8 || (schemaPage[0] != 0x0d && schemaPage[0] != 0x05))
        return false;
    const bool writeAheadLog = QFileInfo(copy + QStringLiteral("-wal")).size() > 0;
    std::vector<int> pageSizes{DatabasePoolConfiguration{}.pageSize};
    for (int candidate = 512; candidate <= 65536; candidate *= 2) {
        if (candidate != pageSizes.front())
            pageSizes.push_back(candidate);
    }
    auto tryPageSize = [&](int pageSize) {
        file.seek(0);
        if (file.write(databaseHeader(pageSize, size, writeAheadLog)) != 100 || !file.flush())
            return Readable::nothing;
        return readableOf(copy);
    };
    int schemaOnly = 0;
    for (const int pageSize : pageSizes) {
        if (size < pageSize)
            continue;
        const Readable readable = tryPageSize(pageSize);
        if (readable == Readable::rows)
            return true;
        if (readable == Readable::schema && schemaOnly == 0)
            schemaOnly = pageSize;
    }
    if (schemaOnly != 0 && tryPageSize(schemaOnly) != Readable::nothing)
        return true;
    // Left as it was found, for whatever reads the file next.
    file.seek(0);
    file.write(original);
    file.flush();
    return false;
}

} // namespace

void ensurePrivate(const QString &folder, const QString &databasePath)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info;
    // stat follows a link: what is checked is the folder the history really goes to.
    if (::stat(name.constData(), &info) != 0)
        return; // not there: opening the file reports it, naming the path
    if (!S_ISDIR(info.st_mode))
        refuse(QStringLiteral("The data folder %1 is not a folder.").arg(folder));
    if (info.st_uid != geteuid())
        refuse(QStringLiteral("The data folder %1 belongs to another user; Tolvi keeps its "
                              "history only in a folder of your own.")
                   .arg(folder));
    const QString real = QFileInfo(folder).canonicalFilePath();
    const QString parent = QFileInfo(real).absolutePath();
    struct stat above;
    if (!real.isEmpty() && ::stat(QFile::encodeName(parent).constData(), &above) == 0) {
        const bool othersMayReplace =
            (above.st_mode & (S_IWGRP | S_IWOTH)) && !(above.st_mode & S_ISVTX);
        if (!ownedBySelfOrRoot(above) || othersMayReplace)
            refuse(QStringLiteral("The data folder %1 is inside %2, which other users can "
                                  "change; Tolvi keeps its history only in a folder of your "
                                  "own.")
                       .arg(folder, parent));
    }
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        refuse(QStringLiteral("The data folder %1 can be changed by other users and its "
                              "permissions could not be set to owner only: %2")
                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));

    // The file and its companions are looked at themselves, never through a link: SQLite
    // would create or write the file a link names, wherever it is.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString entry = databasePath + suffix;
        const QByteArray file = QFile::encodeName(entry);
        if (::lstat(file.constData(), &info) != 0)
            continue; // made later, owner-only
        if (S_ISLNK(info.st_mode))
            refuse(QStringLiteral("The history file %1 is a symbolic link. Tolvi keeps its "
                                  "history only in a regular file of your own and never writes "
                                  "through a link; remove the link or put the history there.")
                       .arg(entry));
        if (!S_ISREG(info.st_mode))
            refuse(QStringLiteral("The history file %1 is not a regular file.").arg(entry));
        if (info.st_uid != geteuid())
            refuse(QStringLiteral("The history file %1 belongs to another user.").arg(entry));
        if ((info.st_mode & 077) != 0)
            ::chmod(file.constData(), 0600);
    }
}

bool isDamage(const DatabaseError &error)
{
    return error.resultCode() == SQLITE_CORRUPT || error.resultCode() == SQLITE_NOTADB;
}

Inspection inspect(const QString &path, const std::vector<std::string> &knownMigrations,
                   std::chrono::milliseconds checkBudget)
{
    const QFileInfo entry(path);
    if (!entry.exists() || entry.size() == 0)
        return {};
    try {
        // Without a write-ahead log beside it, the file alone is the whole database and is
        // looked at as unchanging, which leaves no companion files behind at a file that may
        // not be ours. With a log, SQLite must read the two together.
        const bool hasLog = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
        Connection db(path, hasLog ? Connection::Mode::readOnly : Connection::Mode::inspection,
                      std::chrono::milliseconds(2000));
        std::set<std::string> tables;
        {
            Statement statement(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
            StatementRun run(statement);
            while (statement.step())
                tables.insert(statement.row().text(0).toStdString());
        }
        if (tables.empty())
            return {}; // a database with nothing in it yet
        if (!tables.count("rowkit_migrations") || !tables.count("clipboard_item"))
            refuse(QStringLiteral("%1 is not a Tolvi history: it is a database of another "
                                  "program. Tolvi left it as it is.")
                       .arg(path));
        for (const std::string &identifier : Migrator::appliedIdentifiers(db)) {
            if (std::find(knownMigrations.begin(), knownMigrations.end(), identifier) ==
                knownMigrations.end())
                refuse(QStringLiteral("%1 was written by a newer version of Tolvi (it knows "
                                      "\"%2\"). Tolvi left it as it is; start the newer version.")
                           .arg(path, QString::fromStdString(identifier)));
        }

        // A bounded look at every page: a large history gets as far as the budget allows.
        // Without a budget only the checks above are made.
        if (checkBudget <= std::chrono::milliseconds::zero())
            return {};
        ProgressDeadline deadline{std::chrono::steady_clock::now() + checkBudget};
        sqlite3_progress_handler(db.handle(), 1000, stopAtDeadline, &deadline);
        std::vector<std::string> findings;
        try {
            Statement check(db, "PRAGMA quick_check(5)");
            StatementRun run(check);
            while (check.step())
                findings.push_back(check.row().text(0).toStdString());
        } catch (const DatabaseError &error) {
            sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
            if (error.resultCode() == SQLITE_INTERRUPT)
                return {};
            throw;
        }
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
        if (findings.size() == 1 && findings.front() == "ok")
            return {};
        std::string reason = "the integrity check found:";
        for (const std::string &finding : findings)
            reason += " " + finding + ";";
        return {State::damaged, reason};
    } catch (const DatabaseError &error) {
        if (isDamage(error))
            return {State::damaged, error.message()};
        throw;
    }
}

QString setAside(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    // Renamed, not copied: the bytes stay exactly as they were. The log goes first, so a
    // crash in between never leaves it beside a file it does not belong to.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
        const QByteArray from = QFile::encodeName(path + suffix);
        const QByteArray to = QFile::encodeName(target + suffix);
        if (::rename(from.constData(), to.constData()) != 0 && errno != ENOENT)
            throw std::runtime_error(
                text(QStringLiteral("could not move the damaged history "
                                    "%1 aside: %2")
                         .arg(path + suffix, QString::fromLocal8Bit(std::strerror(errno)))));
    }
    return target;
}

int copyReadableRows(const QString &damagedPath, DatabasePool &pool)
{
    // The damaged file stays untouched: reading it may rebuild its shared-memory index or
    // replay its log, so a scratch copy beside it is read instead.
    QTemporaryDir scratch(QFileInfo(damagedPath).absolutePath() +
                          QStringLiteral("/.salvage-XXXXXX"));
    if (!scratch.isValid())
        return 0;
    const QString copy = scratch.filePath(QStringLiteral("history.sqlite"));
    if (!QFile::copy(damagedPath, copy))
        return 0;
    QFile::copy(damagedPath + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    // Without its header nothing of the file reads; the pages behind it are often whole.
    // Where the table cannot be reached at all, its rows are taken from its leaf pages.
    if (readableOf(copy) == Readable::nothing && !rebuildHeader(copy))
        return HistorySalvage::copyRowsFromLeafPages(copy, 0, pool);

    int saved = 0;
    bool tableReached = false;
    try {
        Connection source(copy, Connection::Mode::readWrite, std::chrono::milliseconds(2000));
        // A file shorter than its header says is refused outright otherwise; this only
        // relaxes that check on the scratch copy, so the pages that are there can be read.
        source.execute("PRAGMA writable_schema = ON");
        std::int64_t sequence = 0;
        try {
            sequence = source.integerValue(
                "SELECT seq FROM sqlite_sequence WHERE name = 'clipboard_item'");
        } catch (const DatabaseError &) {
        }

        // Read by identifier from wherever the table still reads; a damaged stretch is
        // skipped by leaps that double until a readable row is found again.
        std::vector<std::string> columns;
        pool.write([&](Connection &target) {
            // Indexed once at the end instead of row by row, with room for the pages a large
            // history writes: several times faster.
            const ScopedCacheSize room(target, copyCacheKiB);
            SuspendedTrigger rowByRowIndexing(target, fullTextInsertTrigger);
            std::int64_t from = 0;
            std::int64_t leap = 1;
            std::unique_ptr<Statement> add;
            for (int attempts = 0; attempts < 200;) {
                try {
                    Statement select(source,
                                     "SELECT * FROM clipboard_item WHERE id >= ? ORDER BY id");
                    select.bind({static_cast<long long>(from)});
                    if (!add) {
                        std::string insert = "INSERT INTO clipboard_item (";
                        std::string values;
                        // Every column of the current schema; an older file has fewer.
                        for (const std::string column : clipboardItemColumnNames) {
                            if (select.columnIndex(column) < 0)
                                continue;
                            insert += (values.empty() ? "\"" : ", \"") + column + "\"";
                            values += values.empty() ? "?" : ", ?";
                            columns.push_back(column);
                        }
                        add = std::make_unique<Statement>(target,
                                                          insert + ") VALUES (" + values + ")");
                    }
                    StatementRun run(select);
                    while (select.step()) {
                        tableReached = true;
                        from = select.row().int64(select.columnIndex("id")) + 1;
                        leap = 1;
                        sqlite3_stmt *out = add->handle();
                        sqlite3_reset(out);
                        sqlite3_clear_bindings(out);
                        for (int i = 0; i < int(columns.size()); ++i)
                            sqlite3_bind_value(
                                out, i + 1,
                                sqlite3_column_value(select.handle(),
                                                     select.columnIndex(columns[i])));
                        // A row that breaks the schema's rules is left behind.
                        if (sqlite3_step(out) == SQLITE_DONE)
                            ++saved;
                        sqlite3_reset(out);
                    }
                    tableReached = true;
                    break; // reached the end of the table
                } catch (const DatabaseError &error) {
                    if (!add)
                        break; // the table itself cannot be read
                    if (!isDamage(error))
                        throw;
                    ++attempts;
                    from += leap;
                    leap = std::min<std::int64_t>(leap * 2, std::int64_t(1) << 40);
                }
            }
            target.execute(rebuildFullTextSQL);
            rowByRowIndexing.restore();
            if (sequence > 0)
                target.execute("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = "
                               "'clipboard_item'",
                               {static_cast<long long>(sequence)});
        });
    } catch (const std::exception &) {
        // What was saved before the failure has been committed or rolled back as a whole.
    }
    if (!tableReached && saved == 0)
        saved = HistorySalvage::copyRowsFromLeafPages(copy, 0, pool);
    return saved;
}

} // namespace tolvi::HistoryFile
