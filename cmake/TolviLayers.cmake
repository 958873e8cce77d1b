# The layering of the source folders, from the bottom up: a folder may use only the folders
# listed before it. The build reads this list (each folder's library may link only the
# libraries of folders before it) and so does scripts/check (each `#include "folder/..."`
# under src/ must name the including folder or one before it). One folder name a line.
set(TOLVI_LAYERS
  platform
  models
  rowkit
  chordkit
  logbook
  toaster
  system
  database
  clipboard
  ShortcutRecorder
  DesignSystem
  FeatureHistoryUI
  settings
  FeatureMenuBar
  app
)
