#!/usr/bin/env bash
# Fetches the third-party DICOM files the tests read beside their own fixtures:
# the test files of Debian's python3-pydicom and octave-dicom packages, taken
# from the packages without installing them, into $VELMORA_TESTDATA (default
# ~/.cache/velmora-testdata):
#   pydicom/test_files, pydicom/charset_files, octave-dicom/imdata
# Skips what is already there; fails when it cannot fetch or extract.
set -euo pipefail

dest="${VELMORA_TESTDATA:-$HOME/.cache/velmora-testdata}"
mkdir -p "$dest"

# package, folder inside the package, folder under $dest
SOURCES=(
  "python3-pydicom usr/lib/python3/dist-packages/pydicom/data/test_files pydicom/test_files"
  "python3-pydicom usr/lib/python3/dist-packages/pydicom/data/charset_files pydicom/charset_files"
  "octave-dicom usr/share/octave/packages/dicom-*/imdata octave-dicom/imdata"
)

fail() {
  echo "fetch-test-data: $*" >&2
  exit 1
}

complete() { [ -f "$dest/$1/.complete" ]; }

needed=()
for source in "${SOURCES[@]}"; do
  read -r package _ target <<<"$source"
  if ! complete "$target"; then
    needed+=("$package")
  fi
done
if [ "${#needed[@]}" -eq 0 ]; then
  echo "Test data is in $dest."
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work" # apt's sandbox user writes the downloads here

download() {
  (cd "$work" && apt-get download "$@") >"$work/download.log" 2>&1
}

packages=($(printf '%s\n' "${needed[@]}" | sort -u))
if ! download "${packages[@]}"; then
  # An empty or stale package list: refresh it once and try again.
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null ||
    fail "apt-get update failed"
  download "${packages[@]}" || { cat "$work/download.log" >&2; fail "cannot download ${packages[*]}"; }
fi

for package in "${packages[@]}"; do
  deb=$(ls "$work"/"${package}"_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "apt-get download gave no package file for $package"
  dpkg-deb -x "$deb" "$work/$package" || fail "cannot extract $deb"
done

for source in "${SOURCES[@]}"; do
  read -r package pattern target <<<"$source"
  complete "$target" && continue
  # The pattern may name a versioned folder (dicom-0.5.1).
  matches=("$work/$package"/$pattern)
  folder="${matches[0]}"
  [ -d "$folder" ] || fail "$package has no folder $pattern"
  rm -rf "${dest:?}/$target"
  mkdir -p "$dest/$target"
  cp -R "$folder"/. "$dest/$target"/
  count=$(find "$dest/$target" -type f | wc -l)
  [ "$count" -gt 0 ] || fail "$package gave no files in $pattern"
  basename "$(ls "$work"/"${package}"_*.deb)" >"$dest/$target/.complete"
  echo "Extracted $count files from $package into $dest/$target."
done
