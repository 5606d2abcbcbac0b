#!/usr/bin/env bash
# The README's two commands in its order on a fresh clone: the build folder
# that scripts/main.sh configures (tests off) and scripts/test.sh then
# reconfigures must hold the plain tests. Only the configurations run here
# (the builds and tests themselves are what test.sh does anyway); ctest
# lists the tests and fails when there are none.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/build-options.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone -q "$here" "$work/clone"
cmake -S "$work/clone" -B "$work/clone/build" -G Ninja "${main_options[@]}" >/dev/null
cmake -S "$work/clone" -B "$work/clone/build" -G Ninja "${test_options[@]}" >/dev/null
count="$(cd "$work/clone/build" && ctest -N "${ctest_options[@]}" | sed -n 's/^Total Tests: //p')"
if [ -z "$count" ] || [ "$count" -eq 0 ]; then
  echo "the README's order leaves no plain test in build" >&2
  exit 1
fi
echo "README order: $count plain tests configured after scripts/main.sh"
