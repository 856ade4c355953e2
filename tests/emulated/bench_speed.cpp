// How fast the emulated engine runs machine code, against a real chip at 40 MHz.
//   build/tests/emulated/bench_speed
// "x40MHz" is emulated instructions per second over 40 million: above 1, the bench runs
// a loop faster than the chip would at one instruction per cycle. "chip_x" is chip time
// per second of real time at 40 MHz, by the cycle model (with its MDU stalls).
#include <benchmark/benchmark.h>

#include "bench.hpp"
#include "engines/emulated.hpp"
#include "test_code.hpp"

namespace {

using namespace mxr::bench;

void run_loop(benchmark::State& state, const char* function) {
  EmulatedOptions options;
  options.instruction_limit = ~uint64_t{0};
  auto owned = std::make_unique<EmulatedEngine>(options);
  EmulatedEngine& engine = *owned;
  Bench b(Pinout::Pin28, std::move(owned));
  const auto code = mxr::test::test_code(function);
  const HostValue turns = b.new_int(state.range(0));
  uint64_t instructions = 0;
  const uint64_t start = b.clock().now();
  for (auto _ : state) instructions += engine.run_code(b, function, code, std::span(&turns, 1)).instructions;
  state.counters["instr/s"] = benchmark::Counter(static_cast<double>(instructions),
                                                 benchmark::Counter::kIsRate);
  state.counters["x40MHz"] = benchmark::Counter(static_cast<double>(instructions) / 40e6,
                                                benchmark::Counter::kIsRate);
  state.counters["chip_x"] = benchmark::Counter(static_cast<double>(b.clock().now() - start) / 40e6,
                                                benchmark::Counter::kIsRate);
}

void TightLoop(benchmark::State& state) { run_loop(state, "spin"); }
void DivideLoop(benchmark::State& state) { run_loop(state, "divide_spin"); }
void SfrPolling(benchmark::State& state) { run_loop(state, "poll_devid"); }

BENCHMARK(TightLoop)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(DivideLoop)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(SfrPolling)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
