#!/usr/bin/env bash
# Sets up, builds and runs every test: once plain, once under the address
# and undefined-behaviour sanitizers.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
# Formatting first: it takes a second and needs no build.
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
# Then the direction of the includes between the source folders.
bash scripts/check-includes.sh
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")
bash scripts/build.sh build-asan -DZEB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$(nproc)")
# The Windows DLLs for x86 and x64 and their tests under wine, with the
# simulator of the plain build on the COM port.
if command -v wine >/dev/null; then bash scripts/test-windows.sh build; fi
# The frame analysers and the works-file reader under libFuzzer, briefly: 20 s per target.
bash scripts/fuzz.sh 20
