#pragma once

#include <QString>

namespace tolvi::ApplicationFolders {

// The XDG application folders, each with the time it last changed (-1 while it is missing),
// one "folder=milliseconds" line a folder. Adding or removing a desktop entry changes a
// folder's time, so what was looked up under one stamp may be stale under another.
QString modificationStamp();

} // namespace tolvi::ApplicationFolders
