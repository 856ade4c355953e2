// What the display and camera suites share: a display controller's record as bytes and
// commands, colour conversions as a panel shows them, and hex for messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bench/devices/dcs_display.hpp"

namespace mxr::test {

// A byte as the controller took it: 'C' for a command, 'D' for data, then its value.
inline std::vector<std::string> record_of(const bench::DcsController& c, size_t from = 0) {
  std::vector<std::string> out;
  for (size_t i = from; i < c.bytes().size(); ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%02X", c.bytes()[i].command ? 'C' : 'D', c.bytes()[i].value);
    out.push_back(text);
  }
  return out;
}

// A data byte as record_of shows it.
inline std::string data_byte(uint32_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "D%02X", v & 0xFF);
  return text;
}

// The record a window opening sends: the three commands with their parameters.
inline std::vector<std::string> window_record(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2) {
  std::vector<std::string> out;
  const auto data = [&out](uint32_t v) { out.push_back(data_byte(v)); };
  out.push_back("C2A");
  for (uint32_t v : {x1 >> 8, x1, x2 >> 8, x2}) data(v);
  out.push_back("C2B");
  for (uint32_t v : {y1 >> 8, y1, y2 >> 8, y2}) data(v);
  out.push_back("C2C");
  return out;
}

// A 24-bit colour as an RGB565 panel shows it, and as an 18-bit one does.
inline uint32_t widen(uint32_t v, unsigned bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }
inline uint32_t as_rgb565(uint32_t c) {
  const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return widen(r >> 3, 5) << 16 | widen(g >> 2, 6) << 8 | widen(b >> 3, 5);
}
inline uint32_t as_rgb666(uint32_t c) {
  const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return widen(r >> 2, 6) << 16 | widen(g >> 2, 6) << 8 | widen(b >> 2, 6);
}

}  // namespace mxr::test
