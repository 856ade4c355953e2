// The two packages of the chip: which port pins exist, their physical pin numbers and
// analog inputs (datasheet pin tables, MX1xx parts; 44-pin TQFP and QFN number alike).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace mxr::bench {

enum class Package { Pin28, Pin44 };

struct PortPin {
  char port;      // 'A', 'B', 'C'
  uint8_t bit;
  int8_t analog;  // ANx, or -1
  uint8_t pin28;  // physical pin, 0 when absent on the 28-pin package
  uint8_t pin44;
};

std::span<const PortPin> port_pins();

// The port pin behind a physical pin number of the package, if it is a port pin.
std::optional<PortPin> port_pin_at(Package package, int physical_pin);
// The physical pin of a port pin on the package (0 when the package lacks it).
int physical_pin(Package package, const PortPin& p);

// DEVID bits 27:0 of the MX170F256B / MX170F256D, with silicon revision A2 in bits 31:28.
uint32_t default_devid(Package package);

std::string_view package_name(Package package);

}  // namespace mxr::bench
