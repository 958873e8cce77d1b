#pragma once

#include <QString>

namespace tolvi {

// File-system helpers for the data folder and the demonstration folder.
namespace FileTree {

// Creates `path` and every missing folder above it with mode 0700 (owner only), since the
// history is private. Folders that exist already are left as they are. True when `path`
// is a directory afterwards.
bool makePrivateDirectory(const QString &path);

// Removes `path` and everything below it without ever following a symbolic link: a link
// met anywhere, `path` itself included, is removed as a link and what it points to is
// left alone. True when nothing is left at `path`; a missing `path` counts as removed.
// It goes on past an error, removing what it can, and then reports false.
bool removeWithoutFollowingLinks(const QString &path);

} // namespace FileTree
} // namespace tolvi
