// The chip's port pins (RA0, RB5, RC9, ...) as the lines that devices and peripheral
// models meet at; the pinout decides which exist.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "bench/core/clock.hpp"
#include "bench/core/pin.hpp"
#include "bench/chip/pinout.hpp"

namespace mxr::bench {

class Ports {
 public:
  Ports(Pinout pinout, const Clock& clock);

  // The port pin at a physical pin number, or nullptr.
  Pin* at(int physical_pin);
  // The pin carrying analog input ANn, or nullptr.
  Pin* analog(int an);
  // The pin of that name (RA0, RB5, ...), or nullptr when the pinout lacks it.
  Pin* named(std::string_view name);
  // The pin of a port ('A', 'B', 'C') and bit, or nullptr when the pinout lacks it.
  Pin* pin(char port, int bit);
  // The pins of one port the pinout has, in bit order.
  std::vector<Pin*> of_port(char port);
  // Every pin of the pinout, port by port, in bit order.
  const std::vector<Pin*>& all() const { return all_; }

 private:
  struct Line {
    PortPin id;
    std::unique_ptr<Pin> pin;
  };
  Pinout pinout_;
  std::vector<Line> lines_;
  std::vector<Pin*> all_;
};

}  // namespace mxr::bench
