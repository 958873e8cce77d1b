#pragma once

#include "rowkit/FullTextCheck.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvi {

class Connection;
class DatabaseError;

// The indexes of the history, which say again what its rows say: the plain indexes of the
// item table and the full-text index over its texts. Damage in them loses nothing, since
// both can be built again from the rows. These are the ways to look for such damage and to
// build them again. Each works on the connection it is given, on that connection's thread.
namespace HistoryIndexes {

// The full-text index of the history, as the schema declares it.
const FullTextTable &fullTextTable();

// What a look through the whole file found; empty when all is sound.
struct Findings
{
    std::vector<std::string> integrity;  // SQLite's integrity check: pages, rows, indexes
    std::optional<std::string> fullText; // the full-text index does not match the rows

    bool isSound() const { return integrity.empty() && !fullText; }
    // The findings in a line, for the log.
    std::string summary() const;
};

// Reads every page of the file, compares every index with its table, and the full-text index
// with the rows, inside one read transaction on `reader` (which may be read-only). Throws
// DatabaseError for failures other than damage; SQLITE_INTERRUPT once `stop` is set.
// `giveWay` runs every few thousand steps of the look and may wait, so that it pauses while
// the program reads or writes the history.
Findings inspect(Connection &reader, const std::atomic<bool> &stop,
                 const std::function<void()> &giveWay = {});

// Builds every index again from the rows (`indexes`) and the full-text index from the rows
// (`fullText`), in one write transaction on `writer`. Throws DatabaseError: damage the
// rebuild cannot get past (a page of an index that no longer reads as one, a damaged row)
// leaves the file as it was.
void rebuild(Connection &writer, bool indexes, bool fullText);

// How many times this process rebuilt the full-text index for a search that failed.
std::uint64_t fullTextRebuildCount();
// For a search that met `error`: when it is damage, rebuilds the full-text index of the file
// at `path` from the rows, says so in the log, and returns true so the search runs again.
// `rebuildsSeen` is fullTextRebuildCount() from before the search: when another search has
// rebuilt the index since, it is not rebuilt again. False when the error is no damage or
// the rebuild failed (also logged). Safe on any thread.
bool mendFullTextAfterSearchFailed(const QString &path, const DatabaseError &error,
                                   std::uint64_t rebuildsSeen);

} // namespace HistoryIndexes
} // namespace tolvi
