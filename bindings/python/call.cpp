/*
 * Runs a routine on the bench and rebuilds the bench's record as Python objects. call_routine
 * passes on the plain values, and record_of uses the original Args again to convert the parameters
 * the routine changed. The record is built before the fault is looked at, so a stopped call still
 * hands Python what it did up to the stop.
 */
#include "bindings/python/call.hpp"

#include "bench/core/fault.hpp"
#include "bindings/python/errors.hpp"

namespace mxr::python {

namespace {

const char* kind_word(bench::LogEntry::Kind k) {
  switch (k) {
    case bench::LogEntry::Kind::HostCall: return "call";
    case bench::LogEntry::Kind::SfrRead: return "read";
    case bench::LogEntry::Kind::SfrWrite: return "write";
  }
  return "";
}

py::list words(const std::vector<uint32_t>& args) {
  py::list l;
  for (uint32_t w : args) l.append(w);
  return l;
}

Record record_of(const bench::CallRecord& c, const package::Signature& routine, const std::vector<Arg>& args) {
  Record r;
  r.routine = c.routine;
  if (c.result)
    r.result = c.result_signed ? py::object(py::int_(static_cast<int64_t>(*c.result))) : py::object(py::int_(*c.result));
  // The index selects from both routine.params and args, so args must hold one Arg per parameter
  // in declared order.
  for (const bench::ChangedValue& v : c.changed)
    r.changed[py::str(routine.params[v.index].name)] = to_python(args[v.index], v.now);
  r.console = c.console;
  for (const auto& h : c.host_calls) r.host_calls.append(py::make_tuple(h.cycle, h.name, words(h.args), h.result));
  for (const auto& p : c.pin_requests) r.pin_requests.append(py::make_tuple(p.pin, p.mode, p.option));
  for (const auto& e : c.log) {
    if (e.kind == bench::LogEntry::Kind::HostCall)
      r.log.append(py::make_tuple(e.cycle, kind_word(e.kind), e.name, words(e.args), e.value));
    else
      r.log.append(py::make_tuple(e.cycle, kind_word(e.kind), e.name, e.address, e.value));
  }
  r.log_dropped = c.log_dropped;
  r.instructions = c.instructions;
  r.cycles = c.cycles;
  r.microseconds = c.microseconds;
  r.timing = c.timing;
  r.spi_sck_hz = c.spi_sck_hz;
  r.settle_cycles = c.settle_cycles;
  r.ticks_served = c.ticks_served;
  r.tick_cycles = c.tick_cycles;
  r.stack_bytes = c.stack_bytes;
  for (const auto& line : c.device_lines) r.device_lines.append(line);
  r.load_address = c.load_address;
  return r;
}

}  // namespace

Record call_routine(bench::Bench& b, const package::Signature& routine, const std::vector<Arg>& args,
                    const bench::CallOptions& options) {
  std::vector<Value> values;
  for (const Arg& a : args) values.push_back(a.value);
  bench::CallRecord c;
  // The try holds the bench call alone, so an invalid_argument thrown while the record is built is
  // not reworded here.
  try {
    c = b.call(routine.name, values, options);
  } catch (const std::invalid_argument& e) {  // the bench's words name the parameter
    // The empty name reaches Python as None in the error's parameter attribute.
    throw ArgumentError("", e.what());
  }
  Record r = record_of(c, routine, args);
  // raise_fault throws, so the return below is reached only without a fault and never sees the
  // moved-from record.
  if (c.fault) raise_fault(*c.fault, py::cast(std::move(r)));
  return r;
}

}  // namespace mxr::python
