#[[ Read by CTest before it runs (a test include file written by lx_add_tests):
    adds one test per GoogleTest suite of a test program, which runs that
    suite's tests in one process. A process per test cost more than most tests
    themselves under the sanitizers (loading and starting a program of a dozen
    instrumented libraries, and GTK for the window tests).
    Set before including: LX_EXE (the program), LX_LIST (the file of tests it
    writes, remade when the program is newer), LX_WORKDIR, LX_LABELS, LX_ALONE
    (a regex of tests that need a display of their own: their suite gets one).
    A suite on a display of its own runs in shards of about five tests, each a
    process (GoogleTest's sharding): those are the slowest suites (whole main
    windows, and the program itself started again and again), and one process
    for all of a suite's tests ended last in every pass. Each test's COST is
    its number of tests, ten for each of those, so that CTest starts the long
    ones first. A test that runs no test fails: a shard or a suite that selects
    none (a suite gone from the program, a shard left without tests) would
    otherwise pass unseen. GoogleTest 1.12 has no flag for it: CTest fails the
    test on GoogleTest's own line for it, "Running 0 tests from ...", which
    --gtest_brief=0 keeps printed. ]]
if(NOT EXISTS "${LX_EXE}")
  get_filename_component(lx_name "${LX_EXE}" NAME)
  add_test(${lx_name}_NOT_BUILT ${lx_name}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${LX_LIST}" OR "${LX_EXE}" IS_NEWER_THAN "${LX_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${LX_LIST}")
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
      set(lx_count_${lx_suite} 0)
    elseif(lx_line MATCHES "^  ([^ ]+)" AND lx_suite)
      math(EXPR lx_count_${lx_suite} "${lx_count_${lx_suite}} + 1")
      if(LX_ALONE AND "${lx_suite}.${CMAKE_MATCH_1}" MATCHES "${LX_ALONE}")
        set(lx_alone_${lx_suite} TRUE)
      endif()
    endif()
  endforeach()
  set(lx_text "")
  foreach(lx_suite IN LISTS lx_suites)
    set(lx_shards 1)
    if(lx_alone_${lx_suite})
      math(EXPR lx_shards "(${lx_count_${lx_suite}} + 4) / 5")
      if(lx_shards GREATER 4)
        set(lx_shards 4)
      endif()
    endif()
    math(EXPR lx_cost "${lx_count_${lx_suite}} / ${lx_shards}")
    if(lx_alone_${lx_suite})
      math(EXPR lx_cost "${lx_cost} * 10")
    endif()
    math(EXPR lx_last "${lx_shards} - 1")
    foreach(lx_shard RANGE ${lx_last})
      set(lx_name "${lx_suite}")
      set(lx_env "")
      if(lx_shards GREATER 1)
        math(EXPR lx_number "${lx_shard} + 1")
        set(lx_name "${lx_suite}/shard${lx_number}")
        set(lx_env "GTEST_TOTAL_SHARDS=${lx_shards};GTEST_SHARD_INDEX=${lx_shard}")
      endif()
      if(lx_alone_${lx_suite})
        list(APPEND lx_env "LX_TEST_OWN_DISPLAY=1")
      endif()
      string(APPEND lx_text "add_test([==[${lx_name}]==] \"${LX_EXE}\" [==[--gtest_filter=${lx_suite}.*]==] "
                            "--gtest_brief=0)\n")
      string(APPEND lx_text "set_tests_properties([==[${lx_name}]==] PROPERTIES LABELS \"${LX_LABELS}\" "
                            "WORKING_DIRECTORY \"${LX_WORKDIR}\" COST ${lx_cost} "
                            "FAIL_REGULAR_EXPRESSION \"Running 0 tests from \"")
      if(lx_env)
        string(APPEND lx_text " ENVIRONMENT \"${lx_env}\"")
      endif()
      string(APPEND lx_text ")\n")
    endforeach()
  endforeach()
  file(WRITE "${LX_LIST}" "${lx_text}")
endif()
include("${LX_LIST}")
