#include "rowkit/Statement.h"

#include "rowkit/Connection.h"
#include "rowkit/DatabaseError.h"

#include <QStringDecoder>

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

namespace {

// A stored TEXT or BLOB value opened for reading in place, closed when the scope ends.
class StoredValue
{
public:
    StoredValue(sqlite3_stmt *statement, const char *table, const char *column, std::int64_t rowid)
        : m_db(sqlite3_db_handle(statement))
    {
        if (sqlite3_blob_open(m_db, "main", table, column, rowid, 0, &m_value) != SQLITE_OK)
            fail();
    }
    ~StoredValue() { sqlite3_blob_close(m_value); }
    StoredValue(const StoredValue &) = delete;
    StoredValue &operator=(const StoredValue &) = delete;

    int size() const { return sqlite3_blob_bytes(m_value); }
    void read(char *into, int bytes, int offset) const
    {
        if (sqlite3_blob_read(m_value, into, bytes, offset) != SQLITE_OK)
            fail();
    }

private:
    [[noreturn]] void fail() const
    {
        throw DatabaseError(sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db;
    sqlite3_blob *m_value = nullptr;
};

// How many of the `size` bytes at `bytes` end with whole UTF-8 sequences: a sequence whose
// lead byte is among the last three and whose other bytes are not all there is left out.
int wholeSequencesLength(const char *bytes, int size)
{
    for (int lead = size - 1; lead >= std::max(0, size - 3); --lead) {
        const auto byte = static_cast<unsigned char>(bytes[lead]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const int needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return size - lead < needed ? lead : size;
    }
    return size;
}

} // namespace

QByteArray Row::storedValueStart(const char *table, const char *column, std::int64_t rowid,
                                 int bytes) const
{
    const StoredValue value(m_statement, table, column, rowid);
    QByteArray start(std::min(bytes, value.size()), Qt::Uninitialized);
    value.read(start.data(), int(start.size()), 0);
    return start;
}

QString Row::storedText(const char *table, const char *column, std::int64_t rowid,
                        int pieceBytes) const
{
    const StoredValue value(m_statement, table, column, rowid);
    const int size = value.size();
    // A byte of UTF-8 never makes more than one UTF-16 unit (four bytes make two): the text
    // is decoded straight into its place, and only one piece of its bytes is held at a time.
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    // Every piece ends with whole sequences (the rest starts the next one), so each is
    // decoded on its own exactly as the whole bytes would be, a cut sequence at the very end
    // included. As with fromUtf8, a byte order mark is dropped at the start of the text
    // only: the pieces after the first keep one as a character.
    QStringDecoder first(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QStringDecoder rest(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QByteArray piece(std::min(std::max(pieceBytes, 4), size), Qt::Uninitialized);
    int carried = 0; // bytes of a cut sequence moved to the front of the piece
    for (int offset = 0; offset < size;) {
        const int bytes = std::min(int(piece.size()) - carried, size - offset);
        value.read(piece.data() + carried, bytes, offset);
        offset += bytes;
        const int filled = carried + bytes;
        const int whole = offset < size ? wholeSequencesLength(piece.constData(), filled) : filled;
        QStringDecoder &decoder = offset == bytes ? first : rest; // the first piece read
        out = decoder.appendToBuffer(out, QByteArrayView(piece.constData(), whole));
        carried = filled - whole;
        std::memmove(piece.data(), piece.constData() + whole, size_t(carried));
    }
    text.truncate(out - text.constData());
    // Text mostly outside ASCII leaves much of the room unused: given back (in place).
    if (text.capacity() - text.size() > text.size() / 4)
        text.squeeze();
    return text;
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
