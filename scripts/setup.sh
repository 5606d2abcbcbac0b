#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine.
set -euo pipefail
packages=(build-essential cmake pkg-config ninja-build libsqlite3-dev sqlite3 libgtest-dev libgmock-dev
  libbenchmark-dev nlohmann-json3-dev openssl libssl-dev clang clang-format libclang-rt-14-dev default-jdk-headless python3
  libx11-dev libxft-dev libfontconfig1-dev fonts-nanum xvfb libxtst-dev zlib1g-dev binutils man-db groff-base
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest gcc-multilib xauth wine wine64 wine32:i386)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# The 32-bit wine runs the x86 DLL's tests.
fresh_architecture=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  fresh_architecture=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})) || ((fresh_architecture)); then
  $SUDO apt-get update
  ((${#missing[@]} == 0)) || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
