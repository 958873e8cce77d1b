# tolvi_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder; headers are included as "folder/Header.h".
function(tolvi_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# tolvi_test(<name> SOURCES ... DEPS ... [X11])
# A GoogleTest executable registered with CTest. Unit and widget tests run offscreen;
# X11 tests use the display that scripts/test starts and never run in parallel with
# each other, since they share that display's selections and keyboard.
# Tests named *Gallery* picture the program's surfaces into build/gallery; they carry the label
# "gallery" instead of "unit" or "x11" (a test has one label here: the discovery writes each
# property value as one word), so `ctest -L gallery` makes the pictures and `-LE gallery`
# runs everything else.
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
    TEST_FILTER "-*Gallery*"
    PROPERTIES LABELS ${kind} ${properties})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "*Gallery*"
    PROPERTIES LABELS gallery ${properties})
endfunction()

# tolvi_folder_library(<name> [DEPS ...] [OPTIONAL_DEPS ...] [PRIVATE_DEPS ...])
# The library of one source folder: every .h and .cpp below it. A folder with no sources
# yet makes no library. OPTIONAL_DEPS are our own libraries of folders that may not have
# sources yet; each is linked when it exists.
function(tolvi_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;OPTIONAL_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(deps ${ARG_DEPS})
  foreach(dep IN LISTS ARG_OPTIONAL_DEPS)
    if(TARGET ${dep})
      list(APPEND deps ${dep})
    endif()
  endforeach()
  tolvi_library(${name} SOURCES ${sources} DEPS ${deps} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
endfunction()

# tolvi_test_folder(<prefix> DEPS ...)
# The tests of one folder: *.cpp beside this file form <prefix>_tests (offscreen), and
# x11/*.cpp form <prefix>_x11_tests (on the test display).
function(tolvi_test_folder prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^tolvi_" AND NOT TARGET ${dep})
      return() # the folder under test has no library yet
    endif()
  endforeach()
  file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB x11_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/x11/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/x11/*.h)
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
