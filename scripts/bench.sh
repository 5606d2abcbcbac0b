#!/usr/bin/env bash
# Builds the benchmarks into build-bench and runs them, printing the figures.
# Further arguments go to every benchmark program, for example
# --benchmark_filter=Pty or --benchmark_format=json.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="$here/build-bench"

cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_BENCHMARKS=ON -DZEB_TESTS=OFF \
  -DZEB_JAVA=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target bench_frames bench_module bench_devices bench_host

# A module folder of the run's own: registry store, log and the simulator's
# port link.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export ZEB_MODULE_HOME="$home"

"$dir/benchmarks/bench_frames" "$@"
"$dir/benchmarks/bench_module" --benchmark_counters_tabular=true "$@"
"$dir/benchmarks/bench_devices" --benchmark_counters_tabular=true "$@"
"$dir/benchmarks/bench_host" --benchmark_counters_tabular=true "$@"
