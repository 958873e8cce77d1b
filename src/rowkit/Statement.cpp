#include "rowkit/Statement.h"

#include "rowkit/Connection.h"
#include "rowkit/DatabaseError.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tolvi {

int Row::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool Row::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t Row::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Row::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString Row::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!bytes)
        return {};
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

std::string_view Row::utf8(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!bytes)
        return {};
    return {bytes, std::size_t(sqlite3_column_bytes(m_statement, column))};
}

QByteArray Row::storedValueStart(const char *table, const char *column, std::int64_t rowid,
                                 int bytes) const
{
    sqlite3 *db = sqlite3_db_handle(m_statement);
    sqlite3_blob *value = nullptr;
    const int opened = sqlite3_blob_open(db, "main", table, column, rowid, 0, &value);
    struct Close
    {
        sqlite3_blob *&value;
        ~Close() { sqlite3_blob_close(value); }
    } close{value};
    if (opened != SQLITE_OK)
        throw DatabaseError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    QByteArray start(std::min(bytes, sqlite3_blob_bytes(value)), Qt::Uninitialized);
    if (sqlite3_blob_read(value, start.data(), int(start.size()), 0) != SQLITE_OK)
        throw DatabaseError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    return start;
}

QByteArray Row::blob(int column) const
{
    const void *bytes = sqlite3_column_blob(m_statement, column);
    return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(m_statement, column));
}

Statement::Statement(Connection &connection, std::string_view sql)
    : m_connection(&connection), m_sql(sql)
{
    const int code = sqlite3_prepare_v2(connection.handle(), m_sql.data(), int(m_sql.size()),
                                        &m_handle, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(m_handle);
        m_handle = nullptr;
        throw connection.errorFor(code, m_sql);
    }
    if (!m_handle) // only blanks or comments
        throw DatabaseError(SQLITE_MISUSE, "empty statement", m_sql);
}

Statement::~Statement()
{
    sqlite3_finalize(m_handle);
}

Statement::Statement(Statement &&other) noexcept
    : m_connection(other.m_connection)
    , m_handle(std::exchange(other.m_handle, nullptr))
    , m_sql(std::move(other.m_sql))
    , m_arguments(std::move(other.m_arguments))
    , m_ran(other.m_ran)
{
}

int Statement::bindText(int index, const QByteArray &utf8)
{
    // The bytes live in m_arguments until the run ends: no copy needed. Bound with their
    // length, SQLite takes them for unterminated and copies them whole the first time
    // something reads them as a C string (the full-text index does, for every indexed text);
    // a QByteArray always ends in a NUL, so a text without NULs of its own is bound as
    // terminated and stays where it is.
    if (utf8.size() < std::numeric_limits<int>::max() &&
        std::memchr(utf8.constData(), 0, size_t(utf8.size())) == nullptr)
        return sqlite3_bind_text(m_handle, index, utf8.constData(), -1, SQLITE_STATIC);
    return sqlite3_bind_text64(m_handle, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                               SQLITE_STATIC, SQLITE_UTF8);
}

void Statement::bind(StatementArguments arguments)
{
    reset();
    sqlite3_clear_bindings(m_handle);
    m_arguments = std::move(arguments);
    const int expected = sqlite3_bind_parameter_count(m_handle);
    if (int(m_arguments.size()) != expected) {
        throw DatabaseError(
            SQLITE_RANGE,
            "wrong number of statement arguments: " + std::to_string(m_arguments.size()) + " for " +
                std::to_string(expected) + " parameters",
            m_sql);
    }
    for (int i = 0; i < expected; ++i) {
        const int index = i + 1;
        int code = SQLITE_OK;
        std::visit(
            [&](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    code = sqlite3_bind_null(m_handle, index);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    code = sqlite3_bind_int64(m_handle, index, value);
                else if constexpr (std::is_same_v<T, double>)
                    code = sqlite3_bind_double(m_handle, index, value);
                else if constexpr (std::is_same_v<T, QByteArray>)
                    code = bindText(index, value);
                else
                    code = sqlite3_bind_blob64(m_handle, index, value.bytes.constData(),
                                               sqlite3_uint64(value.bytes.size()), SQLITE_STATIC);
            },
            m_arguments[i].storage());
        if (code != SQLITE_OK)
            throw m_connection->errorFor(code, m_sql);
    }
}

bool Statement::step()
{
    m_ran = true;
    const int code = sqlite3_step(m_handle);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE) {
        m_connection->statementDidFinish();
        return false;
    }
    // The connection's message belongs to this failure; read it before reset clears it.
    DatabaseError error = m_connection->errorFor(code, m_sql);
    sqlite3_reset(m_handle);
    m_ran = false;
    throw error;
}

void Statement::reset()
{
    if (m_ran) {
        sqlite3_reset(m_handle);
        m_ran = false;
    }
    // A cached statement lives as long as its connection; the values of its last run (the
    // whole text of a copy, megabytes at times) must not live as long.
    if (!m_arguments.empty()) {
        sqlite3_clear_bindings(m_handle);
        m_arguments.clear();
    }
}

void Statement::execute(StatementArguments arguments)
{
    bind(std::move(arguments));
    StatementRun run(*this);
    while (step()) {
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_handle);
}

int Statement::columnIndex(std::string_view name) const
{
    const int count = sqlite3_column_count(m_handle);
    for (int i = 0; i < count; ++i) {
        if (name == sqlite3_column_name(m_handle, i))
            return i;
    }
    return -1;
}

int Statement::requireColumn(std::string_view name) const
{
    const int index = columnIndex(name);
    if (index < 0) {
        throw DatabaseError(SQLITE_MISMATCH,
                            "no column named \"" + std::string(name) + "\" in the result", m_sql);
    }
    return index;
}

} // namespace tolvi
