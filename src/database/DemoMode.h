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
// folder, so that what the demonstration changes (its first-run state, shortcuts,
// exclusions) never reaches the user's own preferences. Empty when there is no
// demonstration folder.
QString preferencesPath();
QString preferencesPath(const DataFolderEnvironment &environment);

// In demonstration mode, starts the demonstration's preferences as a copy of the user's file
// at `userPreferences` (the shortcuts they chose, whether the log is on), when that is a
// regular file of at most `maximumSize` bytes; otherwise they start empty. Called after
// reset(), before anything reads the preferences.
void seedPreferences(const QString &userPreferences, qint64 maximumSize);

} // namespace DemoMode
} // namespace tolvi
