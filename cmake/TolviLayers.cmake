# The source folders of src/, from the bottom up, each with the folders whose headers it
# includes. This table is the one place the layering is written: the build adds the folders
# in this order and links each folder's library to the libraries of the folders it uses
# (tolvi_library, cmake/TolviTargets.cmake), and the layering check (cmake/TolviLayerCheck.cmake,
# run by the configure step and by scripts/check) holds every `#include "folder/..."` under
# src/ to the same line. A folder may use only folders on lines above its own.
#
# A folder lists every folder whose headers it includes itself, and no other: one that
# includes only database headers lists database alone, although rowkit comes along with it
# on the include path; one that includes rowkit headers too lists both. So a line reads as
# what the folder uses, and dropping a use from one folder cannot break another.
#
# Read with include() by the build and by `cmake -P` scripts alike: it defines
#   TOLVI_LAYERS               the folders, bottom up
#   TOLVI_LAYER_USES_<folder>  the folders <folder> uses, in the order written

set(TOLVI_LAYERS "")

# tolvi_layer(<folder> [<used folder>...])
macro(tolvi_layer folder)
  foreach(used ${ARGN})
    if(NOT used IN_LIST TOLVI_LAYERS)
      message(FATAL_ERROR "cmake/TolviLayers.cmake: ${folder} uses ${used}, which is not on a "
                          "line above it: a folder may use only the folders below it")
    endif()
  endforeach()
  list(APPEND TOLVI_LAYERS ${folder})
  set(TOLVI_LAYER_USES_${folder} ${ARGN})
endmacro()

#           folder             the folders it uses
tolvi_layer(platform)
tolvi_layer(models)
tolvi_layer(rowkit)
tolvi_layer(chordkit           platform)
tolvi_layer(logbook            platform)
tolvi_layer(toaster            platform)
tolvi_layer(system             chordkit logbook platform)
tolvi_layer(database           rowkit models system platform)
tolvi_layer(clipboard          database rowkit models system platform)
tolvi_layer(ShortcutRecorder   chordkit platform)
tolvi_layer(DesignSystem       ShortcutRecorder toaster platform)
tolvi_layer(FeatureHistoryUI   DesignSystem clipboard database system toaster rowkit models
                               platform)
tolvi_layer(settings           DesignSystem system toaster logbook chordkit platform)
tolvi_layer(FeatureMenuBar     FeatureHistoryUI DesignSystem clipboard database system toaster
                               chordkit models platform)
tolvi_layer(app                FeatureMenuBar settings FeatureHistoryUI DesignSystem clipboard
                               database system toaster logbook chordkit platform)
