#[[ lx_add_tests(<target> <label> [GUI] SOURCES ... LIBS ...)
    One GoogleTest executable per library, discovered into CTest at test time.
    GUI tests get the label "gui" and run under Xvfb from scripts/run-tests.sh. ]]
# Tests reach their library's internals one way: private headers by name (the
# library's src/ is on their include path), private members through
# `friend class <Class>TestAccess;` in the class, defined in the test.
function(lx_add_tests target label)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../src)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} LxTestCommon GTest::gtest Threads::Threads)
  if(VELMORA_SANITIZE STREQUAL "thread")
    # Timed mutexes lock through a call that ThreadSanitizer sees (see the file).
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/sanitizers/LxTestClockLock.cpp)
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=pthread_mutex_clocklock")
  endif()
  if(ARG_GUI)
    # One main for every window-test program: wx starts after test discovery.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/gui/LxTestGuiMain.cpp)
    target_link_libraries(${target} PRIVATE wx_core)
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  set(labels ${label})
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  gtest_discover_tests(${target}
    PROPERTIES LABELS "${label}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
  if(ARG_GUI)
    # Discovery spreads a list given in PROPERTIES into separate arguments:
    # set both labels once the tests are known.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${script}" "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

#[[ lx_library(<name> [HEADLESS] SOURCES ... HEADERS ...)
    A shared library of the product, its public headers checked alone. ]]
function(lx_library name)
  cmake_parse_arguments(ARG "HEADLESS" "" "SOURCES;HEADERS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_sources(${name} PUBLIC FILE_SET HEADERS BASE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include FILES ${ARG_HEADERS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(ARG_HEADLESS)
    target_compile_definitions(${name} PRIVATE wxUSE_GUI=0)
  endif()
  target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  set_target_properties(${name} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON
                        LIBRARY_OUTPUT_DIRECTORY ${LX_BIN_DIR})
endfunction()
