#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolvi {

class Connection;

// An FTS5 table kept over the rows of an ordinary table (external content), named as the
// schema declares them.
struct FullTextTable
{
    std::string name;
    std::string contentTable;
    std::string contentRowid;
    std::vector<std::string> columns;
};

// Whether an FTS5 index still says what its rows say, read without writing anything.
//
// FTS5's own 'integrity-check' command is a write statement: it holds the database's write
// lock for as long as it reads the whole index, so every copy recorded meanwhile would wait.
// This reads the index through an fts5vocab table (every word with the row, column and
// position it stands at) and tokenizes the rows again as the index did, adding up one
// fingerprint per word on each side; the index is sound when the sums and counts agree.
// Everything happens inside the caller's read transaction, on one snapshot.
//
// Runs on the thread of the connection it is given (any thread); keeps no state.
namespace FullTextCheck {

struct Result
{
    bool sound = true;
    std::string finding;      // what did not agree, when not sound
    std::int64_t indexed = 0; // word positions read from the index
};

// Compares the index of `table` with its rows. A damaged index that SQLite reports as such
// (SQLITE_CORRUPT) is a finding too; other errors, and SQLITE_INTERRUPT once `stop` is set
// (checked between rows and through SQLite's progress handler), are thrown as DatabaseError.
// `giveWay` runs every few thousand steps and may wait, to let other work go first.
// An index whose tokenizer is not the default one is only read through, not compared.
Result compare(Connection &db, const FullTextTable &table, const std::atomic<bool> &stop,
               const std::function<void()> &giveWay = {});

} // namespace FullTextCheck
} // namespace tolvi
