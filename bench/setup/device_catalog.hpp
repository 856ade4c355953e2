// The device kinds that tests and `mxr call --device KIND:ARGS` attach by name. Each kind
// is defined beside its device's model (bench/devices/device_kind.hpp says how) and
// listed here by one line (device_catalog.cpp).
#pragma once

#include <span>
#include <string_view>

#include "bench/devices/device_kind.hpp"

namespace mxr::bench {

// Every kind, in the order `mxr call --help` lists them.
std::span<const DeviceKind> device_kinds();
// Attaches the device that "KIND:ARGS" describes; std::invalid_argument on bad input.
Device& attach_device(Machine& machine, std::string_view text);

}  // namespace mxr::bench
