// The chip's two pinouts as the bench uses them; the tables are the contract's
// (contract/pinout.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "routines/platform/contract/pinout.hpp"

namespace mxr::bench {

using pinout::physical_pin;
using pinout::Pinout;
using pinout::port_pin_at;
using pinout::PortPin;

inline std::span<const PortPin> port_pins() { return pinout::kPortPins; }

// DEVID of the MX170F256B / MX170F256D, with silicon revision A2 in bits 31:28.
uint32_t default_devid(Pinout pinout);

std::string_view pinout_name(Pinout pinout);

}  // namespace mxr::bench
