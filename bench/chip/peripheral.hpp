// What every peripheral model of the chip is: a module with a name, its registers
// declared on the SFR bus from the register map (name, address, reset value, which bits
// are read-write, read-only or reserved: contract/registers.hpp), and a reset that puts
// them back to their reset values with nothing under way.
#pragma once

#include <string_view>

namespace mxr::bench {

class Peripheral {
 public:
  virtual ~Peripheral() = default;
  // The module as the datasheet names it: "ADC1", "SPI1", "PORTB", ...
  virtual std::string_view name() const = 0;
  // The state after a chip reset. The bench's own settings (a stalled converter, an
  // internal input's voltage, the pins' wiring) are not the chip's and stay.
  virtual void reset() = 0;
};

}  // namespace mxr::bench
