#[[ Read by CTest before it runs (a test include file written by lx_add_tests):
    adds one test per GoogleTest suite of a test program, which runs that
    suite's tests in one process. A process per test cost more than most tests
    themselves under the sanitizers (loading and starting a program of a dozen
    instrumented libraries, and GTK for the window tests).
    Set before including: LX_EXE (the program), LX_LIST (the file of tests it
    writes, remade when the program is newer), LX_WORKDIR, LX_LABELS, LX_ALONE
    (a regex of tests that need a display of their own: their suite gets one). ]]
if(NOT EXISTS "${LX_EXE}")
  get_filename_component(lx_name "${LX_EXE}" NAME)
  add_test(${lx_name}_NOT_BUILT ${lx_name}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${LX_LIST}" OR "${LX_EXE}" IS_NEWER_THAN "${LX_LIST}")
  execute_process(COMMAND "${LX_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${LX_WORKDIR}" TIMEOUT 60
                  OUTPUT_VARIABLE lx_out ERROR_VARIABLE lx_err RESULT_VARIABLE lx_rc)
  if(NOT lx_rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${LX_EXE} failed (${lx_rc}):\n${lx_out}\n${lx_err}")
  endif()
  string(REPLACE ";" "\\;" lx_out "${lx_out}")
  string(REPLACE "\n" ";" lx_lines "${lx_out}")
  set(lx_suites "")
  set(lx_suite "")
  foreach(lx_line IN LISTS lx_lines)
    if(lx_line MATCHES "^([^ #][^ ]*)\\.")
      set(lx_suite "${CMAKE_MATCH_1}")
      list(APPEND lx_suites "${lx_suite}")
      set(lx_alone_${lx_suite} FALSE)
    elseif(lx_line MATCHES "^  ([^ ]+)" AND lx_suite)
      if(LX_ALONE AND "${lx_suite}.${CMAKE_MATCH_1}" MATCHES "${LX_ALONE}")
        set(lx_alone_${lx_suite} TRUE)
      endif()
    endif()
  endforeach()
  set(lx_text "")
  foreach(lx_suite IN LISTS lx_suites)
    string(APPEND lx_text "add_test([==[${lx_suite}]==] \"${LX_EXE}\" [==[--gtest_filter=${lx_suite}.*]==])\n")
    string(APPEND lx_text "set_tests_properties([==[${lx_suite}]==] PROPERTIES LABELS \"${LX_LABELS}\" "
                          "WORKING_DIRECTORY \"${LX_WORKDIR}\"")
    if(lx_alone_${lx_suite})
      string(APPEND lx_text " ENVIRONMENT LX_TEST_OWN_DISPLAY=1")
    endif()
    string(APPEND lx_text ")\n")
  endforeach()
  file(WRITE "${LX_LIST}" "${lx_text}")
endif()
include("${LX_LIST}")
