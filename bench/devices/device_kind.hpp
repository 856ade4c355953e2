// What a device kind is: the name tests and `mxr call --device KIND:ARGS` attach a device
// by, its syntax and help, and the function that reads ARGS, sets the pins up as the host
// firmware does for that hardware and wires the device to a machine. Each kind is defined
// beside its device's model (bench/devices/<device>.cpp) as
//
//   namespace kinds { extern const DeviceKind counter{"counter", ..., attach}; }
//
// and listed by one line in the catalog (bench/setup/device_catalog.cpp).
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
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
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

  // Optional settings, or the kind's default when not given.
  double number_or(const std::string& key, double otherwise);
  unsigned whole_or(const std::string& key, unsigned otherwise, unsigned most);  // 0 to most
  unsigned whole_in(const std::string& key, unsigned otherwise, unsigned low, unsigned high);
  double microseconds_or(const Clock& clock, const std::string& key, double otherwise);  // a TIME
  std::vector<uint8_t> hex_bytes(const std::string& key);  // hex digit pairs; none when not given
  // One of the choices, the first when not given.
  std::string choice(const std::string& key, std::initializer_list<const char*> choices);

 private:
  std::map<std::string, std::string> settings_;
  std::vector<std::string> items_;
};

// Value parsers, for kinds with syntax of their own.
Pin& parse_pin(Machine& machine, const std::string& text);
uint64_t parse_time(const Clock& clock, const std::string& text);
double parse_number(const std::string& text);
Drive parse_drive(const std::string& text);  // 0, 1 or z
double parse_frequency(const std::string& text);  // a number with Hz, kHz or MHz (8MHz)

// The port pin R<port><bit> of a hardware's fixed wiring; std::invalid_argument naming it
// when the pinout lacks it. port_pins: bits 0 to count - 1 of the port.
Pin& port_pin(Machine& machine, char port, unsigned bit);
std::vector<Pin*> port_pins(Machine& machine, char port, unsigned count);

// Refuses a device's ARGS: throws std::invalid_argument saying why.
[[noreturn]] void refuse(const std::string& why);

struct DeviceKind {
  std::string_view name;
  std::string_view syntax;   // ARGS
  std::string_view example;  // a whole KIND:ARGS
  std::string_view help;
  Device& (*attach)(Machine& machine, DeviceArgs& args);
};

}  // namespace mxr::bench
