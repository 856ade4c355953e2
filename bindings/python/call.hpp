// A routine call from Python: the values converted, the bench's call procedure
// (Bench::call) run, and its record given back as Python objects.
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
  std::string timing;                 // the timing profile the cost was charged by
  std::optional<double> spi_sck_hz;   // a routine on SPI1: the SCK it ran at
  uint64_t settle_cycles = 0;
  uint64_t ticks_served = 0;
  uint64_t tick_cycles = 0;
  uint32_t stack_bytes = 0;
  py::list device_lines;
  std::optional<uint32_t> load_address;
};

// Runs the call; a call that stops raises mxr.Fault with the record so far; a call the
// bench refuses (a value the host memory has no room for) raises ArgumentError.
Record call_routine(bench::Bench& b, const package::Signature& routine, const std::vector<Arg>& args,
                    const bench::CallOptions& options);

}  // namespace mxr::python
