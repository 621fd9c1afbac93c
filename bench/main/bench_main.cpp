// The benchmarks' main: Google Benchmark's own, with the system's log filter raised to WARN first, so that the
// INFO lines of the code under measure (order bookings, progress) are neither formatted nor written and the
// figures are those of the work itself. The process-wide runtime is stopped before main returns, as the tests' main
// does.

#include <benchmark/benchmark.h>

#include "platform/async/runtime.h"
#include "platform/log/logger.h"

int main(int argc, char** argv) {
    platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::async::shutdown();
    return 0;
}
