#!/usr/bin/env bash
# The DLL needs nothing on the target but DLLs of Windows itself: the GCC
# runtime is linked in.
#   check_imports.sh OBJDUMP DLL
set -euo pipefail
objdump="$1" dll="$2"
system="ADVAPI32.dll bcrypt.dll GDI32.dll KERNEL32.dll msvcrt.dll USER32.dll WS2_32.dll"
imports="$("$objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p')"
[ -n "$imports" ] || { echo "no import table found"; exit 1; }
status=0
for name in $imports; do
  if ! grep -qiw -- "$name" <<<"$system"; then
    echo "imports $name, which is not a Windows system DLL"
    status=1
  fi
done
[ "$status" = 0 ] && echo "imports only system DLLs:" $imports
exit "$status"
