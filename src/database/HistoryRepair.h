#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tolvi {

// What was done about a history the program could not simply open: where the damaged file
// was put, why it counted as damaged, and how many items were saved into the fresh history;
// or, for a history that had vanished while a program ran, where its kept copy came from.
struct HistoryRecovery
{
    enum class Kind { repaired, keptCopyRestored };
    QString keptAsidePath;
    QString reason;
    int savedRows = 0;
    Kind kind = Kind::repaired;
};

// Repairs of the history file that a kill at any moment cannot turn into loss. The file at
// the history's path is always either the history as it was (damaged or not) or a complete,
// synced replacement: a replacement is built beside it under a temporary name, renamed to
// `<path>.repaired` once whole and on disk, and only then swapped in, the damaged file set
// aside unchanged. What a kill leaves behind is finished, or undone and done again, by the
// next start.
namespace HistoryRepair {

// Makes a migrated history in the empty file at `fresh` holding the rows that still read from
// the damaged history at `damaged` (left untouched), and returns how many it saved. Supplied
// by the history database, which owns the schema.
using Builder = std::function<int(const QString &damaged, const QString &fresh)>;

// Builds the replacement of the damaged history at `path` with `build` and puts it in place,
// setting the damaged file and its -wal and -shm aside as `<path>.damaged-<stamp>`. Throws
// std::runtime_error (or the builder's DatabaseError) naming the file when it cannot; the
// damaged history then stays at its path.
HistoryRecovery replaceDamaged(const QString &path, const QString &reason, const QDateTime &now,
                               const Builder &build);

// Finishes what a kill interrupted, before the history at `path` is looked at: a complete
// replacement is swapped in; a partial one is removed (the damaged file is still the history
// and is repaired again); the kept copy of a history that vanished while a program ran is put
// back when the path is free or holds no items; an empty history left by an interrupted repair
// of an earlier version gets the rows of the file set aside then. Scratch copies are removed
// once nothing needs them. Returns what was done, for the user.
std::optional<HistoryRecovery> finishInterrupted(const QString &path, const QDateTime &now,
                                                 const Builder &build);

// The user was told of the last repair: the next start has nothing more to say about it.
void told(const QString &path);

// The complete copy of a history that vanished while the program ran, kept beside its path
// until it is back in place.
QString keptCopyPath(const QString &path);
// A new empty file, owner-only, beside `path` (named after it and `kind`), for a copy that is
// renamed into place once complete. Throws std::runtime_error naming the folder.
QString newScratchFile(const QString &path, const QString &kind);
// Makes what was written to the file at `path` durable.
void syncFile(const QString &path);
// Makes the names changed in the folder of `path` durable.
void syncFolderOf(const QString &path);
// Renames `from` to `to` unless something (of any kind, a link included) is at `to`; false
// with errno set when it could not.
bool renameWithoutReplacing(const QString &from, const QString &to);
// What stands at `path` when it is not a regular file of the user's ("a folder", "a symbolic
// link", ...), empty when it is one or nothing is there.
QString blockerAt(const QString &path);

} // namespace HistoryRepair
} // namespace tolvi
