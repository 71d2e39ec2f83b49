#!/usr/bin/env bash
# Installs what is needed, builds Velmora with its tests and runs every test.
# Window tests (CTest label "gui") need a display: the whole run goes under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
if [ -f scripts/fetch-test-data.sh ]; then
  bash scripts/fetch-test-data.sh
fi
export VELMORA_TESTDATA="${VELMORA_TESTDATA:-$HOME/.cache/velmora-testdata}"

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
bash scripts/check-includes.sh
cmake --build build --target all_verify_interface_header_sets -j "$jobs"

cd build
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --timeout 300 -j "$jobs"
