#[[ Checks the CTest entries that cmake/LxTestSuites.cmake makes: a suite's
    shard that selects no test fails, and the suites that run tests pass.
    Run as a script: cmake -DLX_REAL_EXE=<test program> -DLX_SCRATCH=<folder> -P <this file>.
    The program under check is LX_REAL_EXE behind a script that lists, besides
    its own suites, a suite "Gone" of six tests on a display of its own (two
    shards) that the program does not have, as a list left from an older build
    would. ]]
file(REMOVE_RECURSE "${LX_SCRATCH}")
file(MAKE_DIRECTORY "${LX_SCRATCH}")

set(exe "${LX_SCRATCH}/TestsWithAGoneSuite")
file(WRITE "${exe}" "#!/bin/sh
if [ \"$1\" = --gtest_list_tests ]; then
  \"${LX_REAL_EXE}\" --gtest_list_tests || exit
  printf 'Gone.\\n  A\\n  B\\n  C\\n  D\\n  E\\n  F\\n'
  exit 0
fi
exec \"${LX_REAL_EXE}\" \"$@\"
")
file(CHMOD "${exe}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${LX_SCRATCH}/CTestTestfile.cmake" "set(LX_EXE [==[${exe}]==])
set(LX_LIST [==[${LX_SCRATCH}/suites_list.cmake]==])
set(LX_WORKDIR [==[${LX_SCRATCH}]==])
set(LX_LABELS check)
set(LX_ALONE [==[^Gone[.]]==])
include([==[${CMAKE_CURRENT_LIST_DIR}/LxTestSuites.cmake]==])
")

execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${LX_SCRATCH}" --output-on-failure
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(failedLog "${LX_SCRATCH}/Testing/Temporary/LastTestsFailed.log")
set(failed "")
if(EXISTS "${failedLog}")
  file(STRINGS "${failedLog}" lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9]+:" "" name "${line}")
    list(APPEND failed "${name}")
  endforeach()
endif()
if(rc EQUAL 0 OR NOT failed STREQUAL "Gone/shard1;Gone/shard2")
  message(FATAL_ERROR "Expected exactly the two shards of the suite that selects no test to fail; "
                      "failed: [${failed}], ctest code ${rc}\n${out}\n${err}")
endif()
