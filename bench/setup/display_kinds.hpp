// The display and camera device kinds of the device catalog (device_catalog.cpp lists them):
// each attach function reads its settings, sets the pins up as the host does for that
// hardware, and wires the device.
#pragma once

#include "bench/setup/device_catalog.hpp"
#include "bench/host/surface.hpp"

namespace mxr::bench {

Device& attach_dcs_spi(Machine& machine, DeviceArgs& args);
Device& attach_dcs_bus(Machine& machine, DeviceArgs& args);
Device& attach_word(Machine& machine, DeviceArgs& args);
Device& attach_camera(Machine& machine, DeviceArgs& args);

// A frequency: a number with Hz, kHz or MHz (8MHz); std::invalid_argument otherwise.
double parse_frequency(const std::string& text);
// The SPI1BRG value whose SCK = PBCLK / (2 x (BRG + 1)) is the fastest at or below hz.
uint32_t spi_brg_for(const Clock& clock, double hz);

}  // namespace mxr::bench
