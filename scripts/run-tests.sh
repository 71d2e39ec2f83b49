#!/usr/bin/env bash
# Installs what is needed, builds Velmora and runs its tests in four passes:
#   headless   every test but the window tests, with no display at all (build/)
#   gui        the window tests (CTest label "gui") under Xvfb (build/)
#   asan       the headless tests under AddressSanitizer and
#              UndefinedBehaviorSanitizer (build-asan/)
#   tsan       the suites that run threads under ThreadSanitizer, the window
#              ones under Xvfb (build-tsan/)
# Any failing test or sanitizer report fails the run; every pass runs even when
# an earlier one failed, and each prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
supp=$root/scripts/sanitizers

bash scripts/install-deps.sh
if [ -f scripts/fetch-test-data.sh ]; then
  bash scripts/fetch-test-data.sh
fi
export VELMORA_TESTDATA="${VELMORA_TESTDATA:-$HOME/.cache/velmora-testdata}"

jobs=$(nproc)
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
ctest_args=(--output-on-failure -j "$jobs")
headless=(env -u DISPLAY -u WAYLAND_DISPLAY)

# Suites whose tests start threads (workers, the pool, events and the message
# layer, logging, slides, image handlers, the data master, the patient index
# and its scan thread, projects, documents, frame windows and their tile
# layouts of rendering views, the series export, the patient index pane and
# its grid, the histogram pane reading what caching threads compute, the
# application object, the program's document, and the program itself started
# as a process), and libraries
# (CTest labels) whose every test does (the renderers and their worker).
tsan_suites=(
  LxWorkingThread LxThreadPool LxCriticalSection LxObject LxFaultSignals
  LxEventTest LxEventSenderTest LxBaseLibraryTest LxReporter LxLogTest LxFileLoggerTest LxProfiler
  LxScreenShotWindow
  LxMessages LxWindowHandle LxMemDC
  ViewSettings
  LxDICOMFile LxDICOMDriverInstance LxImageDimension LxChannelStatistics Jp2Codec
  LxSlideTest LxImageHandlerTest LxDataMasterTest
  LxRepTest LxScanThreadTest LxSerieParserTest LxProjectTest
  LxDocumentTest LxFrameWndTest LxFrameEx
  LxVolumeListCtrl LxExportThread LxPatientIndex LxPatientGrid HistogramPane
  CLynmarApp CMainFrame CMainFrameRibbon AboutDlg VelmoraProgram CLynmarDocOpening CLynmarDocNavigation COutputWnd
  CLynmarDocViewCommands
)
tsan_labels=(render)
tsan_regex="^($(IFS='|'; echo "${tsan_suites[*]}"))[./]"
tsan_label_regex="^($(IFS='|'; echo "${tsan_labels[*]}"))\$"

started=$SECONDS
timings=()
failed=()
# The times of the passes run so far, also when a build fails.
report() {
  local rc=$?
  printf '%s\n' "${timings[@]}" "$(printf '%-16s %4d s' total $((SECONDS - started)))"
  if [ "$rc" -eq 0 ]; then
    echo "=== all passes green"
  else
    echo "=== FAILED: ${failed[*]:-build}"
  fi
}
trap report EXIT

# build <name> <command...>: a failing build ends the run.
build() {
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  "$@"
  timings+=("$(printf '%-16s %4d s' "$name" $((SECONDS - start)))")
}

# check <name> <command...>: a failing test pass is recorded and the run goes on,
# so that one run shows every pass.
check() {
  local name=$1 start=$SECONDS result=ok
  shift
  echo "=== $name"
  "$@" || { result=FAILED; failed+=("$name"); }
  timings+=("$(printf '%-16s %4d s  %s' "$name" $((SECONDS - start)) "$result")")
}

# ccache keeps the objects of all three builds, so a run after a small change
# or from a clean build folder compiles only what changed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# configure <build dir> [cmake options...]
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
}

build_main() {
  configure build
  cmake --build build -j "$jobs"
  bash scripts/check-includes.sh
  cmake --build build --target all_verify_interface_header_sets -j "$jobs"
}

# Sanitizer builds keep their programs in their own bin/ and skip the benchmarks.
build_sanitized() { # <build dir> <address|thread>
  local dir=$1 kind=$2
  configure "$dir" -DVELMORA_SANITIZE="$kind" -DVELMORA_BUILD_BENCH=OFF -DLX_BIN_DIR="$root/$dir/bin"
  cmake --build "$dir" -j "$jobs"
}

run_headless() { (cd build && "${headless[@]}" ctest "${ctest_args[@]}" --timeout 300 -LE gui); }
run_gui() { (cd build && "${xvfb[@]}" ctest "${ctest_args[@]}" --timeout 300 -L gui); }

run_asan() {
  (
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    cd build-asan && "${headless[@]}" ctest "${ctest_args[@]}" --timeout 600 -LE gui
  )
}

run_tsan() {
  local rc=0
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"
  (cd build-tsan && "${headless[@]}" ctest "${ctest_args[@]}" --timeout 600 -LE gui -R "$tsan_regex") || rc=1
  (cd build-tsan && "${headless[@]}" ctest "${ctest_args[@]}" --timeout 600 -LE gui -L "$tsan_label_regex") || rc=1
  (cd build-tsan && "${xvfb[@]}" ctest "${ctest_args[@]}" --timeout 600 -L gui -R "$tsan_regex") || rc=1
  unset TSAN_OPTIONS
  return $rc
}

build "build" build_main
check "headless tests" run_headless
check "gui tests" run_gui
build "asan build" build_sanitized build-asan address
check "asan tests" run_asan
build "tsan build" build_sanitized build-tsan thread
check "tsan tests" run_tsan
[ "${#failed[@]}" -eq 0 ]
