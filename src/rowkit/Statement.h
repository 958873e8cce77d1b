#pragma once

#include "rowkit/DatabaseValue.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace tolvi {

class Connection;

// The current row of a statement that is being stepped. Valid until the next step or
// reset; read columns by index (look names up once with Statement::columnIndex).
class Row
{
public:
    explicit Row(sqlite3_stmt *statement) : m_statement(statement) {}

    int columnCount() const;
    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    bool boolean(int column) const { return int64(column) != 0; }
    // TEXT as UTF-16; NULL gives a null QString.
    QString text(int column) const;
    // The raw UTF-8 bytes of a TEXT column, valid until the next step or reset.
    std::string_view utf8(int column) const;
    QByteArray blob(int column) const;
    // Up to `bytes` bytes from the start of the TEXT or BLOB value stored in `column` of row
    // `rowid` of `table` (in the statement's connection and transaction), read without
    // loading the rest of the value. Throws DatabaseError when the value cannot be opened.
    QByteArray storedValueStart(const char *table, const char *column, std::int64_t rowid,
                                int bytes) const;
    // The whole TEXT or BLOB value stored there, decoded from UTF-8 as text() decodes it,
    // read `pieceBytes` bytes at a time: a long text never has its UTF-8 bytes and its
    // UTF-16 copy in memory whole at once. Throws DatabaseError like storedValueStart.
    QString storedText(const char *table, const char *column, std::int64_t rowid,
                       int pieceBytes = 256 * 1024) const;

private:
    sqlite3_stmt *m_statement;
};

// One prepared statement, finalized when destroyed. Arguments are kept by the statement
// while it runs, so callers may pass temporaries, and let go when the run ends (reset).
class Statement
{
public:
    // Prepares the first statement of `sql`; throws DatabaseError when it does not compile.
    Statement(Connection &connection, std::string_view sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    const std::string &sql() const { return m_sql; }
    Connection &connection() const { return *m_connection; }
    // The SQLite statement, for value-for-value copies between connections.
    sqlite3_stmt *handle() const { return m_handle; }

    // Resets the statement and binds the positional arguments; a count that differs from
    // the statement's parameters is an error (SQLITE_RANGE).
    void bind(StatementArguments arguments);
    // Advances to the next row: true while a row is available, false once done.
    bool step();
    Row row() const { return Row(m_handle); }
    // Ends the current run so the statement holds no lock and can run again, and lets go of
    // its arguments.
    void reset();
    // Binds, runs to the end and resets.
    void execute(StatementArguments arguments = {});

    int columnCount() const;
    // The index of the result column with this name, -1 when there is none.
    int columnIndex(std::string_view name) const;
    // The same, but a missing column is a decoding error naming the column.
    int requireColumn(std::string_view name) const;

private:
    int bindText(int index, const QByteArray &utf8);
    Connection *m_connection;
    sqlite3_stmt *m_handle = nullptr;
    std::string m_sql;
    StatementArguments m_arguments;
    bool m_ran = false;
};

// Resets a statement when the scope ends, so an early return or an exception never leaves
// it holding a read snapshot or a lock.
class StatementRun
{
public:
    explicit StatementRun(Statement &statement) : m_statement(statement) {}
    ~StatementRun() { m_statement.reset(); }
    StatementRun(const StatementRun &) = delete;
    StatementRun &operator=(const StatementRun &) = delete;

private:
    Statement &m_statement;
};

} // namespace tolvi
