#[[ lx_add_tests(<target> <label> [GUI] [WXAPP <class>] [ALONE <regex>] SOURCES ... LIBS ...)
    One GoogleTest executable per library; CTest runs each of its suites in a
    process of its own.
    GUI tests get the label "gui" and run under Xvfb from scripts/run-tests.sh.
    WXAPP names the application class of a GUI program (declared in <class>.h
    of a linked library) when its windows need more than a plain wxApp.
    ALONE: the suites of the GUI tests whose names match run on an X server of their own
    (LX_TEST_OWN_DISPLAY, started by the test main), for checks of the keyboard
    focus, popup menus and windows read from the screen, which any window
    shown on the same display at that moment could take or cover. ]]
option(VELMORA_UNITY_TESTS "Compile each test program's sources in batches (unity build)" OFF)
option(VELMORA_UNITY_LIBS "Compile each library's sources in batches (unity build)" OFF)
set(VELMORA_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one unity batch")
set(VELMORA_TEST_COMPILE_OPTIONS "" CACHE STRING "Compiler options of the test programs' own sources (a list)")
set(VELMORA_TEST_SUITES "" CACHE STRING
  "Build only the test sources holding one of these GoogleTest suites (a list); empty builds all")
set(VELMORA_TEST_LABELS "" CACHE STRING
  "With VELMORA_TEST_SUITES: test programs of these labels are built whole")

# With VELMORA_TEST_SUITES (the ThreadSanitizer build, which runs only the
# suites that start threads), a test program of a label not in
# VELMORA_TEST_LABELS compiles only the sources that define one of those
# suites, and those that define none (shared fixtures). Run at the end of the
# configuration, when every program has all its sources.
function(lx_tests_filter_target target)
  get_target_property(label ${target} LX_TEST_LABEL)
  if(label IN_LIST VELMORA_TEST_LABELS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(wanted "")
  set(any_suite FALSE)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    if(NOT path MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND wanted ${source})
      continue()
    endif()
    file(STRINGS ${path} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
    if(NOT lines)
      list(APPEND wanted ${source})
      continue()
    endif()
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^(]*\\([ \t]*([A-Za-z0-9_]+).*$" "\\1" suite "${line}")
      if(suite IN_LIST VELMORA_TEST_SUITES)
        list(APPEND wanted ${source})
        set(any_suite TRUE)
        break()
      endif()
    endforeach()
  endforeach()
  if(NOT any_suite)
    # Nothing of it runs: a program without tests, so that CTest finds none.
    set(wanted ${CMAKE_BINARY_DIR}/lx_no_tests.cpp)
    if(NOT EXISTS ${wanted})
      file(WRITE ${wanted} "// A test program none of whose suites this build runs.\n")
    endif()
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${wanted})
endfunction()

function(lx_tests_filter dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(label ${target} LX_TEST_LABEL)
    if(label)
      lx_tests_filter_target(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lx_tests_filter(${sub})
  endforeach()
endfunction()

if(VELMORA_TEST_SUITES)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL lx_tests_filter ${PROJECT_SOURCE_DIR})
endif()

# A test source whose fixture bears the name of the product class it tests
# (the suite's name) hides that class from the sources compiled after it in
# the same batch: such sources compile alone.
function(lx_unity_keep_apart)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    file(STRINGS ${path} lines REGEX "^(class|struct) [A-Za-z0-9_]+")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^(class|struct) ([A-Za-z0-9_]+).*$" "\\2" name "${line}")
      file(GLOB product ${PROJECT_SOURCE_DIR}/*/include/${name}.h)
      if(product)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

# Tests reach their library's internals one way: private headers by name (the
# library's src/ is on their include path), private members through
# `friend class <Class>TestAccess;` in the class, defined in the test.
function(lx_add_tests target label)
  cmake_parse_arguments(ARG "GUI" "WXAPP;ALONE" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES LX_TEST_LABEL ${label})
  if(VELMORA_UNITY_TESTS)
    # The test sources of a program share their heavy headers (GoogleTest, wx,
    # DCMTK, the test bases): compiled together, those are parsed once a batch.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMORA_UNITY_BATCH})
    # GCC takes a fixture of an anonymous namespace in an included source for
    # one shared between sources, which a batch's sources are not.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    lx_unity_keep_apart(${ARG_SOURCES})
  endif()
  target_compile_options(${target} PRIVATE ${VELMORA_TEST_COMPILE_OPTIONS})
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
  # One CTest per suite, found when CTest starts (cmake/LxTestSuites.cmake).
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"set(LX_EXE [==[$<TARGET_FILE:${target}>]==])
set(LX_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_list.cmake]==])
set(LX_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(LX_LABELS [==[${labels}]==])
set(LX_ALONE [==[${ARG_ALONE}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/LxTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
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
  if(VELMORA_UNITY_LIBS)
    # Most of a library source's compile time is parsing the headers it shares
    # with the others (wx, DCMTK). Names in a source's anonymous namespace must
    # then differ from those of the other sources of its library.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMORA_UNITY_BATCH})
  endif()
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
