// The benchmarks' entry: a module folder of their own before the module's
// first call, then Google Benchmark's usual command line.
#include <benchmark/benchmark.h>

#include "BenchSystem.h"

int main(int argc, char** argv) {
  bench::UseModuleFolder();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
