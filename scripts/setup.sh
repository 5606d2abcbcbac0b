#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine.
set -euo pipefail
packages=(build-essential cmake pkg-config ninja-build libsqlite3-dev sqlite3 libgtest-dev libgmock-dev
  libbenchmark-dev nlohmann-json3-dev openssl clang clang-format libclang-rt-14-dev default-jdk-headless python3
  libx11-dev libxft-dev libfontconfig1-dev fonts-nanum xvfb libxtst-dev zlib1g-dev binutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
