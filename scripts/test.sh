#!/usr/bin/env bash
# Sets up, builds and runs every test: once plain, once under the address
# and undefined-behaviour sanitizers, once under the thread sanitizer; then
# fuzzes every parser briefly.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
source scripts/build-options.sh
# Formatting first: it takes a second and needs no build.
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
# Then the direction of the includes between the source folders.
bash scripts/check-includes.sh
bash scripts/build.sh build "${test_options[@]}"
(cd build && ctest "${ctest_options[@]}" -j "$(nproc)")
bash scripts/build.sh build-asan "${test_options[@]}" -DZEB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest "${ctest_options[@]}" -j "$(nproc)")
# The same tests once more under ThreadSanitizer: every case that runs
# threads or processes side by side (watch threads, destroys during waits,
# cancels, several instances and processes, the installed package's
# program). The Java shell test is left out: the JVM is no instrumented
# program.
bash scripts/build.sh build-tsan "${test_options[@]}" -DZEB_TSAN=ON -DZEB_JAVA=OFF
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest "${ctest_options[@]}" -j "$(nproc)")
# The Windows DLLs for x86 and x64 and their tests under wine, with the
# simulator of the plain build on the COM port.
if command -v wine >/dev/null; then bash scripts/test-windows.sh build; fi
# Every parser under libFuzzer, briefly: 15 s per target, about 3 minutes.
bash scripts/fuzz.sh 15
