#!/usr/bin/env bash
# Sets up, builds and runs a real credit approval through the public
# interface with the built-in defaults, against the terminal simulator on a
# pseudo-terminal linked as the default port COM1.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
source scripts/build-options.sh
bash scripts/build.sh build "${main_options[@]}"

export ZEB_MODULE_HOME="${ZEB_MODULE_HOME:-$here/build/module-home}"
mkdir -p "$ZEB_MODULE_HOME/ports"
fifo="$(mktemp -u)"
mkfifo "$fifo"
./build/tools/catsim/catsim --link "$ZEB_MODULE_HOME/ports/COM1" >"$fifo" &
catsim=$!
trap 'kill $catsim 2>/dev/null || true; rm -f "$fifo"' EXIT
exec 3<"$fifo"
read -r device <&3
echo "terminal simulator on $device, linked as $ZEB_MODULE_HOME/ports/COM1"

./build/tools/zeb/zeb run PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6 \
  "Business Number=1234567890" "Transaction Amount=50000" "Installment Period=00"
echo "log: $ZEB_MODULE_HOME/ZEB_ModuleLOG/$(date +%Y%m%d).log"
