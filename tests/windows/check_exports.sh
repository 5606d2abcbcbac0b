#!/usr/bin/env bash
# The DLL exports exactly these names at these ordinals, nothing else: the
# C entry points undecorated, the JNI entry points as the JVM looks them up
# (decorated with the stdcall argument bytes on 32-bit Windows).
#   check_exports.sh OBJDUMP DLL BITS
set -euo pipefail
objdump="$1" dll="$2" bits="$3"
expected=(
  "1003 ZEB_Creat" "1004 ZEB_Destroy" "2101 ZEB_Input" "2201 ZEB_Output" "2301 ZEB_Execute" "2401 ZEB_Cancel")
jni_methods=("ZEB_1Creat 8" "ZEB_1Destroy 12" "ZEB_1Input 20" "ZEB_1Output 16" "ZEB_1Execute 16")
for class in "1005 Java_ZEB_1Module_1RurezaruRiziMode_" "1010 Java_zeb_ZEB_1Module_"; do
  read -r ordinal prefix <<<"$class"
  for method in "${jni_methods[@]}"; do
    read -r name bytes <<<"$method"
    if [ "$bits" = 32 ]; then
      expected+=("$ordinal _$prefix$name@$bytes")
    else
      expected+=("$ordinal $prefix$name")
    fi
    ordinal=$((ordinal + 1))
  done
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
