# The layering check: every `#include "folder/..."` in a .h or .cpp under src/<folder>/
# names <folder> itself or a folder its line in cmake/TolviLayers.cmake says it uses, and
# every folder of src/ has a line there. The build would stop at such an include too, but
# only when the compiler reaches that file ("No such file or directory", minutes into a
# fresh build); this reads the sources alone, in well under a second, and names the rule.
#
# The configure step runs it (tolvi_check_layering) and so does scripts/check:
#   cmake -DTOLVI_ROOT=<source tree> -P cmake/TolviLayerCheck.cmake
# which prints one line per fault on the error stream, and nothing when there is none.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25) # the policies of the build, for IN_LIST
endif()
include(${CMAKE_CURRENT_LIST_DIR}/TolviLayers.cmake)

# tolvi_layering_faults(<source tree> <result variable>)
# Sets the result to the faults found under <source tree>/src, one message each.
function(tolvi_layering_faults root result)
  set(faults "")
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${root}/src ${root}/src/*)
  list(SORT folders)
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY ${root}/src/${folder})
      continue()
    endif()
    if(NOT folder IN_LIST TOLVI_LAYERS)
      list(APPEND faults "src/${folder}: has no line in cmake/TolviLayers.cmake (add one at its \
layer, naming the folders it uses)")
      continue()
    endif()
    set(allowed ${folder} ${TOLVI_LAYER_USES_${folder}})
    if(TOLVI_LAYER_USES_${folder})
      string(REPLACE ";" ", " uses "${TOLVI_LAYER_USES_${folder}}")
      set(rule "${folder} may use only ${uses}")
    else()
      set(rule "${folder} may use no other folder")
    endif()
    file(GLOB_RECURSE sources RELATIVE ${root} ${root}/src/${folder}/*.h ${root}/src/${folder}/*.cpp)
    list(SORT sources)
    foreach(source IN LISTS sources)
      # Only includes of the form "folder/...": one beside the including file, or a system
      # header, names no folder of ours.
      file(STRINGS ${root}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
        string(REGEX REPLACE "/.*$" "" target "${header}")
        if(target IN_LIST allowed OR NOT target IN_LIST TOLVI_LAYERS)
          continue() # its own folder, a folder it uses, or no source folder at all
        endif()
        list(FIND TOLVI_LAYERS ${folder} folder_rank)
        list(FIND TOLVI_LAYERS ${target} target_rank)
        if(target_rank GREATER folder_rank)
          set(remedy "${target} lies above ${folder} in cmake/TolviLayers.cmake")
        else()
          set(remedy "add ${target} to ${folder}'s line in cmake/TolviLayers.cmake to use it")
        endif()
        list(APPEND faults "${source} includes ${header}: ${rule} (${remedy})")
      endforeach()
    endforeach()
  endforeach()
  set(${result} "${faults}" PARENT_SCOPE)
endfunction()

# tolvi_check_layering(<source tree>)
# Stops the configure step at the first fault found, with all of them listed.
function(tolvi_check_layering root)
  tolvi_layering_faults(${root} faults)
  if(faults)
    string(REPLACE ";" "\n  " listed "${faults}")
    message(FATAL_ERROR "The layering of src/ is broken:\n  ${listed}\n")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT TOLVI_ROOT)
    get_filename_component(TOLVI_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  endif()
  tolvi_layering_faults(${TOLVI_ROOT} faults)
  foreach(fault IN LISTS faults)
    message(NOTICE "${fault}")
  endforeach()
endif()
