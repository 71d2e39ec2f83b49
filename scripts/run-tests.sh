#!/usr/bin/env bash
# Installs what is needed, builds Velmora and runs its tests in four passes:
#   headless   every test but the window tests, with no display at all (build/)
#   gui        the window tests (CTest label "gui") under Xvfb (build/), then
#              the viewer started as the README starts it
#   asan       every test under AddressSanitizer and UndefinedBehaviorSanitizer,
#              the window tests under Xvfb (build-asan/)
#   tsan       the suites that run threads under ThreadSanitizer, the window
#              ones under Xvfb (build-tsan/)
# Any failing build, check, test or sanitizer report fails the run. Every pass
# runs even when an earlier one failed (only the tests of a build that failed
# are skipped), and each prints its time.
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
# layouts of rendering views, the Open dialogs' background-filled lists, the
# views and their renderers' passes, the series export, the patient index pane
# and its grid, the histogram pane reading what caching threads compute, the
# application object, the program's document, the output console that workers
# log into, the image-sets pane with its thumbnail worker, and the program
# itself started as a process), and libraries (CTest labels) whose every test
# does (the renderers and their worker).
tsan_suites=(
  LxWorkingThread LxThreadPool LxCriticalSection LxObject LxFaultSignals
  LxEventTest LxEventSenderTest LxBaseLibraryTest LxReporter LxLogTest LxFileLoggerTest LxProfiler
  LxScreenShotWindow
  LxMessages LxWindowHandle LxMemDC LxYieldForUiEvents
  ViewSettings
  LxDICOMFile LxDICOMDriverInstance LxImageDimension LxChannelStatistics Jp2Codec
  LxSlideTest LxImageHandlerTest LxDataMasterTest
  LxRepTest LxScanThreadTest LxSerieParserTest LxProjectTest
  LxDocumentTest LxFrameWndTest LxFrameEx
  LxOpenDlgListTest DlgOpenBaseTest
  LxRenderViewTest LxSliceViewTest LxSliceViewMouseTest LxSliceViewAnnotationsTest LxThumbViewTest
  LxSlice3DViewTest
  LxVolumeListCtrl LxExportThread LxPatientIndex LxPatientGrid HistogramPane
  CLynmarApp CMainFrame CMainFrameRibbon AboutDlg VelmoraProgram CLynmarDocOpening CLynmarDocNavigation COutputWnd VolumeWnd
  CLynmarDocViewCommands
  ImgFrameWnd # the secondary image windows, with their own views
  LxTsanSuppressions # the suppressions hide no race of ours
)
tsan_labels=(render)
tsan_regex="^($(IFS='|'; echo "${tsan_suites[*]}"))(/|\$)"
tsan_label_regex="^($(IFS='|'; echo "${tsan_labels[*]}"))\$"

started=$SECONDS
timings=()
failed=()
failures=$(mktemp)
# The times of the passes run so far, also when the run is interrupted, and
# at the very end (where a CI page shows it) the tests that failed with their
# failure lines.
report() {
  local rc=$?
  if [ -s "$failures" ]; then
    echo "=== failed tests"
    head -c 20000 "$failures"
  fi
  rm -f "$failures"
  printf '%s\n' "${timings[@]}" "$(printf '%-16s %5d s' total $((SECONDS - started)))"
  if [ "$rc" -eq 0 ] && [ "${#failed[@]}" -eq 0 ]; then
    echo "=== all passes green"
  else
    echo "=== FAILED: ${failed[*]:-interrupted}"
  fi
}
trap report EXIT

# pass <name> <command...>: runs one pass and records its time; a failure is
# recorded and the run goes on, so that one run shows every pass.
pass() {
  local name=$1 start=$SECONDS result=ok
  shift
  echo "=== $name"
  "$@" || { result=FAILED; failed+=("$name"); }
  timings+=("$(printf '%-16s %5d s  %s' "$name" $((SECONDS - start)) "$result")")
  echo "=== $name: $((SECONDS - start)) s, $result"
  [ "$result" = ok ]
}

# skip <name> <reason>: a pass that cannot run (its build failed, which fails the run).
skip() {
  timings+=("$(printf '%-16s     - s  skipped: %s' "$1" "$2")")
  echo "=== $1: skipped, $2"
}

# ccache keeps the objects of all three builds, so a run after a small change
# or from a clean build folder compiles only what changed. Paths are hashed
# relative to the checkout and the build folder's own path is left out, so a
# clean checkout at another path hits the cache too. The precompiled headers
# need the sloppiness of ccache's manual ("Precompiled headers").
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"
fi

# configure <build dir> [cmake options...]
# Line tables (-g1) are all the debug information a test run uses (its
# traces and sanitizer reports name files and lines), and each library's and
# test program's sources compile in batches (parsing the headers they share,
# mostly wx and DCMTK, was two thirds of a source's time): both cut the build
# several times over, which a machine of two cores with an empty cache needs. Precompiled
# headers are left out: here they save a source less than ccache spends
# hashing them (a cache hit cost 4 s of CPU with them, 0.1 s without). The
# test programs' own code is not optimised (the product's libraries are): it
# runs for moments, and optimising it took as long as all the rest of its
# compilation.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DVELMORA_UNITY_LIBS=ON -DVELMORA_UNITY_TESTS=ON -DVELMORA_PCH=OFF -DVELMORA_TEST_COMPILE_OPTIONS=-O0 "$@" >/dev/null
}

build_main() {
  configure build && cmake --build build -j "$jobs"
}

# Each public header compiles alone.
check_headers() { cmake --build build --target all_verify_interface_header_sets -j "$jobs"; }

# Sanitizer builds keep their programs in their own bin/ and skip the
# benchmarks; the ThreadSanitizer build compiles only the test sources of the
# suites it runs.
build_sanitized() { # <build dir> <address|thread>
  local dir=$1 kind=$2 only=()
  if [ "$kind" = thread ]; then
    only=(-DVELMORA_TEST_SUITES="$(IFS=';'; echo "${tsan_suites[*]}")"
          -DVELMORA_TEST_LABELS="$(IFS=';'; echo "${tsan_labels[*]}")")
  fi
  configure "$dir" -DVELMORA_SANITIZE="$kind" -DVELMORA_BUILD_BENCH=OFF -DLX_BIN_DIR="$root/$dir/bin" "${only[@]}" &&
    cmake --build "$dir" -j "$jobs"
}

# ctest_in <build dir> <command prefix...> -- <ctest options...>: runs the
# tests; when some fail, their names and the lines that say why (test
# failures, sanitizer reports, time-outs) are kept for the final report.
ctest_in() {
  local dir=$1 prefix=()
  shift
  while [ "$1" != -- ]; do prefix+=("$1"); shift; done
  shift
  "${prefix[@]}" ctest --test-dir "$dir" "${ctest_args[@]}" "$@" && return 0
  local list=$dir/Testing/Temporary/LastTestsFailed.log
  if [ -f "$list" ]; then
    sed "s|^[0-9]*:|$dir: |" "$list" >>"$failures"
    awk -f "$root/scripts/ctest-failures.awk" "$dir/Testing/Temporary/LastTest.log" | head -n 150 >>"$failures" || true
  else
    echo "$dir: ctest failed without a list of failed tests" >>"$failures"
  fi
  return 1
}

run_headless() { ctest_in build "${headless[@]}" -- --timeout 300 -LE gui; }
run_gui() { ctest_in build "${xvfb[@]}" -- --timeout 300 -L gui; }

# scripts/run-viewer.sh under Xvfb, with a sample and a user's folders of its
# own: its window shows the sample's slice, and SIGTERM ends it with code 0
# (the script ends by running the viewer in its own process).
run_viewer() {
  local scratch rc=0
  scratch=$(mktemp -d)
  "${xvfb[@]}" env VELMORA_SAMPLE_DIR="$scratch/sample" XDG_DATA_HOME="$scratch/data" \
    XDG_CONFIG_HOME="$scratch/config" TMPDIR="$scratch" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
    bash -c 'bash scripts/run-viewer.sh >"$TMPDIR/viewer.out" 2>&1 & viewer=$!
             bin/VelmoraCheckSample "$viewer" 600 || { kill -KILL "$viewer"; exit 1; }
             kill -TERM "$viewer"; wait "$viewer"; code=$?
             echo "viewer ended with code $code"; exit "$code"' || rc=1
  [ "$rc" -eq 0 ] || cat "$scratch/viewer.out"
  rm -rf "$scratch"
  return $rc
}

run_asan() {
  local rc=0 asan="halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  ASAN_OPTIONS="$asan:detect_leaks=1" ctest_in build-asan "${headless[@]}" -- --timeout 600 -LE gui || rc=1
  # GTK, GDK and GLib keep what they allocate for the display, themes, fonts
  # and their types until the process ends, so leaks are checked by the
  # headless tests only.
  ASAN_OPTIONS="$asan:detect_leaks=0" ctest_in build-asan "${xvfb[@]}" -- --timeout 600 -L gui || rc=1
  unset LSAN_OPTIONS UBSAN_OPTIONS
  return $rc
}

run_tsan() {
  local rc=0
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"
  ctest_in build-tsan "${headless[@]}" -- --timeout 600 -LE gui -R "$tsan_regex" || rc=1
  ctest_in build-tsan "${headless[@]}" -- --timeout 600 -LE gui -L "$tsan_label_regex" || rc=1
  ctest_in build-tsan "${xvfb[@]}" -- --timeout 600 -L gui -R "$tsan_regex" || rc=1
  unset TSAN_OPTIONS
  return $rc
}

if pass "build" build_main; then
  pass "headless tests" run_headless || true
  pass "gui tests" run_gui || true
  pass "viewer" run_viewer || true
  pass "header check" check_headers || true
else
  skip "headless tests" "build failed"
  skip "gui tests" "build failed"
  skip "viewer" "build failed"
  skip "header check" "build failed"
fi
pass "include check" bash scripts/check-includes.sh || true
if pass "asan build" build_sanitized build-asan address; then
  pass "asan tests" run_asan || true
else
  skip "asan tests" "build failed"
fi
if pass "tsan build" build_sanitized build-tsan thread; then
  pass "tsan tests" run_tsan || true
else
  skip "tsan tests" "build failed"
fi
[ "${#failed[@]}" -eq 0 ]
