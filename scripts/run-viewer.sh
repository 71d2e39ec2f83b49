#!/usr/bin/env bash
# Installs what is needed, builds Velmora, writes a sample series and starts
# the viewer on it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

sample="${VELMORA_SAMPLE_DIR:-$HOME/.cache/velmora-sample}"
bin/VelmoraMakeSample "$sample"
exec bin/Velmora "$sample"
