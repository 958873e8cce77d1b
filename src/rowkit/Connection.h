#pragma once

#include "rowkit/DatabaseError.h"
#include "rowkit/Statement.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;

namespace tolvi {

// One SQLite connection, closed when destroyed, with a cache of prepared statements.
// A connection belongs to the thread that uses it; nothing here locks.
class Connection
{
public:
    // `inspection`: read-only, and the file is taken as unchanging, so SQLite creates no
    // companion files beside it (for looking at a file that may not be ours).
    enum class Mode { readWrite, readOnly, inspection };

    // Opens (read-write: creating it when missing) the database file at `path`; throws
    // DatabaseError naming the path when SQLite cannot open it or something other than a
    // regular file (a link, a folder, a pipe) is at the path.
    Connection(const QString &path, Mode mode, std::chrono::milliseconds busyTimeout);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_handle; }
    const QString &path() const { return m_path; }
    Mode mode() const { return m_mode; }

    // Runs every statement of `sql` (no arguments) or the one statement of `sql` with
    // `arguments`, to the end.
    void execute(std::string_view sql);
    void execute(std::string_view sql, StatementArguments arguments);
    // A prepared statement kept for the life of the connection, ready to bind again.
    // Hot statements go through here; use a StatementRun or execute() so it gets reset.
    Statement &cachedStatement(std::string_view sql);
    // The first column of the first row of `sql` as text (pragmas that answer a word).
    QString textValue(std::string_view sql, StatementArguments arguments = {});
    // The first column of the first row of `sql` as an integer (counts, numeric pragmas);
    // 0 when there is no row.
    std::int64_t integerValue(std::string_view sql, StatementArguments arguments = {});

    std::int64_t lastInsertedRowID() const;
    // Rows changed by the most recent INSERT, UPDATE or DELETE.
    int changes() const;
    bool isInsideTransaction() const;

    // A DatabaseError for the failure `code` of `sql`, with SQLite's current message.
    DatabaseError errorFor(int code, const std::string &sql) const;

    // Change tracking, used on a writer: after every commit that changed rows, `onCommit`
    // receives the names of the tables whose rows changed (shadow tables included). It runs
    // once the commit is complete, so other connections already see the new rows.
    using CommitCallback = std::function<void(const std::set<std::string> &tables)>;
    void trackChanges(CommitCallback onCommit);
    // Called by Statement when a statement ran to its end.
    void statementDidFinish();
    // How many rows of `table` were deleted through this connection since change tracking
    // began (rolled-back deletes included).
    std::uint64_t deletedRowCount(const std::string &table) const;

private:
    static void updateHook(void *self, int operation, const char *database, const char *table,
                           long long rowID);
    static int commitHook(void *self);
    static void rollbackHook(void *self);
    static int authorizer(void *self, int action, const char *first, const char *second,
                          const char *database, const char *trigger);

    sqlite3 *m_handle = nullptr;
    QString m_path;
    Mode m_mode;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_statementCache;
    CommitCallback m_onCommit;
    std::set<std::string> m_changedTables;   // in the open transaction
    std::set<std::string> m_committedTables; // committed, not yet reported
    std::unordered_map<std::string, std::uint64_t> m_deletedRows;
};

} // namespace tolvi
