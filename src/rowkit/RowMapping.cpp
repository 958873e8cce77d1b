/*
 * Builds INSERT and UPDATE text from a record's column list and runs it through the connection's
 * statement cache. Values are bound in the same order as the placeholders.
 */
#include "rowkit/RowMapping.h"

namespace tolvi::RowMapping {

// A quote inside the name is doubled, so a"b becomes "a""b".
std::string quoted(std::string_view name)
{
    std::string text = "\"";
    for (char c : name) {
        if (c == '"')
            text += '"';
        text += c;
    }
    return text + '"';
}

std::string insertStatement(std::string_view table, const std::vector<ColumnValue> &columns)
{
    std::string names;
    std::string marks;
    for (const ColumnValue &column : columns) {
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += quoted(column.column);
        marks += '?';
    }
    return "INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + marks + ")";
}

std::string updateStatement(std::string_view table, const std::vector<ColumnValue> &columns,
                            std::string_view key)
{
    std::string assignments;
    for (const ColumnValue &column : columns) {
        if (column.column == key)
            continue;
        if (!assignments.empty())
            assignments += ", ";
        assignments += quoted(column.column) + " = ?";
    }
    // The assignments skip the key column and the key placeholder comes last, the same order in
    // which `update` builds its arguments.
    return "UPDATE " + quoted(table) + " SET " + assignments + " WHERE " + quoted(key) + " = ?";
}

std::int64_t insert(Connection &db, std::string_view table, std::vector<ColumnValue> columns)
{
    StatementArguments arguments;
    arguments.reserve(columns.size());
    // Moving a value out leaves the column name in place, so `insertStatement` below still sees
    // every name.
    for (ColumnValue &column : columns)
        arguments.push_back(std::move(column.value));
    db.cachedStatement(insertStatement(table, columns)).execute(std::move(arguments));
    return db.lastInsertedRowID();
}

bool update(Connection &db, std::string_view table, std::vector<ColumnValue> columns,
            std::string_view key)
{
    StatementArguments arguments;
    arguments.reserve(columns.size());
    std::optional<DatabaseValue> keyValue;
    for (ColumnValue &column : columns) {
        if (column.column == key)
            keyValue = column.value;
        else
            arguments.push_back(column.value);
    }
    // Thrown before any SQL runs, so the table is left untouched.
    if (!keyValue)
        throw DatabaseError(21 /* SQLITE_MISUSE */,
                            "record has no column named \"" + std::string(key) + "\"");
    arguments.push_back(*keyValue);
    db.cachedStatement(updateStatement(table, columns, key)).execute(std::move(arguments));
    // `changes()` counts the rows the latest statement touched, so zero means no row had that key
    // value.
    return db.changes() > 0;
}

} // namespace tolvi::RowMapping
