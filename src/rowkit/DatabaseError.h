#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tolvi {

// Every failure of the database layer: the SQLite result code, SQLite's message, the
// statement that failed (empty when none ran) and, for failures to open, the file.
// Callers that can act on a failure catch it; the rest let it pass.
class DatabaseError : public std::exception
{
public:
    DatabaseError(int extendedResultCode, std::string message, std::string sql = {},
                  std::string path = {});

    // The primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
    int resultCode() const { return m_extendedResultCode & 0xff; }
    // The code with SQLite's extended detail (SQLITE_CONSTRAINT_FOREIGNKEY, ...).
    int extendedResultCode() const { return m_extendedResultCode; }
    const std::string &message() const { return m_message; }
    const std::string &sql() const { return m_sql; }
    const std::string &path() const { return m_path; }

    // "SQLite error 26: file is not a database - while executing `PRAGMA ...` - path: ..."
    const char *what() const noexcept override { return m_description.c_str(); }
    QString description() const { return QString::fromStdString(m_description); }

private:
    int m_extendedResultCode;
    std::string m_message;
    std::string m_sql;
    std::string m_path;
    std::string m_description;
};

} // namespace tolvi
