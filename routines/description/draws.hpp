// Pieces the families' generators share: random bytes, any host integer, and the lines a
// routine listens on doing what a stuck, absent or noisy device does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "routines/description/case.hpp"
#include "routines/description/gen.hpp"

namespace mxr::describe {

std::vector<uint8_t> random_bytes(Gen& g, size_t n);
Value any_int_value(Gen& g, bool written = false);

// The states of the lines a device protocol routine listens on.
extern const std::vector<DeviceState> kLineStates;

// What the routine's input lines do: held high (with the chance stuck_high), released,
// held low, or noise at the protocol's own pace (cycles) or anywhere.
void pick_lines(Gen& g, Case& c, std::vector<Case::Line> lines, uint32_t pace, double stuck_high);

}  // namespace mxr::describe
