# The layering check over a small source tree of src/ folders under the real layering table:
# each include that the build would refuse is reported with the rule it breaks, and nothing
# else is. Run as `cmake -DTOLVI_ROOT=<source tree> -DWORK=<scratch folder> -P` (CTest).
cmake_minimum_required(VERSION 3.25)
include(${TOLVI_ROOT}/cmake/TolviLayerCheck.cmake)

file(REMOVE_RECURSE ${WORK})
function(source path)
  file(WRITE ${WORK}/src/${path} "${ARGN}")
endfunction()

# What may be included: the folder itself, a folder it uses, a header beside it, a system
# header, and anything commented out.
source(database/Fine.cpp
       "#include \"database/AppDatabase.h\"\n"
       "  #  include \"rowkit/Connection.h\"\n"
       "#include \"Beside.h\"\n"
       "#include <QString>\n"
       "// #include \"settings/SettingsView.h\"\n")
# A folder below that this one does not use: the build would not find it, although the
# order of the folders allows it.
source(database/Toast.cpp "#include \"toaster/ToastManager.h\"\n")
# A folder above.
source(clipboard/deep/Up.h "#include \"settings/SettingsView.h\"\n")
# The bottom folder uses nothing.
source(platform/Down.cpp "#include \"models/ClipboardItem.h\"\n")
# A folder without a line in the table.
source(newfolder/New.cpp "#include \"platform/Clock.h\"\n")

tolvi_layering_faults(${WORK} faults)
set(expected
    "src/clipboard/deep/Up.h includes settings/SettingsView.h: clipboard may use only database, rowkit, models, system, platform (settings lies above clipboard in cmake/TolviLayers.cmake)"
    "src/database/Toast.cpp includes toaster/ToastManager.h: database may use only rowkit, models, system, platform (add toaster to database's line in cmake/TolviLayers.cmake to use it)"
    "src/newfolder: has no line in cmake/TolviLayers.cmake (add one at its layer, naming the folders it uses)"
    "src/platform/Down.cpp includes models/ClipboardItem.h: platform may use no other folder (models lies above platform in cmake/TolviLayers.cmake)")
if(NOT faults STREQUAL expected)
  string(REPLACE ";" "\n  " faults "${faults}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "The layering check found:\n  ${faults}\nbut should have found:\n  ${expected}")
endif()

# The real tree keeps the rule.
tolvi_layering_faults(${TOLVI_ROOT} faults)
if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "The source tree breaks its layering:\n  ${faults}")
endif()
file(REMOVE_RECURSE ${WORK})
