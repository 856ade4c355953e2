// The device catalog: every device kind a test or `mxr call --device` can attach by a
// text spec, KIND:KEY=VALUE,... (see device_syntax()). Attaching a kind also does what the
// host does around the call for that device: makes the pins digital inputs or outputs,
// sends a sensor's start signal, or waits until a frame is under way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench.hpp"

namespace mxr::bench {

struct AttachedDevice {
  Device* device = nullptr;
  // The earliest cycle the host makes its call (after a start signal, inside a leader).
  uint64_t call_at = 0;
  // How long the line must stay quiet after the call for the device to finish (a latch).
  double settle_us = 0;
  // What the device did, one line each, for after the call.
  std::function<std::vector<std::string>()> report;
};

// Throws std::invalid_argument with a message naming the kind and the key at fault.
AttachedDevice attach_device(Bench& bench, std::string_view spec);
// The syntax of every kind, for help texts.
std::string_view device_syntax();

// The host's setup of a port pin before a call: digital (ANSEL clear), and either an
// output driving `level` or an input.
void host_sets_output(Bench& bench, Pin& pin, bool level);
void host_sets_input(Bench& bench, Pin& pin);

}  // namespace mxr::bench
