#!/usr/bin/env bash
# A credit approval through the DLL under wine against the simulator on
# COM1 of the prefix (scripts/test-windows.sh maps COM1 to the link
# ZEB_WINE_COM1), then what it left: the settings under
# HKCU\SOFTWARE\Velmora\Module and the day file in C:\ZEB_Module\ZEB_ModuleLOG
# with CR LF line ends.
#   credit_approval.sh CATSIM PROGRAM
set -euo pipefail
catsim="$1" program="$2"
: "${WINEPREFIX:?}" "${ZEB_WINE_COM1:?}"
unset ZEB_MODULE_HOME
fail() { echo "FAILED: $*"; exit 1; }

"$catsim" --link "$ZEB_WINE_COM1" >"$ZEB_WINE_COM1.log" 2>&1 &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$ZEB_WINE_COM1" ] && break; sleep 0.1; done

# Output through files: a wine server started here would hold a pipe open.
dll="$(dirname "$program")/ZEB_Module_RurezaruRiziMode.dll"
wine "$program" "$(winepath -w "$dll")" >"$ZEB_WINE_COM1.out" 2>&1 </dev/null
out="$(tr -d '\r' <"$ZEB_WINE_COM1.out")"
echo "$out"
grep -qx 'Result=0' <<<"$out" || fail "the approval did not succeed"
grep -qx 'Response Code=0000' <<<"$out" || fail "no approving response code"

wine reg query 'HKCU\SOFTWARE\Velmora\Module\Common\TransactionSerialNumber' /v DATA >"$ZEB_WINE_COM1.reg" 2>&1 </dev/null
serial="$(tr -d '\r' <"$ZEB_WINE_COM1.reg")"
echo "$serial"
grep -q 'DATA[[:space:]]*REG_SZ[[:space:]]*[0-9]' <<<"$serial" || fail "no serial number in the registry"

logs="$WINEPREFIX/drive_c/ZEB_Module/ZEB_ModuleLOG"
day="$(ls "$logs"/*.log | tail -1)"
grep -aq 'CreditAuth_D6\] End, Result\[0\]|'$'\r''$' "$day" || fail "no end line with CR LF in $day"
if grep -aq '[^'$'\r'']$' <(head -c 100000 "$day"); then fail "a line of $day ends without CR"; fi
echo "day file $(basename "$day"): lines end in CR LF"
