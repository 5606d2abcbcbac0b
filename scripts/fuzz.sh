#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz and runs each for a
# bounded time: seconds per target as the first argument (default 30). The
# committed seeds stay as they are; what a run learns is kept in
# build-fuzz/corpus/.
# Fails when a target finds a crash, an out-of-bounds access, undefined
# behaviour, a leak or a hang; the input that did it is kept in
# build-fuzz/findings/ and can be replayed with the target and that file.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
dir="$here/build-fuzz"
# One line per target (tests/fuzz/<target>.cpp, seeds in tests/fuzz/corpus/<target>/).
targets=(
  fuzz_recv_analyser
  fuzz_manual_analyze
  fuzz_works_file
  fuzz_recv_machine
  fuzz_sign_data
  fuzz_bitmap
  fuzz_encoders
  fuzz_input_analysis
  fuzz_send_builder
  fuzz_stored_values
  fuzz_text_codec
  fuzz_sign_pad_recv
  fuzz_pin_pad_recv
  fuzz_multipad_recv
  fuzz_host_session
  fuzz_catsim_scenario
)

CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DZEB_FUZZ=ON -DZEB_JAVA=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"

# The module folder of the runs: the registry store and the error log.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export ZEB_MODULE_HOME="$home"

seeds="$here/tests/fuzz/corpus"
mkdir -p "$dir/findings"

failed=()
for target in "${targets[@]}"; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  log="$dir/$target.log"
  echo "== $target: ${seconds} s"
  if "$dir/tests/fuzz/$target" "$corpus" "$seeds/$target" -max_total_time="$seconds" -timeout=10 \
    -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" \
    >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log" || true
  else
    tail -n 40 "$log"
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $dir/findings/)" >&2
  exit 1
fi
echo "fuzzing: no faults found"
