#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace tolvi::JsonObjectSalvage {

// What could be taken from a JSON object text that does not parse as a whole.
struct Result
{
    QJsonObject values;
    // Every key of the text was read: nothing was lost to the damage (a trailing comma, a
    // missing comma, bytes that are not UTF-8, text after the closing brace).
    bool complete = false;
};

// Reads the top-level object of `bytes` pair by pair, as far as it goes. A pair is taken only
// when its value is whole: a string or bracketed value closed, a number or literal followed by
// something (a value running into the end of the text may have been cut, as "2" of "20").
// A pair whose value does not parse is left out and the reading goes on after it. Text in
// UTF-16 (with its byte order mark) is read too; bytes that are not UTF-8 are read as U+FFFD.
Result salvage(const QByteArray &bytes);

} // namespace tolvi::JsonObjectSalvage
