#!/usr/bin/env bash
# Sets up, builds and runs one real work through the public interface with
# the built-in defaults.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
bash scripts/build.sh build -DZEB_TESTS=OFF
export ZEB_MODULE_HOME="${ZEB_MODULE_HOME:-$here/build/module-home}"
./build/tools/demo/zeb_demo PaymentTerminal/Util/HexToAscii "Hex=Velmora POS"
echo "log: $ZEB_MODULE_HOME/ZEB_ModuleLOG/$(date +%Y%m%d).log"
