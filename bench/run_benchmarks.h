#pragma once

#include <benchmark/benchmark.h>

namespace tramidoc::bench {

// Runs the benchmarks the command line selects, as benchmark's own main does.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tramidoc::bench
