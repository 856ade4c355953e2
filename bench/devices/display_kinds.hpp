// The display and camera device kinds of the device catalog (catalog.cpp lists them):
// each attach function reads its settings, sets the pins up as the host does for that
// hardware, and wires the device.
#pragma once

#include "mxr/bench/devices/catalog.hpp"
#include "mxr/bench/host/surface.hpp"

namespace mxr::bench {

Device& attach_dcs_spi(Bench& bench, DeviceArgs& args);
Device& attach_dcs_bus(Bench& bench, DeviceArgs& args);
Device& attach_word(Bench& bench, DeviceArgs& args);
Device& attach_camera(Bench& bench, DeviceArgs& args);

// The panel of a display controller, or nullptr for another device.
const Surface* panel_of(const Device& device);

// A frequency: a number with Hz, kHz or MHz (8MHz); std::invalid_argument otherwise.
double parse_frequency(const std::string& text);
// The SPI1BRG value whose SCK = PBCLK / (2 x (BRG + 1)) is the fastest at or below hz.
uint32_t spi_brg_for(const Clock& clock, double hz);

}  // namespace mxr::bench
