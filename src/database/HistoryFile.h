#pragma once

#include "rowkit/DatabaseError.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvi {

class DatabasePool;

// The history cannot be used safely and is left exactly as it is: a data folder someone else
// controls, a database of another program, or one written by a newer version of Tolvi.
class HistoryRefusedError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Checks and repairs around the history database file, done before it is opened for
// writing or after a write found it damaged.
namespace HistoryFile {

// The data folder and the database file in it must be the user's alone, the way a key file
// must be: a folder (or the folder a link leads to) owned by another user, or inside a folder
// others can write to, or a database file (or its -wal or -shm) that is not a regular file of
// the user, a link to one included, is refused. The user's own folder and files with loose
// permissions are tightened to 0700 and 0600.
void ensurePrivate(const QString &folder, const QString &databasePath);

enum class State { usable, damaged };
struct Inspection
{
    State state = State::usable;
    std::string reason; // why it counts as damaged
};

// Looks at the file at `path` without writing to it. A missing or empty file is usable.
// Throws HistoryRefusedError for a database that is not a Tolvi history or that holds a
// migration not in `knownMigrations`; other failures to open (permissions) are thrown as
// DatabaseError. The integrity check stops after `checkBudget`: what it did not reach
// counts as sound, and a damaged page found later by a write is handled then. A zero budget
// makes no integrity check at all.
Inspection inspect(const QString &path, const std::vector<std::string> &knownMigrations,
                   std::chrono::milliseconds checkBudget);

// SQLite's verdict that the file is damaged or not a database at all.
bool isDamage(const DatabaseError &error);

// Moves the file and its -wal and -shm companions, unchanged, to the same name followed by
// ".damaged-" and the date and time; returns the new path of the main file. Throws
// std::runtime_error naming the file when it cannot be moved.
QString setAside(const QString &path, const QDateTime &now);

// Copies every row of the history that still reads from the damaged file at `damagedPath`
// (left untouched: a scratch copy is read) into the history of `pool`, keeping the rows'
// identifiers. Returns how many rows were saved; never throws.
int copyReadableRows(const QString &damagedPath, DatabasePool &pool);

} // namespace HistoryFile
} // namespace tolvi
