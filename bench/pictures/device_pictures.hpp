// Pictures of what devices hold: an LED chain's latched colours as a strip of LEDs, and a
// camera's captured frame drawn as the image it holds beside the camera's own frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bench/pictures/canvas.hpp"
#include "bench/devices/camera.hpp"
#include "bench/devices/led_chain.hpp"

namespace mxr::pictures {

// A surface (a display, a camera's image) as it is, one pixel for each of its pixels.
Picture draw_surface(const bench::Surface& surface);

// One row of LEDs per latch, the first latch on top (the last 32 when there were more),
// each LED in the colour it shows with its #RRGGBB under it; a chain that latched
// nothing is drawn dark with a line that says so.
Picture draw_led_strip(const bench::LedChain& chain);

// ReadCamera stores each pair of bytes of a frame swapped: its byte area with the pairs
// put back in the order the camera sent them.
std::vector<uint8_t> camera_order(std::span<const uint8_t> read_camera_area);

// The bytes (in the order the camera sent them) drawn as the image they hold, in the
// camera's format and width, beside the frame the camera last showed (or its first
// frame); std::invalid_argument for a camera that was not told its format.
Picture draw_camera_capture(const bench::Camera& camera, std::span<const uint8_t> bytes);

}  // namespace mxr::pictures
