#[[ lx_add_tests(<target> <label> [GUI] [WXAPP <class>] [ALONE <regex>] SOURCES ... LIBS ...)
    One GoogleTest executable per library, discovered into CTest at test time.
    GUI tests get the label "gui" and run under Xvfb from scripts/run-tests.sh.
    WXAPP names the application class of a GUI program (declared in <class>.h
    of a linked library) when its windows need more than a plain wxApp.
    ALONE: the GUI tests whose names match run on an X server of their own
    (LX_TEST_OWN_DISPLAY, started by the test main), for checks of the keyboard
    focus, popup menus and windows read from the screen, which any window
    shown on the same display at that moment could take or cover. ]]
# Tests reach their library's internals one way: private headers by name (the
# library's src/ is on their include path), private members through
# `friend class <Class>TestAccess;` in the class, defined in the test.
function(lx_add_tests target label)
  cmake_parse_arguments(ARG "GUI" "WXAPP;ALONE" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../src)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} LxTestCommon GTest::gtest Threads::Threads)
  if(VELMORA_SANITIZE STREQUAL "thread")
    # Timed mutexes lock through a call that ThreadSanitizer sees (see the file).
    # Compiled once for every test program.
    if(NOT TARGET LxTestClockLock)
      add_library(LxTestClockLock OBJECT ${PROJECT_SOURCE_DIR}/testsupport/sanitizers/LxTestClockLock.cpp)
    endif()
    target_link_libraries(${target} PRIVATE LxTestClockLock)
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=pthread_mutex_clocklock")
  endif()
  if(ARG_GUI)
    # One main for every window-test program: wx starts after test discovery.
    # Compiled once per application class.
    set(main LxTestGuiMain)
    if(ARG_WXAPP)
      set(main LxTestGuiMain_${ARG_WXAPP})
    endif()
    if(NOT TARGET ${main})
      add_library(${main} OBJECT ${PROJECT_SOURCE_DIR}/testsupport/gui/LxTestGuiMain.cpp)
      target_link_libraries(${main} PRIVATE wx_core GTest::gtest PkgConfig::GTK3)
      if(ARG_WXAPP)
        # The class's header comes with the libraries of the first program that
        # names it, or from that program's own folder.
        target_link_libraries(${main} PRIVATE ${ARG_LIBS})
        target_include_directories(${main} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        target_compile_definitions(${main} PRIVATE LX_TEST_WXAPP=${ARG_WXAPP} LX_TEST_WXAPP_HEADER="${ARG_WXAPP}.h")
      endif()
    endif()
    target_link_libraries(${target} PRIVATE ${main} wx_core PkgConfig::GTK3)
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
    if(ARG_ALONE)
      file(APPEND "${script}" "foreach(test IN LISTS ${target}_TESTS)\n  if(test MATCHES \"${ARG_ALONE}\")\n    set_tests_properties(\${test} PROPERTIES ENVIRONMENT LX_TEST_OWN_DISPLAY=1)\n  endif()\nendforeach()\n")
    endif()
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

#[[ lx_add_refusal_tests(<label> SOURCE <file> LIBS ... CASES <case>... MESSAGE <regex>)
    Code that must not compile: one CTest per case builds <file> with
    LX_REFUSE_<case> defined and passes only when the compiler refuses it
    with MESSAGE. The builds share the build tree, so they run one at a time.
    Sanitizer builds leave them out. ]]
function(lx_add_refusal_tests label)
  cmake_parse_arguments(ARG "" "SOURCE;MESSAGE" "LIBS;CASES" ${ARGN})
  if(VELMORA_SANITIZE)
    return() # what the compiler refuses is checked once, in the plain build
  endif()
  get_filename_component(stem ${ARG_SOURCE} NAME_WE)
  foreach(case IN LISTS ARG_CASES)
    set(target ${stem}_${case})
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${ARG_SOURCE})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    target_compile_definitions(${target} PRIVATE LX_REFUSE_${case})
    add_test(NAME ${stem}.${case}
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
    set_tests_properties(${stem}.${case} PROPERTIES LABELS ${label} RESOURCE_LOCK lx_build_tree
                         PASS_REGULAR_EXPRESSION "${ARG_MESSAGE}")
  endforeach()
endfunction()
