// A bench set up as a generated call (describe::Case) says: the chip's DEVID, the interrupt
// enables and flags, the option record, the MemWordPtr word, and, for a routine that waits
// on devices, what they do: SPI1 opened or not, Timer 4 stopped, the ADC stalled or its
// flag stuck, voltages on the analog pins, lines held, released or noisy.
#pragma once

#include <vector>

#include "bench/bench.hpp"
#include "routines/description/case.hpp"

namespace mxr::bench {

// What keeps the setting in force while it lives (a flag held at 1 against every write).
using SettingHold = std::vector<SfrBus::Subscription>;

// The bench's pinout is the case's (the caller made the bench for it).
[[nodiscard]] SettingHold set_up_case(Bench& b, const describe::Case& c, bool with_devices);

}  // namespace mxr::bench
