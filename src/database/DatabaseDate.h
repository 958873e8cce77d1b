#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace tolvi {

// How the history database stores a date: TEXT "yyyy-MM-dd HH:mm:ss.SSS" in UTC.
//
// Text of this form sorts in time order, which the history ordering and the age prune
// ("lastCopiedAt < ?") rely on. Always bind dates through toText: SQLite orders any TEXT
// value above any number, so a date bound as a number silently never matches.
namespace DatabaseDate {

// The stored text of `date`, converted to UTC, e.g. "2024-03-01 11:34:56.789".
// An invalid date, or one whose year is outside 0...9999 (it would not sort as text),
// gives a null QString, which binds as NULL and so fails the NOT NULL date columns
// instead of storing a value that sorts wrongly.
QString toText(const QDateTime &date);

// The UTC instant of a stored date text. Besides the form written by toText it accepts
// the shorter and longer forms other writers of SQLite dates use: "yyyy-MM-dd",
// "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss", any number of fraction digits (cut to
// milliseconds), "T" in place of the blank, and a trailing "Z". Anything else,
// an impossible date included, gives none.
std::optional<QDateTime> fromText(QStringView text);

} // namespace DatabaseDate
} // namespace tolvi
