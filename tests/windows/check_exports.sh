#!/usr/bin/env bash
# The DLL exports exactly these names at these ordinals, nothing else: the
# C entry points undecorated, the JNI entry points as the JVM looks them up
# (decorated with the stdcall argument bytes on 32-bit Windows).
#   check_exports.sh OBJDUMP DLL BITS
set -euo pipefail
objdump="$1" dll="$2" bits="$3"
expected=("1001 ZEB_Version" "1002 ZEB_ResultText" "1003 ZEB_Creat" "1004 ZEB_Destroy" "2101 ZEB_Input"
  "2201 ZEB_Output" "2301 ZEB_Execute" "2401 ZEB_Cancel" "2402 ZEB_Confirm")
jni=(
  "1005 ZEB_1Module_1RurezaruRiziMode ZEB_1Creat 8" "1006 ZEB_1Module_1RurezaruRiziMode ZEB_1Destroy 12"
  "1007 ZEB_1Module_1RurezaruRiziMode ZEB_1Input 20" "1008 ZEB_1Module_1RurezaruRiziMode ZEB_1Output 16"
  "1009 ZEB_1Module_1RurezaruRiziMode ZEB_1Execute 16" "1010 zeb_ZEB_1Module ZEB_1Creat 8"
  "1011 zeb_ZEB_1Module ZEB_1Destroy 12" "1012 zeb_ZEB_1Module ZEB_1Input 20" "1013 zeb_ZEB_1Module ZEB_1Output 16"
  "1014 zeb_ZEB_1Module ZEB_1Execute 16" "1015 ZEB_1Module_1RurezaruRiziMode ZEB_1Cancel 12"
  "1016 zeb_ZEB_1Module ZEB_1Cancel 12" "1017 ZEB_1Module_1RurezaruRiziMode ZEB_1Confirm 12"
  "1018 zeb_ZEB_1Module ZEB_1Confirm 12")
for row in "${jni[@]}"; do
  read -r ordinal class method bytes <<<"$row"
  if [ "$bits" = 32 ]; then
    expected+=("$ordinal _Java_${class}_$method@$bytes")
  else
    expected+=("$ordinal Java_${class}_$method")
  fi
done

table="$("$objdump" -p "$dll")"
base="$(sed -n 's/^Ordinal Base[[:space:]]*//p' <<<"$table")"
# "[ n] name" lines of the name pointer table; n counts from the base.
actual="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\(.*\)$/\1 \2/p' |
  while read -r index name; do echo "$((index + base)) $name"; done | sort)"
want="$(printf '%s\n' "${expected[@]}" | sort)"
if [ "$actual" != "$want" ]; then
  echo "export table differs (< expected, > actual):"
  diff <(echo "$want") <(echo "$actual") || true
  exit 1
fi
echo "export table: ${#expected[@]} names at their ordinals, nothing else"
