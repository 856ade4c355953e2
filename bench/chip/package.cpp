/*
 * Answers questions about the chip's two packages from one constant table of port pins. Lookups by
 * physical number scan the table through physical_pin, which picks the column for the package. The
 * device ID and the printed name depend on the package alone.
 */
#include "package.hpp"

#include <array>

namespace mxr::bench {

namespace {

// Port pin, ANx, 28-pin number, 44-pin number.
constexpr std::array<PortPin, 35> kAllPins{{
    {'A', 0, 0, 2, 19},    {'A', 1, 1, 3, 20},    {'A', 2, -1, 9, 30},   {'A', 3, -1, 10, 31},
    {'A', 4, -1, 12, 34},  {'A', 7, -1, 0, 13},   {'A', 8, -1, 0, 32},   {'A', 9, -1, 0, 35},
    {'A', 10, -1, 0, 12},  {'B', 0, 2, 4, 21},    {'B', 1, 3, 5, 22},    {'B', 2, 4, 6, 23},
    {'B', 3, 5, 7, 24},    {'B', 4, -1, 11, 33},  {'B', 5, -1, 14, 41},  {'B', 6, -1, 15, 42},
    {'B', 7, -1, 16, 43},  {'B', 8, -1, 17, 44},  {'B', 9, -1, 18, 1},   {'B', 10, -1, 21, 8},
    {'B', 11, -1, 22, 9},  {'B', 12, 12, 23, 10}, {'B', 13, 11, 24, 11}, {'B', 14, 10, 25, 14},
    {'B', 15, 9, 26, 15},  {'C', 0, 6, 0, 25},    {'C', 1, 7, 0, 26},    {'C', 2, 8, 0, 27},
    {'C', 3, -1, 0, 36},   {'C', 4, -1, 0, 37},   {'C', 5, -1, 0, 38},   {'C', 6, -1, 0, 2},
    {'C', 7, -1, 0, 3},    {'C', 8, -1, 0, 4},    {'C', 9, -1, 0, 5},
}};

}  // namespace

std::span<const PortPin> port_pins() { return kAllPins; }

int physical_pin(Package package, const PortPin& p) {
  return package == Package::Pin28 ? p.pin28 : p.pin44;
}

std::optional<PortPin> port_pin_at(Package package, int pin) {
  // Absent pins are stored as 0, so without this check a lookup of 0 on the 28-pin package would
  // return RA7.
  if (pin <= 0) return std::nullopt;
  for (const auto& p : kAllPins)
    if (physical_pin(package, p) == pin) return p;
  return std::nullopt;
}

uint32_t default_devid(Package package) {
  // The two values differ only in bits 15:12, 0 against A; the top digit 2 is the revision in
  // both.
  return package == Package::Pin28 ? 0x26610053u : 0x2661A053u;
}

std::string_view package_name(Package package) {
  return package == Package::Pin28 ? "28-pin" : "44-pin";
}

}  // namespace mxr::bench
