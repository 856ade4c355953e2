// How fast the emulated engine runs machine code, against a real chip at 40 MHz.
//   build/tests/emulated/bench_speed
// "x40MHz" is emulated instructions per second over 40 million: above 1, the bench runs
// a loop faster than the chip would at one instruction per cycle. "chip_x" is chip time
// per second of real time at 40 MHz, by the cycle model (with its MDU stalls).
#include <benchmark/benchmark.h>

#include "mxr/bench/bench.hpp"
#include "mxr/bench/devices/device.hpp"
#include "mxr/bench/engines/emulated.hpp"
#include "mxr/tests/emulated/test_code.hpp"

namespace {

using namespace mxr::bench;

// A square wave on a pin, toggling every half period: the edges a protocol device makes.
class SquareWave : public Device {
 public:
  SquareWave(Clock& clock, Pin& pin, uint64_t half_period) : Device(clock), pin_(pin) {
    wire("out", pin_);
    at(now() + half_period, [this, half_period](uint64_t t) -> std::optional<uint64_t> {
      high_ = !high_;
      drive(pin_, high_ ? Drive::High : Drive::Low);
      return t + half_period;
    });
  }
  std::string_view kind() const override { return "square"; }

 private:
  Pin& pin_;
  bool high_ = false;
};

struct Setup {
  uint64_t half_period = 0;  // cycles; 0: no device
  bool trace = false;
};

void run_loop(benchmark::State& state, const char* function, Setup setup = {}) {
  EmulatedOptions options;
  options.instruction_limit = ~uint64_t{0};
  auto owned = std::make_unique<EmulatedEngine>(options);
  EmulatedEngine& engine = *owned;
  Bench b(Pinout::Pin28, std::move(owned));
  if (setup.half_period != 0) b.add_device<SquareWave>(b.clock(), b.pin("RB7"), setup.half_period);
  if (setup.trace) b.start_trace();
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
  if (b.trace() != nullptr)  // per run of the loop
    state.counters["edges"] = benchmark::Counter(static_cast<double>(b.trace()->changes().size()),
                                                 benchmark::Counter::kAvgIterations);
}

void TightLoop(benchmark::State& state) { run_loop(state, "spin"); }
void DivideLoop(benchmark::State& state) { run_loop(state, "divide_spin"); }
void SfrPolling(benchmark::State& state) { run_loop(state, "poll_devid"); }
// The protocols' timed wait: PORTB and TMR1 in turn, alone, with a 20 kHz and a 1 MHz
// square wave on RB7, each without and with the trace recording.
void TimerPortPolling(benchmark::State& state) { run_loop(state, "poll_timer_port"); }
void TimerPort20kHz(benchmark::State& state) { run_loop(state, "poll_timer_port", {1000, false}); }
void TimerPort20kHzTraced(benchmark::State& state) { run_loop(state, "poll_timer_port", {1000, true}); }
void TimerPort1MHz(benchmark::State& state) { run_loop(state, "poll_timer_port", {20, false}); }
void TimerPort1MHzTraced(benchmark::State& state) { run_loop(state, "poll_timer_port", {20, true}); }

BENCHMARK(TightLoop)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(DivideLoop)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(SfrPolling)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPortPolling)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPort20kHz)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPort20kHzTraced)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPort1MHz)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPort1MHzTraced)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
