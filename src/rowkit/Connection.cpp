#include "rowkit/Connection.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <sys/stat.h>

namespace tolvi {

namespace {

// By default every page cache takes one block for its first twenty pages and keeps it until
// its connection closes: with 16 KiB pages that is 330 KB per connection, resident for the
// program's whole life even after the cache was emptied at idle. Pages allocated one by one
// go back to the heap when a cache lets them go. Only possible before SQLite is first used,
// so before the first connection opens; a refusal changes nothing.
void takeNoPageCacheBlocks()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    Q_UNUSED(configured);
}

} // namespace

Connection::Connection(const QString &path, Mode mode, std::chrono::milliseconds busyTimeout)
    : m_path(path), m_mode(mode)
{
    takeNoPageCacheBlocks();
    const QByteArray file = path.toUtf8();
    // Opening a pipe blocks until someone writes to it, and SQLite opens what a link names
    // (creating it, for a link to nothing): a connection opens a regular file or nothing.
    // Connections opened later by path (readers, the checkpointer) meet whatever was put
    // there since the file was first opened.
    struct stat entry;
    if (::lstat(QFile::encodeName(path).constData(), &entry) == 0 && !S_ISREG(entry.st_mode))
        throw DatabaseError(SQLITE_CANTOPEN, "the database path is not a regular file", {},
                            file.toStdString());
    int flags = SQLITE_OPEN_NOMUTEX;
    QByteArray name = file;
    switch (mode) {
    case Mode::readWrite:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::readOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::inspection:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
        break;
    }
    const int code = sqlite3_open_v2(name.constData(), &m_handle, flags, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(code);
        const int extended = m_handle ? sqlite3_extended_errcode(m_handle) : code;
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw DatabaseError(extended, message, {}, file.toStdString());
    }
    sqlite3_extended_result_codes(m_handle, 1);
    sqlite3_busy_timeout(m_handle, int(busyTimeout.count()));
}

Connection::~Connection()
{
    m_statementCache.clear(); // finalize before closing
    sqlite3_close_v2(m_handle);
}

void Connection::execute(std::string_view sql)
{
    // Several statements may follow each other; prepare and run them one by one.
    const char *tail = sql.data();
    const char *end = sql.data() + sql.size();
    while (tail < end) {
        sqlite3_stmt *raw = nullptr;
        const char *next = nullptr;
        const int code = sqlite3_prepare_v2(m_handle, tail, int(end - tail), &raw, &next);
        const std::string text(tail, next ? std::size_t(next - tail) : std::size_t(end - tail));
        if (code != SQLITE_OK) {
            sqlite3_finalize(raw);
            throw errorFor(code, text);
        }
        if (!raw) // trailing blanks or comments
            break;
        sqlite3_finalize(raw);
        Statement statement(*this, text);
        statement.execute();
        tail = next;
    }
}

void Connection::execute(std::string_view sql, StatementArguments arguments)
{
    Statement statement(*this, sql);
    statement.execute(std::move(arguments));
}

Statement &Connection::cachedStatement(std::string_view sql)
{
    const std::string key(sql);
    auto found = m_statementCache.find(key);
    if (found == m_statementCache.end())
        found = m_statementCache.emplace(key, std::make_unique<Statement>(*this, sql)).first;
    return *found->second;
}

QString Connection::textValue(std::string_view sql, StatementArguments arguments)
{
    Statement statement(*this, sql);
    statement.bind(std::move(arguments));
    StatementRun run(statement);
    return statement.step() ? statement.row().text(0) : QString();
}

std::int64_t Connection::integerValue(std::string_view sql, StatementArguments arguments)
{
    Statement statement(*this, sql);
    statement.bind(std::move(arguments));
    StatementRun run(statement);
    return statement.step() ? statement.row().int64(0) : 0;
}

std::int64_t Connection::lastInsertedRowID() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

int Connection::changes() const
{
    return sqlite3_changes(m_handle);
}

bool Connection::isInsideTransaction() const
{
    return !sqlite3_get_autocommit(m_handle);
}

DatabaseError Connection::errorFor(int code, const std::string &sql) const
{
    int extended = sqlite3_extended_errcode(m_handle);
    if ((extended & 0xff) != (code & 0xff))
        extended = code;
    const char *message = (sqlite3_errcode(m_handle) & 0xff) == (code & 0xff)
                              ? sqlite3_errmsg(m_handle)
                              : sqlite3_errstr(code);
    return DatabaseError(extended, message, sql, m_path.toStdString());
}

void Connection::trackChanges(CommitCallback onCommit)
{
    m_onCommit = std::move(onCommit);
    sqlite3_update_hook(m_handle, &Connection::updateHook, this);
    sqlite3_commit_hook(m_handle, &Connection::commitHook, this);
    sqlite3_rollback_hook(m_handle, &Connection::rollbackHook, this);
    sqlite3_set_authorizer(m_handle, &Connection::authorizer, this);
}

void Connection::statementDidFinish()
{
    if (m_committedTables.empty() || isInsideTransaction() || !m_onCommit)
        return;
    const std::set<std::string> tables = std::exchange(m_committedTables, {});
    m_onCommit(tables);
}

void Connection::updateHook(void *self, int operation, const char *, const char *table, long long)
{
    auto *connection = static_cast<Connection *>(self);
    connection->m_changedTables.insert(table);
    if (operation == SQLITE_DELETE)
        ++connection->m_deletedRows[table];
}

std::uint64_t Connection::deletedRowCount(const std::string &table) const
{
    const auto found = m_deletedRows.find(table);
    return found == m_deletedRows.end() ? 0 : found->second;
}

int Connection::commitHook(void *self)
{
    auto *connection = static_cast<Connection *>(self);
    connection->m_committedTables.merge(connection->m_changedTables);
    connection->m_changedTables.clear();
    return 0; // let the commit proceed
}

void Connection::rollbackHook(void *self)
{
    auto *connection = static_cast<Connection *>(self);
    connection->m_changedTables.clear();
    connection->m_committedTables.clear();
}

int Connection::authorizer(void *, int action, const char *first, const char *, const char *,
                           const char *)
{
    // "DELETE FROM t" without WHERE empties a table that has no triggers in one step, and
    // the update hook then never hears of it. Ignoring the delete here keeps the statement
    // and makes SQLite delete row by row, so observers see every change.
    if (action == SQLITE_DELETE && first && std::string_view(first).substr(0, 7) != "sqlite_")
        return SQLITE_IGNORE;
    return SQLITE_OK;
}

} // namespace tolvi
