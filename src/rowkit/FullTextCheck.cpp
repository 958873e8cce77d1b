#include "rowkit/FullTextCheck.h"

#include "rowkit/Connection.h"
#include "rowkit/DatabaseError.h"
#include "rowkit/StepPacing.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

namespace tolvi::FullTextCheck {
namespace {

// FTS5 indexes at most this many bytes of a word (FTS5_MAX_TOKEN_SIZE): a longer one is
// stored cut, so it is fingerprinted cut here too.
constexpr int maxIndexedWordBytes = 32768;

std::uint64_t mixed(std::uint64_t x)
{
    // splitmix64's finaliser: every input bit moves about half the output bits.
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// One word at one place. Sums of these agree for two lists of the same places in any order;
// a lost, added or changed word changes the sum but by chance.
std::uint64_t fingerprint(std::int64_t rowid, int column, std::int64_t position,
                          std::string_view word)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : word) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return mixed(hash ^ mixed(std::uint64_t(rowid) * 0x100000001b3ull ^
                              (std::uint64_t(column) << 48) ^ std::uint64_t(position)));
}

struct Tally
{
    std::uint64_t sum = 0;
    std::int64_t count = 0;
    void add(std::int64_t rowid, int column, std::int64_t position, std::string_view word)
    {
        sum += fingerprint(rowid, column, position,
                           word.substr(0, std::min<std::size_t>(word.size(), maxIndexedWordBytes)));
        ++count;
    }
};

std::string quoted(const std::string &name)
{
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

// A prepared statement of the connection, finalized when the scope ends.
class RawStatement
{
public:
    RawStatement(Connection &db, const std::string &sql) : m_db(db), m_sql(sql)
    {
        const int code =
            sqlite3_prepare_v2(db.handle(), sql.c_str(), int(sql.size()), &m_handle, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_finalize(m_handle);
            throw db.errorFor(code, sql);
        }
    }
    ~RawStatement() { sqlite3_finalize(m_handle); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;
    sqlite3_stmt *handle() const { return m_handle; }
    // True while a row is available.
    bool step()
    {
        const int code = sqlite3_step(m_handle);
        if (code == SQLITE_ROW)
            return true;
        if (code == SQLITE_DONE)
            return false;
        throw m_db.errorFor(code, m_sql);
    }
    std::string_view bytes(int column) const
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_handle, column));
        return {data ? data : "", std::size_t(sqlite3_column_bytes(m_handle, column))};
    }
    std::string_view text(int column) const
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_handle, column));
        return {data ? data : "", std::size_t(sqlite3_column_bytes(m_handle, column))};
    }

private:
    Connection &m_db;
    std::string m_sql;
    sqlite3_stmt *m_handle = nullptr;
};

// The connection's FTS5 tokenizer "unicode61" with its default settings, which is what an
// FTS5 table that names no tokenizer splits its text with.
class DefaultTokenizer
{
public:
    explicit DefaultTokenizer(Connection &db)
    {
        fts5_api *api = nullptr;
        {
            RawStatement statement(db, "SELECT fts5(?1)");
            sqlite3_bind_pointer(statement.handle(), 1, &api, "fts5_api_ptr", nullptr);
            statement.step();
        }
        void *userData = nullptr;
        if (!api || api->xFindTokenizer(api, "unicode61", &userData, &m_methods) != SQLITE_OK ||
            m_methods.xCreate(userData, nullptr, 0, &m_instance) != SQLITE_OK)
            throw DatabaseError(SQLITE_ERROR, "the full-text tokenizer is not available");
    }
    ~DefaultTokenizer()
    {
        if (m_instance)
            m_methods.xDelete(m_instance);
    }
    DefaultTokenizer(const DefaultTokenizer &) = delete;
    DefaultTokenizer &operator=(const DefaultTokenizer &) = delete;

    // Adds every word of `text`, at the positions FTS5 gives them, to `tally`.
    void addWords(std::string_view text, std::int64_t rowid, int column, Tally &tally)
    {
        struct Context
        {
            Tally &tally;
            std::int64_t rowid;
            int column;
            std::int64_t positions = 0;
        } context{tally, rowid, column};
        const auto onWord = [](void *raw, int flags, const char *word, int length, int, int) {
            auto &c = *static_cast<Context *>(raw);
            // A word given at the same place as the one before it (a synonym) takes no place
            // of its own, as in FTS5's own indexing.
            if ((flags & FTS5_TOKEN_COLOCATED) == 0 || c.positions == 0)
                ++c.positions;
            c.tally.add(c.rowid, c.column, c.positions - 1,
                        std::string_view(word, std::size_t(std::max(length, 0))));
            return SQLITE_OK;
        };
        if (m_methods.xTokenize(m_instance, &context, FTS5_TOKENIZE_DOCUMENT, text.data(),
                                int(text.size()), onWord) != SQLITE_OK)
            throw DatabaseError(SQLITE_ERROR, "the full-text tokenizer failed");
    }

private:
    fts5_tokenizer m_methods{};
    Fts5Tokenizer *m_instance = nullptr;
};

bool isDamage(const DatabaseError &error)
{
    return error.resultCode() == SQLITE_CORRUPT || error.resultCode() == SQLITE_NOTADB;
}

// Whether the table's declaration names a tokenizer of its own.
bool namesTokenizer(Connection &db, const std::string &table)
{
    const QString sql = db.textValue("SELECT sql FROM sqlite_master WHERE name = ?",
                                     {QString::fromStdString(table)});
    return sql.contains(QLatin1String("tokenize"), Qt::CaseInsensitive);
}

} // namespace

Result compare(Connection &db, const FullTextTable &table, const std::atomic<bool> &stop,
               const std::function<void()> &giveWay)
{
    const StepPacing pacing(db, stop, giveWay);
    const bool compareRows = !namesTokenizer(db, table.name);
    const std::string vocabulary = "temp." + quoted(table.name + "_checked_words");

    Tally index;
    try {
        db.execute("CREATE VIRTUAL TABLE IF NOT EXISTS " + vocabulary +
                   " USING fts5vocab('main', " + quoted(table.name) + ", 'instance')");
        struct DropVocabulary
        {
            Connection &db;
            const std::string &name;
            ~DropVocabulary()
            {
                try {
                    db.execute("DROP TABLE IF EXISTS " + name);
                } catch (const DatabaseError &) {
                    // A table of the temporary schema goes with the connection anyway.
                }
            }
        } drop{db, vocabulary};
        RawStatement words(db, "SELECT term, doc, col, offset FROM " + vocabulary);
        while (words.step()) {
            const std::string_view column = words.text(2);
            const auto found = std::find(table.columns.begin(), table.columns.end(), column);
            if (found == table.columns.end())
                return {false, "the index names a column the table does not have", index.count};
            index.add(sqlite3_column_int64(words.handle(), 1), int(found - table.columns.begin()),
                      sqlite3_column_int64(words.handle(), 3), words.bytes(0));
        }
    } catch (const DatabaseError &error) {
        if (isDamage(error))
            return {false, "reading the index: " + error.message(), index.count};
        throw;
    }
    if (!compareRows)
        return {true, {}, index.count};

    Tally rows;
    DefaultTokenizer tokenizer(db);
    std::string select = "SELECT " + quoted(table.contentRowid);
    for (const std::string &column : table.columns)
        select += ", " + quoted(column);
    RawStatement content(db, select + " FROM " + quoted(table.contentTable));
    while (content.step()) {
        if (stop.load(std::memory_order_relaxed))
            throw DatabaseError(SQLITE_INTERRUPT, "interrupted");
        const std::int64_t rowid = sqlite3_column_int64(content.handle(), 0);
        for (int column = 0; column < int(table.columns.size()); ++column) {
            if (sqlite3_column_type(content.handle(), column + 1) != SQLITE_NULL)
                tokenizer.addWords(content.text(column + 1), rowid, column, rows);
        }
    }
    if (rows.count != index.count || rows.sum != index.sum) {
        return {false,
                "the index holds " + std::to_string(index.count) +
                    " word positions where the "
                    "rows have " +
                    std::to_string(rows.count) +
                    (rows.count == index.count ? ", at other places" : ""),
                index.count};
    }
    return {true, {}, index.count};
}

} // namespace tolvi::FullTextCheck
