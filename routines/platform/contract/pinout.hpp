// The chip's two pinouts: which port pins exist, their physical pin numbers and analog
// inputs (datasheet pin tables, MX1xx parts; 44-pin TQFP and QFN number alike).
//
// Routines may not hold tables in memory: a routine that needs a pin uses a constant
// looked up here at compile time, or its own branches checked against this table by a
// static_assert.
#pragma once

#include <stdint.h>

namespace mxr::pinout {

enum class Pinout { Pin28, Pin44 };

struct PortPin {
  char port;      // 'A', 'B', 'C'
  uint8_t bit;
  int8_t analog;  // ANx, or -1
  uint8_t pin28;  // physical pin, 0 when the 28-pin chip lacks it
  uint8_t pin44;
};

inline constexpr unsigned kPortPinCount = 35;
// Port pin, ANx, 28-pin number, 44-pin number.
inline constexpr PortPin kPortPins[kPortPinCount] = {
    {'A', 0, 0, 2, 19},    {'A', 1, 1, 3, 20},    {'A', 2, -1, 9, 30},   {'A', 3, -1, 10, 31},
    {'A', 4, -1, 12, 34},  {'A', 7, -1, 0, 13},   {'A', 8, -1, 0, 32},   {'A', 9, -1, 0, 35},
    {'A', 10, -1, 0, 12},  {'B', 0, 2, 4, 21},    {'B', 1, 3, 5, 22},    {'B', 2, 4, 6, 23},
    {'B', 3, 5, 7, 24},    {'B', 4, -1, 11, 33},  {'B', 5, -1, 14, 41},  {'B', 6, -1, 15, 42},
    {'B', 7, -1, 16, 43},  {'B', 8, -1, 17, 44},  {'B', 9, -1, 18, 1},   {'B', 10, -1, 21, 8},
    {'B', 11, -1, 22, 9},  {'B', 12, 12, 23, 10}, {'B', 13, 11, 24, 11}, {'B', 14, 10, 25, 14},
    {'B', 15, 9, 26, 15},  {'C', 0, 6, 0, 25},    {'C', 1, 7, 0, 26},    {'C', 2, 8, 0, 27},
    {'C', 3, -1, 0, 36},   {'C', 4, -1, 0, 37},   {'C', 5, -1, 0, 38},   {'C', 6, -1, 0, 2},
    {'C', 7, -1, 0, 3},    {'C', 8, -1, 0, 4},    {'C', 9, -1, 0, 5},
};

// The number of physical pins.
constexpr int pin_count(Pinout p) { return p == Pinout::Pin28 ? 28 : 44; }

// The physical pin of a port pin (0 when the pinout lacks it).
constexpr int physical_pin(Pinout p, const PortPin& pin) {
  return p == Pinout::Pin28 ? pin.pin28 : pin.pin44;
}

// The port pin behind a physical pin number, or nullptr when it is no port pin.
constexpr const PortPin* port_pin_at(Pinout p, int physical) {
  if (physical <= 0) return nullptr;
  for (const PortPin& pin : kPortPins)
    if (physical_pin(p, pin) == physical) return &pin;
  return nullptr;
}

// The physical pin of port pin R<port><bit> (0 when absent).
constexpr int physical_pin(Pinout p, char port, unsigned bit) {
  for (const PortPin& pin : kPortPins)
    if (pin.port == port && pin.bit == bit) return physical_pin(p, pin);
  return 0;
}

// The analog input ANx on a physical pin, or -1.
constexpr int analog_input_at(Pinout p, int physical) {
  const PortPin* pin = port_pin_at(p, physical);
  return pin ? pin->analog : -1;
}

}  // namespace mxr::pinout
