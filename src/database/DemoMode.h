#pragma once

#include "database/DataFolder.h"

#include <QStringList>

namespace tolvi {

// Whether this process runs on throw-away sample data. Launched with "--demo-data", the
// process works on a demonstration folder (DataFolder::path(true)) that reset() removes at
// every launch.
namespace DemoMode {

inline constexpr char argument[] = "--demo-data";

// True when one launch argument is exactly "--demo-data" (any position, case-sensitive).
// The mode is fixed for the life of the process.
bool isOn();
bool isOn(const QStringList &arguments);

// In demonstration mode, removes the demonstration folder with everything in it, outright
// and without following any symbolic link; errors (usually: there is nothing to remove) are
// ignored. Outside demonstration mode it does nothing. Called first thing at launch, before
// anything opens the database.
void reset();
void reset(const DataFolderEnvironment &environment);

// Where a demonstration keeps its preferences: a folder of its own inside the demonstration
// folder, so that neither the user's preferences nor their first-run state are read or
// written, and every demonstration starts afresh. Empty when there is no demonstration
// folder.
QString preferencesPath();
QString preferencesPath(const DataFolderEnvironment &environment);

} // namespace DemoMode
} // namespace tolvi
