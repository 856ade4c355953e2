// The host's call procedure (call.hpp).
#include "bench/call.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "bench/devices/machine.hpp"
#include "routines/description/description.hpp"
#include "routines/description/gen.hpp"
#include "bench/host/layout.hpp"

namespace mxr::bench {

namespace {

// The host's SPI1 for the routines that stream on it: SCK = PBCLK / 4.
constexpr uint32_t kHostSpiBrg = 1;

// Host values placed apart go above what AllocateMemory hands out during one call.
constexpr uint32_t kArenaBase = layout::kHeapBase + 0x1000;

// Lays the values out without the host's allocator, so nothing here needs releasing. Each call
// starts again at the arena's base and overwrites the values of the call before. The same seed and
// values give the same addresses.
std::vector<HostValue> place_apart(Memory& memory, const std::vector<Value>& values, uint64_t seed) {
  describe::Gen g(seed);
  std::vector<HostValue> placed;
  uint32_t at = kArenaBase;
  for (const Value& v : values) {
    if (v.form == Value::Form::Null) {
      // A null value still gets an entry, because later steps pair placed[i] with values[i]. It
      // takes no space and draws no gap.
      placed.push_back({0, 0});
      continue;
    }
    const uint32_t align = v.form == Value::Form::Ints ? 8 : 4;
    // The gap is added first and rounding goes up, so alignment can only widen it; the
    // misalignment comes last or rounding would remove it. From 1000 with a gap of 10 and
    // alignment 4: 1013 / 4 * 4 = 1012, and a misalignment of 1 gives 1013.
    at = (at + static_cast<uint32_t>(g.range(8, 40)) + align - 1) / align * align + v.misalign;
    const auto size = static_cast<uint32_t>(v.bytes.size());
    // The sum is made in 64 bits so that a huge size cannot wrap round and pass the check.
    if (uint64_t{at} + size > layout::kHeapEnd) throw std::invalid_argument("the values exceed host RAM");
    if (size != 0) std::memcpy(memory.bytes(at, size).data(), v.bytes.data(), size);
    placed.push_back({at, size});
    at += size;
  }
  return placed;
}

// Records the SFR accesses of a call while it lives, up to kLogLimit entries.
struct SfrLog {
  CallRecord& record;
  SfrBus::Subscription reads, writes;
  // The callbacks keep a pointer to this object, so it must stay at the address where it was
  // built; call_routine constructs it in place inside an optional.
  SfrLog(Chip& chip, CallRecord& r, bool with_reads) : record(r) {
    Clock& clock = chip.clock();
    if (with_reads) {
      reads = chip.sfr().subscribe_reads([this, &clock](const Register& reg, uint32_t address, uint32_t value) {
        add({clock.now(), LogEntry::Kind::SfrRead, register_name(reg, address), {}, address, value});
      });
    }
    writes = chip.sfr().subscribe([this, &clock](const Register& reg, uint32_t address, uint32_t written, uint32_t) {
      add({clock.now(), LogEntry::Kind::SfrWrite, register_name(reg, address), {}, address, written});
    });
  }
  void add(LogEntry e) {
    if (record.log.size() < kLogLimit)
      record.log.push_back(std::move(e));
    else
      ++record.log_dropped;
  }
};

// The host calls go into the log beside the SFR accesses, in time order; a host call is
// stamped when it begins, so it goes before what happened meanwhile.
void merge_host_calls(CallRecord& r, std::span<const ServiceCall> services) {
  std::vector<LogEntry> calls;
  for (const ServiceCall& c : services)
    calls.push_back({c.cycle, LogEntry::Kind::HostCall, c.name, c.args, 0, c.result});
  std::vector<LogEntry> merged;
  // Both lists must already be sorted by cycle. On equal cycles std::merge takes from the first
  // range, so the host calls are passed first: calls at 10 and 30 with accesses at 10 and 20 give
  // call 10, access 10, access 20, call 30.
  std::merge(calls.begin(), calls.end(), r.log.begin(), r.log.end(), std::back_inserter(merged),
             [](const LogEntry& a, const LogEntry& b) { return a.cycle < b.cycle; });
  // The SFR log alone may already be at the limit. With 1,000,000 accesses and 5 host calls, the 5
  // latest entries are cut and added to the dropped count.
  if (merged.size() > kLogLimit) {
    r.log_dropped += merged.size() - kLogLimit;
    merged.resize(kLogLimit);
  }
  r.log = std::move(merged);
}

std::vector<uint8_t> bytes_of(Memory& memory, const HostValue& v) {
  // The span views live memory that the call may change, so a copy is returned for comparing
  // later.
  auto s = memory.bytes(v.address, v.size);
  return {s.begin(), s.end()};
}

}  // namespace

HostValue place_value(Machine& machine, const uint8_t* data, uint32_t size) {
  const uint32_t a = machine.host().allocate(size);
  // Address 0 is the allocator's answer when there is no room; it is also how a null value is
  // written, so it must not be passed on as a placed one.
  if (a == 0) throw std::runtime_error("host memory is full");
  if (size != 0) std::memcpy(machine.memory().bytes(a, size).data(), data, size);
  return HostValue{a, size};
}

CallRecord call_routine(Machine& machine, Engine& engine, std::string_view routine, const std::vector<Value>& values,
                        const CallOptions& options) {
  Chip& chip = machine.chip();
  Host& host = machine.host();
  Clock& clock = machine.clock();
  const std::string name(routine);
  // Given code has no signature: its number of values goes unchecked, its result counts as signed,
  // and messages number the values instead of naming them. These checks come before anything on
  // the machine changes.
  const package::Signature* signature = options.code ? nullptr : engine.find(name);
  if (!options.code && signature == nullptr) throw std::invalid_argument("unknown routine " + name);
  if (signature && signature->params.size() != values.size())
    throw std::invalid_argument(name + " takes " + std::to_string(signature->params.size()) + " values, not " +
                                std::to_string(values.size()));
  if (options.code && !engine.runs_code()) throw std::invalid_argument("only the emulated engine runs given code");

  CallRecord r;
  r.routine = name;
  r.result_signed = signature ? signature->result_signed : true;

  // 1. the values
  const Host::HeapMark heap = host.heap_mark();
  if (options.placement == CallOptions::Placement::Apart) {
    r.placed = place_apart(machine.memory(), values, options.placement_seed);
  } else {
    for (size_t i = 0; i < values.size(); ++i) {
      try {
        r.placed.push_back(values[i].form == Value::Form::Null
                               ? HostValue{}
                               : place_value(machine, values[i].bytes.data(), static_cast<uint32_t>(values[i].bytes.size())));
      } catch (const std::exception& e) {
        // Values placed before the failing one are given back, so a refused call leaves no heap
        // memory taken.
        host.release_to(heap);
        throw std::invalid_argument((signature ? signature->params[i].name : "value " + std::to_string(i + 1)) +
                                    ": " + e.what());
      }
    }
  }
  // 2. the prerequisites
  const describe::Description* description = describe::find(name);
  // SPI1 that is already on keeps its rate, so a caller may open it at another one beforehand. The
  // description is found by name, so given code run under a routine's name gets that routine's
  // prerequisites too.
  if (options.prerequisites && description && description->needs.spi1_open && !chip.spi1().on())
    host.open_spi(kHostSpiBrg);
  // 3. the devices' ready time (a later call of a run at once)
  uint64_t call_from = clock.now();
  // Starting from the present cycle, the maximum is the latest ready time of the devices and never
  // lies in the past.
  for (const Device* d : machine.devices()) call_from = std::max(call_from, d->call_from());
  clock.advance_to(call_from);

  // 4. the state before
  std::vector<std::vector<uint8_t>> before;
  for (const HostValue& v : r.placed) before.push_back(bytes_of(machine.memory(), v));
  // The host's lists and counters run on from call to call; these marks let step 7 take only what
  // was added. They and the start cycle are taken after the prerequisites and the wait, which are
  // therefore not charged to the routine.
  const size_t console_before = host.console().size();
  const size_t pins_before = host.pin_requests().size();
  const size_t calls_before = host.calls().size();
  const uint64_t ticks_before = host.tick().served();
  const uint64_t start = clock.now();

  // 5. the call, under the options' timing for its length
  {
    const TimingProfile bench_timing = chip.timing();
    // Puts the bench's timing back however the block is left, also when the engine's refusal
    // throws. It refers to bench_timing, which is declared before it and so outlives it.
    struct Restore {
      Chip& chip;
      const TimingProfile& timing;
      ~Restore() { chip.set_timing(timing); }
    } restore{chip, bench_timing};
    if (options.timing) chip.set_timing(*options.timing);
    r.timing = chip.timing().name;
    // The rate is taken before the routine runs, so it is the one the call starts with. At 40 MHz
    // with a half period of 2 cycles it is 40 / (2 * 2) = 10 MHz.
    if (description && description->needs.spi1_open && chip.spi1().on())
      r.spi_sck_hz = clock.sysclk_hz() / (2.0 * chip.spi1().half_period_cycles());
    // Ends with this block, so SFR accesses while the devices settle stay out of the log.
    std::optional<SfrLog> sfr_log;
    if (options.log) sfr_log.emplace(chip, r, options.log_reads);
    try {
      const RunResult run = options.code ? engine.run_code(machine, name, *options.code, r.placed)
                                         : engine.run(machine, name, r.placed);
      r.result = run.value;
      r.instructions = run.instructions;
    } catch (FaultError& e) {
      // A stopped call goes on through the steps below, so its record also has the changed values,
      // console and device reports; only the result stays empty.
      r.fault = e.fault();
      if (r.fault->routine.empty()) r.fault->routine = name;
      r.instructions = r.fault->instructions;
    } catch (const std::exception& e) {  // the engine refused the call before it ran
      // No record comes back from a refused call, so the values' memory is released here instead
      // of in step 8.
      host.release_to(heap);
      throw std::invalid_argument(name + ": " + e.what());
    }
  }
  // Taken before settling, which is counted apart in settle_cycles.
  r.cycles = clock.now() - start;
  r.microseconds = clock.microseconds(r.cycles);
  r.load_address = engine.code_address();
  r.stack_bytes = engine.stack_bytes();

  // 6. the devices settle: the line stays as the call left it while a device finishes
  for (const Device* d : machine.devices()) r.settle_cycles = std::max(r.settle_cycles, d->settle_cycles());
  // The devices finish side by side, so the longest time is enough: 100 and 300 cycles make 300,
  // not 400. Their reports are read after it.
  clock.advance(r.settle_cycles);
  for (const Device* d : machine.devices())
    for (const std::string& line : d->report()) r.device_lines.push_back(line);

  // 7. what the call did
  for (size_t i = 0; i < r.placed.size(); ++i) {
    std::vector<uint8_t> now = bytes_of(machine.memory(), r.placed[i]);
    if (now == before[i]) continue;
    // Copying the original value keeps its form and other properties; only the bytes are replaced
    // by those read back.
    Value changed = values[i];
    changed.bytes = std::move(now);
    r.changed.push_back({i, std::move(changed)});
  }
  r.ticks_served = host.tick().served() - ticks_before;
  r.tick_cycles = r.ticks_served * host.tick().handler_cycles();
  r.console = host.console().substr(console_before);
  const auto& pins = host.pin_requests();
  r.pin_requests.assign(pins.begin() + static_cast<ptrdiff_t>(pins_before), pins.end());
  // A view into the host's own list, not a copy, so leaving out record_host_calls saves the
  // copying while the log can still be merged.
  const auto services = std::span<const ServiceCall>(host.calls()).subspan(calls_before);
  if (options.record_host_calls) r.host_calls.assign(services.begin(), services.end());
  if (options.log) merge_host_calls(r, services);

  // 8. the values' memory goes to the next call, unless the routine was handed memory of
  // its own above them, which stays the routine's.
  if (host.service_blocks().size() == heap.service_blocks) host.release_to(heap);
  return r;
}

}  // namespace mxr::bench
