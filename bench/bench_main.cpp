#include <benchmark/benchmark.h>

#include "run/bounded_waits.hpp"

// The benchmarks run with the program's own thread waiting policy.
int main(int argc, char** argv) {
    qel::restart_with_bounded_waits(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
