#!/usr/bin/env bash
# Runs a wine test executable against programs of the release package themselves: the test
# and the files of the build it needs are copied into a folder of their own, beside copies of
# the package's programs, so that the test starts the shipped bytes where it would start the
# built ones.
#   run_packaged.sh PACKAGE_FOLDER STAGE_FOLDER TEST.exe [BUILD_FILE...] -- PROGRAM...
# PROGRAM names files of PACKAGE_FOLDER. A missing package fails the test: the shipped files
# are what this run is for (scripts/package makes the package; scripts/test makes it first).
set -euo pipefail
package="$1" stage="$2" test="$3"
shift 3
files=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do files+=("$1"); shift; done
[ $# -gt 0 ] && shift
if [ ! -d "$package" ]; then
  echo "no package at $package: make it with scripts/package" >&2
  exit 1
fi
rm -rf "$stage"
mkdir -p "$stage"
cp "$test" "${files[@]}" "$stage/"
for program in "$@"; do
  cp "$package/$program" "$stage/"
  cmp "$package/$program" "$stage/$program"
  echo "runs the package's $package/$program"
done
exec "$(dirname "$0")/../../scripts/wine-run" "$stage/$(basename "$test")"
