// The processor time a wait costs, as a share of one core: the figure of the
// silent-wait benchmarks, whose target is far below 1 % of a core.
#pragma once

#include <benchmark/benchmark.h>

#include "BenchSystem.h"

namespace bench {

class CCpuShare {
public:
  // Runs the call, adds its processor and wall time; its wall time.
  template <class Call> double Time(Call&& call) {
    const double dCpuStart = CpuSeconds();
    const double dStart = WallSeconds();
    call();
    const double dElapsed = WallSeconds() - dStart;
    m_dCpu += CpuSeconds() - dCpuStart;
    m_dWall += dElapsed;
    return dElapsed;
  }

  // The processor time per iteration and its share of the wall time, with
  // the label that says whether it stays under the target.
  void Report(benchmark::State& state) const {
    if (m_dWall <= 0) return;
    const double dShare = 100 * m_dCpu / m_dWall;
    state.counters["cpu_ms"] = benchmark::Counter(m_dCpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["cpu_pct_of_core"] = dShare;
    state.SetLabel(dShare < 1 ? "under the 1% target" : "ABOVE the 1% target");
  }

private:
  double m_dWall = 0;
  double m_dCpu = 0;
};

} // namespace bench
