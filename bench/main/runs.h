#pragma once

// How long a benchmark with a fixed number of iterations or a minimum time runs: as registered, or once, briefly,
// in the test run that checks every benchmark still runs without an error (KESTRELON_BENCH_SMOKE set; the others
// run for the tiny --benchmark_min_time that run passes).
//
//     BENCHMARK(BM_Something)->Iterations(bench::iterations(2000));
//     BENCHMARK(BM_Other)->MinTime(bench::min_time(3.0));

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench {

inline bool smoke_run() {
    static const bool smoke = std::getenv("KESTRELON_BENCH_SMOKE") != nullptr;
    return smoke;
}

inline benchmark::IterationCount iterations(benchmark::IterationCount count) { return smoke_run() ? 1 : count; }

inline double min_time(double seconds) { return smoke_run() ? 0.001 : seconds; }

}  // namespace bench
