// The device kinds that tests and `mxr call --device KIND:ARGS` attach by name.
//
// ARGS is a comma-separated list of items: `key=value` settings, and for some kinds
// plain items in order (a pattern's steps). Values:
//   pin    a port pin by name (RB5) or a physical pin number of the package (14)
//   level  0 or 1; a step also takes z (let go)
//   time   a number with a unit: ns, us, ms, s, or c for SYSCLK cycles (2.5us, 40c);
//          converted to cycles at the SYSCLK in force when the device is attached
//   volts  a number (1.65)
// Every key a kind does not know, a missing key, or a value that does not parse is an
// std::invalid_argument naming it.
//
// A new kind adds one entry to the table in device_catalog.cpp: its name, syntax, example,
// one line of help and the function that attaches it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class Machine;

// The parsed ARGS of one --device, taken key by key by the kind's attach function.
class DeviceArgs {
 public:
  explicit DeviceArgs(std::string_view text);

  // A setting's text; throws when it is missing.
  std::string take(const std::string& key);
  std::optional<std::string> take_optional(const std::string& key);
  // The plain items, in order (taking them all).
  std::vector<std::string> take_items();
  // Throws for anything not taken.
  void finish() const;

  Pin& pin(Machine& machine, const std::string& key);
  bool level(const std::string& key);
  uint64_t time(const Clock& clock, const std::string& key);
  double number(const std::string& key);

 private:
  std::map<std::string, std::string> settings_;
  std::vector<std::string> items_;
};

// Value parsers, for kinds with syntax of their own.
Pin& parse_pin(Machine& machine, const std::string& text);
uint64_t parse_time(const Clock& clock, const std::string& text);
double parse_number(const std::string& text);
Drive parse_drive(const std::string& text);  // 0, 1 or z

struct DeviceKind {
  std::string_view name;
  std::string_view syntax;   // ARGS
  std::string_view example;  // a whole KIND:ARGS
  std::string_view help;
  Device& (*attach)(Machine& machine, DeviceArgs& args);
};

std::span<const DeviceKind> device_kinds();
// Attaches the device that "KIND:ARGS" describes; std::invalid_argument on bad input.
Device& attach_device(Machine& machine, std::string_view text);

}  // namespace mxr::bench
