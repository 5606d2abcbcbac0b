#!/usr/bin/env bash
# Builds the Windows DLLs and their tests for x86 and x64 and runs the tests
# under wine: each target in a fresh wine prefix of its own (registry and
# C:\ZEB_Module), on a virtual display, with COM1 of the prefix mapped to
# the terminal simulator's pseudo-terminal. Both targets run side by side.
#   test-windows.sh [NATIVE_BUILD_DIR]   (default build/, for catsim)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
native="$(cd "${1:-$here/build}" && pwd)"
catsim="$native/tools/catsim/catsim"
[ -x "$catsim" ] || { echo "test-windows: no catsim in $native (build natively first)"; exit 1; }
start=$(date +%s)

ZEB_JOBS="${ZEB_JOBS:-$(nproc)}" bash "$here/scripts/build-windows.sh" -DZEB_CATSIM="$catsim"

work="$(mktemp -d /tmp/zeb-wine-XXXXXX)"
cleanup() {
  for prefix in "$work"/prefix-*; do WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A pseudo-terminal has no modem lines, and wine ends every pending
# WaitCommEvent when it cannot read them: a preloaded shim answers for them,
# one for each word size of wine's loaders ($LIB picks it).
for lib in "x86_64-linux-gnu -m64" "i386-linux-gnu -m32"; do
  read -r triple bits <<<"$lib"
  mkdir -p "$work/lib/$triple"
  gcc "$bits" -shared -fPIC -O2 -Wall -Werror -o "$work/lib/$triple/pty_modem.so" "$here/tests/windows/pty_modem.c" -ldl
done

run_target() {
  local dir="$1" prefix="$work/prefix-$1"
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ko_KR.UTF-8
  export LD_PRELOAD="$work/\$LIB/pty_modem.so" ZEB_WINE_COM1="$work/com1-$dir"
  wineboot -i 2>&1 | grep -v "^wine: \(created\|configuration\)" || true
  # COM1 of the prefix is the simulator's link (wine re-creates dosdevices
  # links from this key at every start).
  wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$ZEB_WINE_COM1" /f >/dev/null 2>&1
  wineserver -w
  # One server and one set of the prefix's services for the whole run,
  # started here so that they hold none of ctest's output pipes.
  wineserver -p >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  local status=0
  (cd "$here/$dir" && ctest --output-on-failure --timeout 300) || status=1
  wineserver -k
  return "$status"
}

status=0
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$(declare -f run_target); work='$work' here='$here'; run_target build-win32" \
  >"$work/win32.log" 2>&1 &
win32=$!
sleep 3 # xvfb-run -a takes the first free display; one at a time
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$(declare -f run_target); work='$work' here='$here'; run_target build-win64" \
  >"$work/win64.log" 2>&1 &
win64=$!
wait $win32 || status=1
echo "== x86 (build-win32)"; cat "$work/win32.log"
wait $win64 || status=1
echo "== x64 (build-win64)"; cat "$work/win64.log"
echo "test-windows: $(( $(date +%s) - start )) s"
exit "$status"
