# tolvi_library(<name> SOURCES ... [FOLDER <folder>] [DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder (FOLDER, by default the folder of the CMakeLists.txt
# that calls this); headers are included as "folder/Header.h". The library links the
# libraries of the folders its line in cmake/TolviLayers.cmake says it uses, publicly; DEPS
# and PRIVATE_DEPS name only what lies outside src/ (Qt, system libraries). The library's
# include path holds its own folder and, through its public links, the folders of the
# libraries it links, nothing else of src/, so an include of a folder it does not link
# fails with "No such file" (the layering check, cmake/TolviLayerCheck.cmake, says so
# before any compiler runs). Since the folders are added from the bottom up, the libraries
# of the folders it uses exist already.
function(tolvi_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_FOLDER)
    get_filename_component(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  if(NOT ARG_FOLDER IN_LIST TOLVI_LAYERS)
    message(FATAL_ERROR "src/${ARG_FOLDER} has no line in cmake/TolviLayers.cmake")
  endif()
  foreach(dep IN LISTS ARG_DEPS ARG_PRIVATE_DEPS)
    if(TARGET ${dep})
      get_target_property(dep_folder ${dep} TOLVI_FOLDER)
      if(dep_folder)
        message(FATAL_ERROR "${ARG_FOLDER} links ${dep} in its CMakeLists.txt: the folders a "
                            "folder uses are listed in cmake/TolviLayers.cmake alone")
      endif()
    endif()
  endforeach()
  set(uses "")
  foreach(used IN LISTS TOLVI_LAYER_USES_${ARG_FOLDER})
    get_property(library GLOBAL PROPERTY TOLVI_LIBRARY_OF_${used})
    if(NOT library)
      message(FATAL_ERROR "${ARG_FOLDER} uses ${used}, which has no library yet: the folders "
                          "are added in the order of cmake/TolviLayers.cmake")
    endif()
    list(APPEND uses ${library})
  endforeach()
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES TOLVI_FOLDER ${ARG_FOLDER})
  set_property(GLOBAL PROPERTY TOLVI_LIBRARY_OF_${ARG_FOLDER} ${name})
  tolvi_expose_folder(${name} ${ARG_FOLDER} PUBLIC)
  target_link_libraries(${name} PUBLIC ${uses} ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# tolvi_expose_folder(<target> <folder> <PUBLIC|PRIVATE>)
# Puts src/<folder> alone on the include path of <target>: a folder of the build tree that
# holds one link, named after the folder, to src/<folder>, so "folder/Header.h" resolves and
# no other folder of src/ does.
function(tolvi_expose_folder target folder scope)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  set(linked "")
  if(IS_SYMLINK ${root}/${folder})
    file(READ_SYMLINK ${root}/${folder} linked)
  endif()
  if(NOT linked STREQUAL source) # first configure, or the source tree has moved
    file(REMOVE ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# tolvi_test(<name> SOURCES ... DEPS ... [X11])
# A GoogleTest executable registered with CTest. Unit and widget tests run offscreen;
# X11 tests use the display that scripts/test starts and never run in parallel with
# each other, since they share that display's selections and keyboard.
# Each case carries one label: "gallery" for the cases named *Gallery*, which picture the
# program's surfaces into build/gallery, and "unit" or "x11" for the others, so
# `ctest -L gallery` makes the pictures and `-LE gallery` runs everything else. The executable
# is listed once; the labels are given from that list when CTest reads it (see
# tolvi_label_gallery_cases), since the discovery gives every case the same properties.
function(tolvi_test name)
  cmake_parse_arguments(ARG "X11" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tolvi_test_support GTest::gtest GTest::gmock)
  if(ARG_X11)
    target_link_libraries(${name} PRIVATE tolvi_test_main_x11)
    set(kind x11)
    set(properties RESOURCE_LOCK x11display TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  else()
    target_link_libraries(${name} PRIVATE tolvi_test_main)
    set(kind unit)
    set(properties TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    TEST_LIST ${name}_cases
    NO_PRETTY_VALUES # our parameter names say the case; a printed value may hold addresses
    PROPERTIES ${properties})
  tolvi_label_gallery_cases(${name}_cases ${kind})
endfunction()

# tolvi_label_gallery_cases(<list variable> <label>)
# Labels the cases the discovery listed in <list variable>: "gallery" for those named
# *Gallery*, <label> for the rest. It runs as CTest reads this folder, after the discovery
# (CTest adds a label to those a case has, so the discovery itself gives none). The list
# leaves out names holding a bracket, which none of ours do.
function(tolvi_label_gallery_cases cases label)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${cases}_labels.cmake)
  file(WRITE ${script}
       "foreach(case IN LISTS ${cases})\n"
       "  if(case MATCHES \"Gallery\")\n"
       "    set_tests_properties(\"\${case}\" PROPERTIES LABELS gallery)\n"
       "  else()\n"
       "    set_tests_properties(\"\${case}\" PROPERTIES LABELS ${label})\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# tolvi_folder_library(<name> [DEPS ...] [PRIVATE_DEPS ...])
# The library of one source folder: every .h and .cpp below it.
function(tolvi_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tolvi_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
endfunction()

# tolvi_test_folder(<prefix> DEPS ...)
# The tests of one folder: every *.cpp below this file, in sub-folders that mirror those of
# the source folder (tests/platform/linux/files/ tests src/platform/linux/files/), forms
# <prefix>_tests (offscreen), and those in a folder named x11 at any depth (x11/,
# preview/x11/) form <prefix>_x11_tests (on the test display). tests/platform/x11/ is both:
# the code of src/platform/x11, which needs the display to be tested at all.
function(tolvi_test_folder prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^tolvi_" AND NOT TARGET ${dep})
      return() # the folder under test has no library yet
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(unit_sources "")
  set(x11_sources "")
  foreach(source IN LISTS sources)
    if(source MATCHES "(^|/)x11/")
      list(APPEND x11_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    else()
      list(APPEND unit_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
  endforeach()
  if(unit_sources)
    tolvi_test(${prefix}_tests SOURCES ${unit_sources} DEPS ${ARG_DEPS})
  endif()
  if(x11_sources)
    tolvi_test(${prefix}_x11_tests X11 SOURCES ${x11_sources} DEPS ${ARG_DEPS})
  endif()
  foreach(target ${prefix}_tests ${prefix}_x11_tests)
    if(TARGET ${target})
      target_compile_definitions(${target} PRIVATE TOLVI_GALLERY_DIR="${CMAKE_BINARY_DIR}/gallery")
    endif()
  endforeach()
endfunction()
