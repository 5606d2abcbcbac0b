#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what lands where, and
# builds the consumer program outside the source tree twice: with CMake's
# find_package(ZEB_Module) and with pkg-config. Both run against a fresh
# module folder, as do the installed zeb and, with Java, the Java example.
#
#   test_package.sh BUILD_DIR CONSUMER_DIR
#
# Environment: CMAKE_COMMAND, CC, ZEB_PACKAGE_FLAGS (compile and link flags
# the build itself used, e.g. sanitizers), ZEB_PACKAGE_JAVA ("javac|java",
# empty without Java), ZEB_PACKAGE_VERSION (the project's version).
set -euo pipefail

build_dir=$1
consumer=$2
cmake=${CMAKE_COMMAND:-cmake}
cc=${CC:-cc}
flags=${ZEB_PACKAGE_FLAGS:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/zeb-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
lib=libZEB_Module_RurezaruRiziMode

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs a program with a module folder of its own; the serial number of the
# first instance there is 1.
expect_first_serial() {
  local name=$1
  shift
  local home=$work/home-$name output
  output=$(ZEB_MODULE_HOME=$home "$@") || fail "$name exited with $?: $output"
  grep -qx "Transaction Serial Number: 1" <<<"$output" || fail "$name printed: $output"
  [ -f "$home/registry.db" ] || fail "$name did not use its module folder"
  echo "ok: $name"
}

"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  fail "install"
}

# The library with its version links and SONAME, the header, tools, package files.
libdir=$(dirname "$(find "$prefix" -name "$lib.so.1.0.0" -print -quit)")
[ -f "$libdir/$lib.so.1.0.0" ] || fail "no $lib.so.1.0.0 below $prefix"
[ "$(readlink "$libdir/$lib.so.1")" = "$lib.so.1.0.0" ] || fail "$lib.so.1 does not link to the library"
[ "$(readlink "$libdir/$lib.so")" = "$lib.so.1" ] || fail "$lib.so does not link to $lib.so.1"
readelf -d "$libdir/$lib.so.1.0.0" | grep -q "SONAME.*\[$lib.so.1\]" || fail "SONAME is not $lib.so.1"
for f in include/ZEB_Module.h bin/zeb bin/catsim share/man/man1/zeb.1 share/man/man1/catsim.1 \
  share/bash-completion/completions/zeb; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ -f "$libdir/pkgconfig/ZEB_Module.pc" ] || fail "missing pkg-config file"
[ -f "$libdir/cmake/ZEB_Module/ZEB_ModuleConfig.cmake" ] || fail "missing CMake package config"
[ -f "$libdir/cmake/ZEB_Module/ZEB_ModuleConfigVersion.cmake" ] || fail "missing CMake package version"
echo "ok: installed layout"

# 1. CMake: find_package and the imported target (its build rpath finds the library).
"$cmake" -S "$consumer" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; fail "configure with find_package"; }
"$cmake" --build "$work/with-cmake" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build with find_package"; }
expect_first_serial find_package "$work/with-cmake/read_serial"

# 2. pkg-config; the library is found at run time through LD_LIBRARY_PATH.
pc_flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs ZEB_Module) || fail "pkg-config"
# shellcheck disable=SC2086 # the flags are words
"$cc" -std=c99 -Wall -Werror $flags -o "$work/read_serial_pc" "$consumer/read_serial.c" $pc_flags ||
  fail "build with pkg-config"
expect_first_serial pkg-config env LD_LIBRARY_PATH="$libdir" "$work/read_serial_pc"

# 3. The installed zeb finds its library by itself.
output=$(env -u LD_LIBRARY_PATH ZEB_MODULE_HOME="$work/home-zeb" "$prefix/bin/zeb" run --json \
  PaymentTerminal/Util/HexToAscii Hex=AB) || fail "installed zeb exited with $?: $output"
grep -q '"Ascii": "4142"' <<<"$output" || fail "installed zeb printed: $output"
"$prefix/bin/catsim" --help >/dev/null || fail "installed catsim"
echo "ok: installed zeb and catsim"

# 3b. What a command-line user expects: versions, manual pages, completion.
version=${ZEB_PACKAGE_VERSION:?}
[ "$("$prefix/bin/zeb" --version)" = "zeb $version" ] || fail "zeb --version: $("$prefix/bin/zeb" --version)"
[ "$("$prefix/bin/catsim" --version)" = "catsim $version" ] || fail "catsim --version"
grep -q "#define ZEB_VERSION_STRING \"$version\"" "$prefix/include/ZEB_Module.h" || fail "header version"
for page in zeb catsim; do
  shown=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>"$work/man-$page.err") ||
    fail "man -l $page.1"
  [ ! -s "$work/man-$page.err" ] || fail "man -l $page.1 warns: $(cat "$work/man-$page.err")"
  grep -q "^NAME" <<<"$shown" || fail "$page.1 shows no NAME section"
  grep -q "ZEB_Module $version" <<<"$shown" || fail "$page.1 does not name version $version"
done
completion=$(ZEB_MODULE_HOME="$work/home-completion" bash -c '
  source "$1"
  COMP_WORDS=("$2" run PaymentTerminal/Util/HexT); COMP_CWORD=2; _zeb; echo "${COMPREPLY[*]}"
  COMP_WORDS=("$2" param get /PaymentTerminal/Baud); COMP_CWORD=3; _zeb; echo "${COMPREPLY[*]}"
  complete -p zeb' _ "$prefix/share/bash-completion/completions/zeb" "$prefix/bin/zeb") ||
  fail "completion script: $completion"
[ "$completion" = "PaymentTerminal/Util/HexToAscii
/PaymentTerminal/Baudrate
complete -F _zeb zeb" ] || fail "completion gave: $completion"
[ ! -e "$work/home-completion/registry.db" ] || fail "completing made an instance"
echo "ok: versions, manual pages, completion"

# 4. Java: the installed jar and library.
if [ -n "${ZEB_PACKAGE_JAVA:-}" ]; then
  javac=${ZEB_PACKAGE_JAVA%%|*}
  java=${ZEB_PACKAGE_JAVA##*|}
  jar=$prefix/share/java/ZEB_Module.jar
  [ -f "$jar" ] || fail "missing $jar"
  if [ -n "$flags" ]; then
    echo "skip: Java example (the JVM does not load a sanitized library without preloading its runtime)"
  else
    mkdir -p "$work/java"
    "$javac" -encoding UTF-8 -cp "$jar" -d "$work/java" "$consumer/ReadSerial.java" || fail "javac"
    output=$(ZEB_MODULE_HOME="$work/home-java" "$java" -Djava.library.path="$libdir" -cp "$jar:$work/java" \
      ReadSerial) || fail "Java example exited with $?: $output"
    grep -qx "Transaction Serial Number: 1" <<<"$output" || fail "Java example printed: $output"
    grep -qx "Ascii: B0A1" <<<"$output" || fail "Java example printed: $output"
    echo "ok: Java example"
  fi
fi
echo "package: all checks passed"
