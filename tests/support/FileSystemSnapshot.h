#pragma once

#include <QString>

#include <string>

namespace tolvi::test {

// Everything under `root` (hidden entries too, links not followed), a sorted line each: path
// below the root, mode, size, modification time and, for a file, its contents. Two equal
// snapshots mean nothing was made, removed or written in between; a failed comparison
// prints both, line by line.
std::string fileSystemSnapshot(const QString &root);

} // namespace tolvi::test
