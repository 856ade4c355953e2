#include "bindings/python/call.hpp"

#include <algorithm>

#include "bench/core/fault.hpp"
#include "bench/engines/emulated.hpp"
#include "bindings/python/errors.hpp"
#include "routines/catalog.hpp"
#include "tools/mxr/names.hpp"

namespace mxr::python {

namespace {

using bench::Bench;
using bench::HostValue;

// The display routines run with SPI1 as the host sets it up: SCK = PBCLK / 4.
constexpr uint32_t kHostSpiBrg = 1;
constexpr size_t kLogLimit = 1'000'000;

HostValue place(Bench& b, const Arg& a, const std::string& param) {
  try {
    switch (a.form) {
      case Arg::Form::Ints: return b.new_ints(a.ints);
      case Arg::Form::Float: return b.new_float(a.real);
      case Arg::Form::Counted: return b.new_counted(a.bytes);
      case Arg::Form::Area: return b.new_bytes(a.bytes);
    }
  } catch (const std::exception& e) {
    throw ArgumentError(param, e.what());
  }
  return {};
}

}  // namespace

Record call_routine(Bench& b, const package::Signature& routine, const std::vector<Arg>& args,
                    const std::vector<const bench::Device*>& devices, bool log) {
  Record r;
  r.routine = routine.name;
  const bench::Host::HeapMark heap = b.host().heap_mark();
  std::vector<HostValue> values;
  try {
    for (size_t i = 0; i < args.size(); ++i) values.push_back(place(b, args[i], routine.params[i].name));
  } catch (...) {
    b.host().release_to(heap);
    throw;
  }
  const catalog::Routine* entry = catalog::find(routine.name);
  if (entry != nullptr && entry->family == "display" && !b.chip().spi1().on()) b.host().open_spi(kHostSpiBrg);
  uint64_t call_from = b.clock().now();
  for (const bench::Device* d : devices) call_from = std::max(call_from, d->call_from());
  b.clock().advance_to(call_from);

  std::vector<std::vector<uint8_t>> before;
  for (const auto& v : values) before.push_back(b.bytes_of(v));
  const size_t console_before = b.host().console().size();
  const size_t pins_before = b.host().pin_requests().size();
  const size_t calls_before = b.host().calls().size();
  const uint64_t ticks_before = b.host().tick().served();
  const uint64_t start = b.clock().now();

  struct Entry {
    uint64_t cycle;
    py::tuple item;
  };
  std::vector<Entry> sfr;
  bench::SfrBus::Subscription reads, writes;
  if (log) {
    auto& clock = b.clock();
    const auto add = [&sfr, &r](uint64_t cycle, py::tuple item) {
      if (sfr.size() < kLogLimit)
        sfr.push_back({cycle, std::move(item)});
      else
        ++r.log_dropped;
    };
    reads = b.chip().sfr().subscribe_reads([&, add](const bench::Register& reg, uint32_t address, uint32_t value) {
      add(clock.now(), py::make_tuple(clock.now(), "read", cli::register_name(reg, address), address, value));
    });
    writes = b.chip().sfr().subscribe([&, add](const bench::Register& reg, uint32_t address, uint32_t value, uint32_t) {
      add(clock.now(), py::make_tuple(clock.now(), "write", cli::register_name(reg, address), address, value));
    });
  }
  std::optional<bench::Fault> fault;
  try {
    const bench::CallResult result = b.call(routine.name, values);
    r.result = routine.result_signed ? py::object(py::int_(result.signed_value())) : py::object(py::int_(result.value));
    r.instructions = result.instructions;
  } catch (const bench::FaultError& e) {
    fault = e.fault();
    r.instructions = e.fault().instructions;
  }
  reads = {};
  writes = {};
  r.cycles = b.clock().now() - start;
  r.microseconds = b.clock().microseconds(r.cycles);
  uint64_t settle = 0;
  for (const bench::Device* d : devices) settle = std::max(settle, d->settle_cycles());
  b.clock().advance(settle);
  for (const bench::Device* d : devices)
    for (const std::string& line : d->report()) r.device_lines.append(line);
  if (auto* emulated = dynamic_cast<bench::EmulatedEngine*>(&b.engine())) r.load_address = emulated->last_load_address();

  for (size_t i = 0; i < values.size(); ++i) {
    const auto now = b.bytes_of(values[i]);
    if (now != before[i]) r.changed[py::str(routine.params[i].name)] = from_host(args[i], now);
  }
  r.ticks_served = b.host().tick().served() - ticks_before;
  r.console = b.host().console().substr(console_before);
  const auto& pins = b.host().pin_requests();
  for (size_t i = pins_before; i < pins.size(); ++i)
    r.pin_requests.append(py::make_tuple(pins[i].pin, pins[i].mode, pins[i].option));
  const auto& calls = b.host().calls();
  std::vector<Entry> host;
  for (size_t i = calls_before; i < calls.size(); ++i) {
    py::list words;
    for (uint32_t w : calls[i].args) words.append(w);
    auto item = py::make_tuple(calls[i].cycle, calls[i].name, words, calls[i].result);
    r.host_calls.append(item);
    if (log) host.push_back({calls[i].cycle, py::make_tuple(calls[i].cycle, "call", calls[i].name, words, calls[i].result)});
  }
  if (log) {  // a host call is stamped when it begins, so it goes before what happened meanwhile
    std::vector<Entry> merged;
    std::merge(host.begin(), host.end(), sfr.begin(), sfr.end(), std::back_inserter(merged),
               [](const Entry& x, const Entry& y) { return x.cycle < y.cycle; });
    for (size_t i = 0; i < merged.size() && i < kLogLimit; ++i) r.log.append(merged[i].item);
    if (merged.size() > kLogLimit) r.log_dropped += merged.size() - kLogLimit;
  }
  // The values' memory goes to the next call, unless the routine was handed memory of
  // its own above them, which stays the routine's.
  if (b.host().service_blocks().size() == heap.service_blocks) b.host().release_to(heap);

  if (fault) {
    py::dict details;
    details["kind"] = fault->kind;
    details["address"] = fault->address;
    details["pc"] = fault->pc;
    details["routine"] = fault->routine;
    details["detail"] = fault->detail;
    details["record"] = py::cast(std::move(r));
    raise_fault(fault->report(), details);
  }
  return r;
}

}  // namespace mxr::python
