// Every benchmark program's main: the subsystems wired as the program wires
// them, then Google Benchmark.
#include <benchmark/benchmark.h>

#include "frontends/wiring.h"

int main(int argc, char** argv) {
  tv::frontends::wireSubsystems();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
