#!/usr/bin/env bash
# Cross-builds the Windows DLL and its test programs for x86 into
# build-win32/ and for x64 into build-win64/; arguments go to cmake.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ZEB_JOBS:-$(nproc)}"
for target in "i686 build-win32" "x86_64 build-win64"; do
  read -r arch dir <<<"$target"
  cmake -S "$here" -B "$here/$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$here/$dir" -j "$jobs"
done
