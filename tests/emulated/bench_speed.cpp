// How fast the emulated engine runs machine code, against a real chip at 40 MHz and
// against bare Unicorn running the same bytes in the same process.
//   build/tests/emulated/bench_speed              (make report runs it)
// "x40MHz" is emulated instructions per second over 40 million: above 1, the bench runs
// a loop faster than the chip would at one instruction per cycle. "chip_x" is chip time
// per second of real time at 40 MHz, by the cycle model (with its MDU stalls).
//
// The machine is shared and noisy, so every benchmark runs several times in random
// interleaving and the closing table gives the engine's medians as ratios to bare
// Unicorn's medians from the same run (CPU time): the compute case (combsort) against bare Unicorn
// without hooks, with the block hook the engine needs to count instructions, and with a
// block hook and an empty memory hook, and two bare variants against the block hook alone
// (a memory hook over one page; RAM paged into plain pages and register windows); the
// small call (powerof2) against a bare
// `uc_emu_start` of bytes already placed, and against rewriting the bytes at a new
// address, dropping their translations and starting.
#include <benchmark/benchmark.h>
#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/devices/device.hpp"
#include "bench/devices/nec_sender.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/engines/native.hpp"
#include "bench/host/layout.hpp"
#include "package/routine_package.hpp"
#include "tests/emulated/test_code.hpp"

namespace {

using namespace mxr::bench;

// --- the engine on test loops -----------------------------------------------------------

// A square wave on a pin, toggling every half period: the edges a protocol device makes.
class SquareWave : public Device {
 public:
  SquareWave(Clock& clock, Pin& pin, uint64_t half_period) : Device(clock), pin_(pin) {
    wire_output("out", pin_);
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

void count_chip_time(benchmark::State& state, uint64_t instructions, uint64_t cycles) {
  state.counters["instr/s"] = benchmark::Counter(static_cast<double>(instructions),
                                                 benchmark::Counter::kIsRate);
  state.counters["x40MHz"] = benchmark::Counter(static_cast<double>(instructions) / 40e6,
                                                benchmark::Counter::kIsRate);
  state.counters["chip_x"] = benchmark::Counter(static_cast<double>(cycles) / 40e6,
                                                benchmark::Counter::kIsRate);
}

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
  count_chip_time(state, instructions, b.clock().now() - start);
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

// --- the package's routines: the engine and bare Unicorn on the same bytes ---------------

const mxr::package::RoutinePackage& package() {
  static const auto p = mxr::package::RoutinePackage::load(mxr::package::RoutinePackage::default_dir());
  return p;
}

std::vector<uint8_t> routine_code(const char* name) {
  const mxr::package::Routine* r = package().find(name);
  if (r == nullptr || r->entry != 0) throw std::runtime_error(std::string("no routine ") + name);
  return package().code(*r);
}

constexpr int kSortCount = 7000;

// The same shuffled array for every run: the sort's work does not vary.
std::vector<int64_t> unsorted() {
  std::vector<int64_t> values(kSortCount);
  std::mt19937_64 random(7);
  for (auto& v : values) v = static_cast<int64_t>(random());
  return values;
}

void check(uc_err err) {
  if (err != UC_ERR_OK) throw std::runtime_error(uc_strerror(err));
}

// Unicorn with nothing of the engine: the bench's flash and RAM mapped from buffers of its
// own, the bytes written once, and only the hooks asked for.
class BareCore {
 public:
  // BlockAndPageMemory: the memory hook covers one RAM page only (Unicorn's translator
  // asks whether any memory hook exists, not where). BlockAndPagedRam: no memory hook;
  // the RAM pages a call wholly owns (the `owned` range) are plain RAM and the others
  // register windows that serve the same bytes, as a page-granular fence would map them.
  enum class Hooks { None, Block, BlockAndMemory, BlockAndPageMemory, BlockAndPagedRam };

  // How a call ends: at `until` = the return sentinel, as a plain Unicorn user writes it
  // (Unicorn translates the sentinel's stub anew on every start), or as the engine ends
  // one: no exit address, the block hook stops at the sentinel.
  enum class Ending { Until, BlockHookStop };

  explicit BareCore(Hooks hooks, Region owned = {}, Ending ending = Ending::Until)
      : flash_(Memory::kFlash.size), ram_(Memory::kRam.size), ending_(ending) {
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc_));
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_4KEC));
    if (ending_ == Ending::BlockHookStop) check(uc_ctl_exits_enable(uc_));
    check(uc_mem_map_ptr(uc_, Memory::kFlash.base, flash_.size(), UC_PROT_ALL, flash_.data()));
    if (hooks == Hooks::BlockAndPagedRam)
      map_ram_by_page(owned);
    else
      check(uc_mem_map_ptr(uc_, Memory::kRam.base, ram_.size(), UC_PROT_READ | UC_PROT_WRITE,
                           ram_.data()));
    uc_hook h;
    if (hooks != Hooks::None)  // counts instructions as the engine does
      check(uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), this, 1, 0));
    if (hooks == Hooks::BlockAndMemory)
      check(uc_hook_add(uc_, &h, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_access),
                        nullptr, 1, 0));
    // The page memory hook covers the stack's lowest page, which the sort never reaches.
    if (hooks == Hooks::BlockAndPageMemory)
      check(uc_hook_add(uc_, &h, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                        reinterpret_cast<void*>(on_access), nullptr, mxr::bench::layout::kStackBase,
                        mxr::bench::layout::kStackBase + kPage - 1));
  }
  ~BareCore() { uc_close(uc_); }
  BareCore(const BareCore&) = delete;
  BareCore& operator=(const BareCore&) = delete;

  // The bytes at a new address: the old copy cleared, both ranges' translations dropped.
  void place(const std::vector<uint8_t>& code, uint32_t at) {
    if (size_ != 0) {
      std::memset(flash(at_), 0, size_);
      uc_ctl_remove_cache(uc_, at_, uint64_t{at_} + size_);
    }
    std::memcpy(flash(at), code.data(), code.size());
    uc_ctl_remove_cache(uc_, at, uint64_t{at} + code.size());
    at_ = at;
    size_ = static_cast<uint32_t>(code.size());
  }
  uint64_t call(std::initializer_list<uint32_t> args) {
    const int regs[] = {UC_MIPS_REG_A0, UC_MIPS_REG_A1, UC_MIPS_REG_A2, UC_MIPS_REG_A3};
    int i = 0;
    for (uint32_t a : args) uc_reg_write(uc_, regs[i++], &a);
    uint32_t sp = mxr::bench::layout::kStackTop - 16, ra = mxr::bench::layout::kReturnSentinel;
    uc_reg_write(uc_, UC_MIPS_REG_SP, &sp);
    uc_reg_write(uc_, UC_MIPS_REG_RA, &ra);
    check(uc_emu_start(uc_, at_, ending_ == Ending::Until ? ra : 0, 0, 0));
    uint32_t v0 = 0, v1 = 0;
    uc_reg_read(uc_, UC_MIPS_REG_V0, &v0);
    uc_reg_read(uc_, UC_MIPS_REG_V1, &v1);
    return v0 | uint64_t{v1} << 32;
  }
  uint8_t* ram(uint32_t address) { return ram_.data() + (address - Memory::kRam.base); }
  uint64_t retired() const { return retired_; }

 private:
  uint8_t* flash(uint32_t address) { return flash_.data() + (address - Memory::kFlash.base); }
  static void on_block(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
    auto& core = *static_cast<BareCore*>(user);
    if (core.ending_ == Ending::BlockHookStop && address == mxr::bench::layout::kReturnSentinel) {
      uc_emu_stop(uc);
      return;
    }
    core.retired_ += size / 4;
  }
  static void on_access(uc_engine*, uc_mem_type, uint64_t, int, int64_t, void*) {}

  static constexpr uint32_t kPage = 4096;
  void map_ram_by_page(Region owned) {
    const uint32_t first = (owned.base + kPage - 1) & ~(kPage - 1),
                   last = (owned.base + owned.size) & ~(kPage - 1);
    for (uint32_t page = Memory::kRam.base; page < Memory::kRam.base + Memory::kRam.size;
         page += kPage) {
      if (page >= first && page < last) {
        check(uc_mem_map_ptr(uc_, page, kPage, UC_PROT_READ | UC_PROT_WRITE, ram(page)));
        continue;
      }
      windows_.push_back({this, page});
      check(uc_mmio_map(uc_, page, kPage, on_window_read, &windows_.back(), on_window_write,
                        &windows_.back()));
    }
  }
  struct Window {
    BareCore* core;
    uint32_t base;
  };
  static uint64_t on_window_read(uc_engine*, uint64_t offset, unsigned size, void* user) {
    const auto& w = *static_cast<Window*>(user);
    uint64_t value = 0;
    std::memcpy(&value, w.core->ram(w.base + static_cast<uint32_t>(offset)), size);
    return value;
  }
  static void on_window_write(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                              void* user) {
    const auto& w = *static_cast<Window*>(user);
    std::memcpy(w.core->ram(w.base + static_cast<uint32_t>(offset)), &value, size);
  }
  std::deque<Window> windows_;  // stable addresses for the callbacks

  std::vector<uint8_t> flash_, ram_;
  uc_engine* uc_ = nullptr;
  uint32_t at_ = 0, size_ = 0;
  uint64_t retired_ = 0;
  Ending ending_;
};

constexpr uint32_t kValues = mxr::bench::layout::kHeapBase;  // where bare calls keep values

void CombsortEngine(benchmark::State& state) {
  Bench b;
  const auto values = unsorted();
  const HostValue a = b.new_ints(values), n = b.new_int(kSortCount);
  uint64_t instructions = 0;
  for (auto _ : state) {
    std::memcpy(b.memory().bytes(a.address, a.size).data(), values.data(), a.size);
    instructions += b.call("combsort", {a, n}).instructions;
  }
  state.counters["instr/s"] = benchmark::Counter(static_cast<double>(instructions),
                                                 benchmark::Counter::kIsRate);
}

// combsort's bytes and its count on a bare core; the array is filled before each sort.
struct BareSort {
  explicit BareSort(BareCore::Hooks hooks) : core(hooks, {kValues, kSortCount * 8 + 8}) {
    core.place(routine_code("combsort"), mxr::bench::layout::kCodeBase + 0x1230);
    std::memcpy(core.ram(count), &kSortCount, 4);
    std::memset(core.ram(count + 4), 0, 4);
  }
  void sort() {
    std::memcpy(core.ram(kValues), values.data(), values.size() * 8);
    core.call({kValues, count});
  }
  BareCore core;
  const std::vector<int64_t> values = unsorted();
  const uint32_t count = kValues + kSortCount * 8;
};

void combsort_bare(benchmark::State& state, BareCore::Hooks hooks) {
  // The instructions one sort retires, counted once by a bare core's block hook: a bare
  // core without one counts nothing.
  static const uint64_t per_sort = [] {
    BareSort counted(BareCore::Hooks::Block);
    counted.sort();
    return counted.core.retired();
  }();
  BareSort bare(hooks);
  for (auto _ : state) bare.sort();
  state.counters["instr/s"] = benchmark::Counter(static_cast<double>(state.iterations() * per_sort),
                                                 benchmark::Counter::kIsRate);
}
void CombsortBare(benchmark::State& state) { combsort_bare(state, BareCore::Hooks::None); }
void CombsortBareBlockHook(benchmark::State& state) { combsort_bare(state, BareCore::Hooks::Block); }
void CombsortBareBlockAndMemoryHook(benchmark::State& state) {
  combsort_bare(state, BareCore::Hooks::BlockAndMemory);
}
void CombsortBareBlockAndPageMemoryHook(benchmark::State& state) {
  combsort_bare(state, BareCore::Hooks::BlockAndPageMemory);
}
void CombsortBareBlockAndPagedRam(benchmark::State& state) {
  combsort_bare(state, BareCore::Hooks::BlockAndPagedRam);
}

// powerof2 in process, as a test or a run file calls it again and again: with the engine
// left to place it (reused while its bytes are unchanged), and with every call asking for
// a new address.
void SmallCallEngine(benchmark::State& state) {
  Bench b;
  const std::vector<HostValue> p{b.new_int(40)};
  for (auto _ : state) benchmark::DoNotOptimize(b.call("powerof2", p));
}
void SmallCallEngineMoving(benchmark::State& state) {
  auto owned = std::make_unique<EmulatedEngine>();
  EmulatedEngine& engine = *owned;
  Bench b(Pinout::Pin28, std::move(owned));
  const std::vector<HostValue> p{b.new_int(40)};
  uint32_t turn = 0;
  for (auto _ : state) {
    engine.options().load_address = mxr::bench::layout::kCodeBase + 0x1000 * (1 + turn++ % 2);
    benchmark::DoNotOptimize(b.call("powerof2", p));
  }
}
// The same call on the native engine: its cost is the fence's windows and the chip's
// models, there being no code to emulate.
void SmallCallNative(benchmark::State& state) {
  Bench b(Pinout::Pin28, std::make_unique<NativeEngine>());
  const std::vector<HostValue> p{b.new_int(40)};
  for (auto _ : state) benchmark::DoNotOptimize(b.call("powerof2", p));
}
void SmallCallBareStart(benchmark::State& state) {
  BareCore core(BareCore::Hooks::Block);
  core.place(routine_code("powerof2"), mxr::bench::layout::kCodeBase + 0x1000);
  const uint32_t p = 40;
  std::memcpy(core.ram(kValues), &p, 4);
  for (auto _ : state) benchmark::DoNotOptimize(core.call({kValues}));
}
void SmallCallBareStartNoExit(benchmark::State& state) {
  BareCore core(BareCore::Hooks::Block, {}, BareCore::Ending::BlockHookStop);
  core.place(routine_code("powerof2"), mxr::bench::layout::kCodeBase + 0x1000);
  const uint32_t p = 40;
  std::memcpy(core.ram(kValues), &p, 4);
  for (auto _ : state) benchmark::DoNotOptimize(core.call({kValues}));
}
void SmallCallBareRewriteAndStart(benchmark::State& state) {
  BareCore core(BareCore::Hooks::Block);
  const auto code = routine_code("powerof2");
  const uint32_t p = 40;
  std::memcpy(core.ram(kValues), &p, 4);
  uint32_t turn = 0;
  for (auto _ : state) {
    core.place(code, mxr::bench::layout::kCodeBase + 0x1000 * (1 + turn++ % 2));
    benchmark::DoNotOptimize(core.call({kValues}));
  }
}

// NECreceive taking one frame from its sender, traced, as `mxr call` runs it: chip time
// against real time, a fresh bench each frame.
void NecFrameTraced(benchmark::State& state) {
  uint64_t cycles = 0, instructions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<Bench>();
    b->set_digital("RB5", Port::Mode::Input);
    NecSender::Options o;
    o.bytes = NecSender::frame_bytes(0x5A, 0xC3);
    auto& sender = b->add_device<NecSender>(b->clock(), b->pin("RB5"), o);
    b->start_trace();
    b->clock().advance_to(sender.call_from());
    const std::vector<HostValue> args{b->new_int(1), b->new_int(5)};
    state.ResumeTiming();
    const CallResult r = b->call("NECreceive", args);
    cycles += r.cycles;
    instructions += r.instructions;
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
  count_chip_time(state, instructions, cycles);
}

BENCHMARK(TightLoop)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(DivideLoop)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(SfrPolling)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPortPolling)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPort20kHz)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPort20kHzTraced)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPort1MHz)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerPort1MHzTraced)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(NecFrameTraced)->Unit(benchmark::kMillisecond);
BENCHMARK(CombsortEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(CombsortBare)->Unit(benchmark::kMillisecond);
BENCHMARK(CombsortBareBlockHook)->Unit(benchmark::kMillisecond);
BENCHMARK(CombsortBareBlockAndMemoryHook)->Unit(benchmark::kMillisecond);
BENCHMARK(CombsortBareBlockAndPageMemoryHook)->Unit(benchmark::kMillisecond);
BENCHMARK(CombsortBareBlockAndPagedRam)->Unit(benchmark::kMillisecond);
BENCHMARK(SmallCallEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmallCallEngineMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmallCallNative)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmallCallBareStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmallCallBareStartNoExit)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmallCallBareRewriteAndStart)->Unit(benchmark::kMicrosecond);

// Keeps the console's output and each benchmark's median CPU time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
        medians_[run.run_name.function_name] = seconds(run);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = seconds(run);
    }
  }

  // Each engine case as its time over the bare case's (and, for compute, the speed
  // ratio the other way round, which is what a user feels).
  void print_ratios() const {
    struct Ratio {
      const char* what;
      const char* engine;
      const char* bare;
    };
    const Ratio ratios[] = {
        {"combsort: engine speed / bare, no hooks", "CombsortEngine", "CombsortBare"},
        {"combsort: engine speed / bare, block hook", "CombsortEngine", "CombsortBareBlockHook"},
        {"combsort: engine speed / bare, block + empty memory hook", "CombsortEngine",
         "CombsortBareBlockAndMemoryHook"},
        // What a fence could reach on this Unicorn: a memory hook of any range, or none
        // with the partly owned pages as register windows.
        {"combsort: bare, block + one-page memory hook / block hook",
         "CombsortBareBlockAndPageMemoryHook", "CombsortBareBlockHook"},
        {"combsort: bare, block hook, paged RAM / block hook", "CombsortBareBlockAndPagedRam",
         "CombsortBareBlockHook"},
    };
    const Ratio costs[] = {
        {"powerof2: engine call / bare emu_start", "SmallCallEngine", "SmallCallBareStart"},
        {"powerof2: engine call / bare emu_start ended as the engine ends", "SmallCallEngine",
         "SmallCallBareStartNoExit"},
        {"powerof2: engine call, moving / bare rewrite + start", "SmallCallEngineMoving",
         "SmallCallBareRewriteAndStart"},
        {"powerof2: native engine call / bare emu_start", "SmallCallNative", "SmallCallBareStart"},
    };
    std::printf("\nratios of medians, this run:\n");
    for (const Ratio& r : ratios)
      if (has(r.engine) && has(r.bare))
        std::printf("  %-62s %6.2f\n", r.what, medians_.at(r.bare) / medians_.at(r.engine));
    for (const Ratio& r : costs)
      if (has(r.engine) && has(r.bare))
        std::printf("  %-62s %6.2f  (%.2f us / %.2f us)\n", r.what,
                    medians_.at(r.engine) / medians_.at(r.bare), medians_.at(r.engine) * 1e6,
                    medians_.at(r.bare) * 1e6);
  }

 private:
  // CPU time: on a machine shared with other work, real time also counts the waits for a
  // core, and the rates above are per CPU second too.
  static double seconds(const Run& run) {
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  bool has(const std::string& name) const { return medians_.count(name) != 0; }
  std::map<std::string, double> medians_;
};

}  // namespace

// Five runs of each benchmark, randomly interleaved, unless the command line says
// otherwise (its flags come after these and win).
int main(int argc, char** argv) {
  std::vector<char*> args{argv[0]};
  std::string repetitions = "--benchmark_repetitions=5", interleave = "--benchmark_enable_random_interleaving=true",
              aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.end(), {repetitions.data(), interleave.data(), aggregates.data()});
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
