#pragma once

#include "models/ClipboardItem.h"
#include "models/ClipboardItemList.h"
#include "rowkit/RowMapping.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tolvi {

// How a ClipboardItem maps to a row of `clipboard_item`: each field to the column of its
// name; the kind as its raw text, isPinned as 0 or 1, dates as DatabaseDate text.
namespace ClipboardItemRecord {

// The seventeen columns with the item's values, in field order (an absent id is NULL).
std::vector<ColumnValue> columns(const ClipboardItem &item);

// The instant of a stored date column's text, read without a heap string; none when it
// does not read as a date.
std::optional<QDateTime> storedDate(std::string_view utf8);

// Reads items from the rows of one statement; the column positions are looked up once.
class Decoder
{
public:
    // Throws a DatabaseError when the statement lacks one of the seventeen columns. With a
    // result column named "textKeptLength" (a summary's), a text of more characters than
    // that is cut to them and `textIsCut` set: the statement need only read one character
    // more than it keeps, never count a long text's characters. With that, a true column
    // named "textIsLong" says the text was left out of the row (NULL there): its start is
    // read from the stored value instead, so a long text is never loaded whole. Without a
    // "textKeptLength", a true "textIsLong" has the whole text read from the stored value, a
    // piece at a time.
    explicit Decoder(const Statement &statement);
    // Throws a DatabaseError (SQLITE_MISMATCH) for a value that is no valid field value:
    // an unknown kind, a date that does not read as one, NULL in a required column.
    ClipboardItem operator()(const Row &row) const;
    // The row's id, hash and the fields that change while the id stays, read without
    // building a string; none for a row without an id or with a date that does not read.
    std::optional<ClipboardItemList::StoredState> storedState(const Row &row) const;

private:
    // The source of the previous row: most rows of a list come from a few applications,
    // and equal texts share one copy.
    mutable std::optional<QString> m_lastSourceBundleID;
    mutable std::optional<QString> m_lastSourceAppName;
    std::array<int, 17> m_columns{};
    int m_keptLengthColumn = -1;
    int m_textIsLongColumn = -1;
    std::string m_sql;
};

} // namespace ClipboardItemRecord
} // namespace tolvi
