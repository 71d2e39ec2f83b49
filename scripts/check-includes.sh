#!/usr/bin/env bash
# Fails when code above the data library includes a DCMTK header other than
# through data/include/LxDicomTag.h, or when another public header of the data
# library includes DCMTK. Usage: check-includes.sh [source root]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](dcmtk/|DcmtkIncludes\.h)'
found=0
report() {
  while IFS= read -r line; do
    echo "check-includes: $line" >&2
    found=1
  done
}

upper=()
for folder in struct render winframe visualtools wins app; do
  [ -d "$folder" ] && upper+=("$folder")
done
if [ ${#upper[@]} -gt 0 ]; then
  report < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' "$include" "${upper[@]}" || true)
fi
if [ -d data/include ]; then
  report < <(grep -nE "$include" data/include/*.h | grep -v '^data/include/LxDicomTag\.h:' || true)
fi

if [ "$found" -ne 0 ]; then
  echo "check-includes: above the data library, DCMTK comes only through LxDicomTag.h" >&2
  exit 1
fi
