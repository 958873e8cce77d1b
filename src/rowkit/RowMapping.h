#pragma once

#include "rowkit/Connection.h"
#include "rowkit/DatabaseValue.h"
#include "rowkit/Statement.h"

#include <QList>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tolvi {

// One column of a record as written to its row.
struct ColumnValue
{
    std::string_view column;
    DatabaseValue value;
};

// Turning records into rows and rows into records. A record type brings its own mapping:
// a function that lists its columns for writing, and a decoder that reads one row.
namespace RowMapping {

// `name` quoted as an SQL identifier.
std::string quoted(std::string_view name);

// "INSERT INTO table (a, b) VALUES (?, ?)" for the columns, in order.
std::string insertStatement(std::string_view table, const std::vector<ColumnValue> &columns);
// "UPDATE table SET a = ?, b = ? WHERE key = ?" for every column but `key`.
std::string updateStatement(std::string_view table, const std::vector<ColumnValue> &columns,
                            std::string_view key);

// Inserts one row with these column values; returns the row id SQLite gave it.
std::int64_t insert(Connection &db, std::string_view table, std::vector<ColumnValue> columns);
// Writes every other column of the row whose `key` column equals that column's value in
// `columns`; returns whether a row matched.
bool update(Connection &db, std::string_view table, std::vector<ColumnValue> columns,
            std::string_view key);

// Runs `statement` with `arguments` and maps every row with `map(const Row &)`.
// `expectedCount` sizes the list up front (an observation passes its previous count).
// Without it, rows are gathered in small blocks and moved once into a list of the final
// size: growing one list would move every record again at each doubling, into fresh
// memory, which dominates the fetch of a large table.
template <typename Map>
auto fetchAll(Statement &statement, StatementArguments arguments, Map &&map,
              qsizetype expectedCount = 0) -> QList<std::invoke_result_t<Map, const Row &>>
{
    using Record = std::invoke_result_t<Map, const Row &>;
    QList<Record> records;
    statement.bind(std::move(arguments));
    StatementRun run(statement);
    if (expectedCount > 0) {
        records.reserve(expectedCount);
        while (statement.step())
            records.push_back(map(statement.row()));
        return records;
    }
    constexpr std::size_t blockSize = 128;
    std::vector<std::vector<Record>> blocks;
    qsizetype count = 0;
    while (statement.step()) {
        if (blocks.empty() || blocks.back().size() == blockSize) {
            blocks.emplace_back();
            blocks.back().reserve(blockSize);
        }
        blocks.back().push_back(map(statement.row()));
        ++count;
    }
    records.reserve(count);
    for (std::vector<Record> &block : blocks) {
        for (Record &record : block)
            records.push_back(std::move(record));
        block = {};
    }
    return records;
}

// The first row mapped, or none.
template <typename Map>
auto fetchOne(Statement &statement, StatementArguments arguments, Map &&map)
    -> std::optional<std::invoke_result_t<Map, const Row &>>
{
    statement.bind(std::move(arguments));
    StatementRun run(statement);
    if (!statement.step())
        return std::nullopt;
    return map(statement.row());
}

} // namespace RowMapping
} // namespace tolvi
