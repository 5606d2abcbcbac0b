#!/usr/bin/env bash
# Cross-builds the Windows DLL and its test programs for x86 into
# build-win32/ and for x64 into build-win64/; further arguments go to cmake.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ZEB_JOBS:-$(nproc)}"
for target in "i686 build-win32" "x86_64 build-win64"; do
  set -- $target "${@:3}"
  arch="$1" dir="$here/$2"
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release "${@:3}"
  cmake --build "$dir" -j "$jobs"
done
