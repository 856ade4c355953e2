// A routine call from Python as the host makes it: the values placed on the host heap,
// the host's set-up for the routine's family (SPI1 for the display routines), the
// devices' ready time, the call, the devices' settle time, then what changed.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bindings/python/values.hpp"
#include "package/manifest.hpp"

namespace mxr::python {

namespace py = pybind11;

// What a call did, as Python objects.
struct Record {
  std::string routine;
  py::object result = py::none();  // int, or None when the call stopped
  py::dict changed;                // parameter name: its value now
  std::string console;
  py::list host_calls;             // (cycle, name, args, result)
  py::list pin_requests;           // (pin, mode, option)
  py::list log;                    // (cycle, "call"|"read"|"write", name, args or address, value)
  uint64_t log_dropped = 0;
  uint64_t instructions = 0;
  uint64_t cycles = 0;
  double microseconds = 0;
  uint64_t ticks_served = 0;
  py::list device_lines;
  std::optional<uint32_t> load_address;
};

// Runs the call; a call that stops raises mxr.Fault with the record so far. The devices
// are those attached, in order.
Record call_routine(bench::Bench& b, const package::Signature& routine, const std::vector<Arg>& args,
                    const std::vector<const bench::Device*>& devices, bool log);

}  // namespace mxr::python
