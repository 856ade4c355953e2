// The chip's port pins as objects that devices and peripheral models meet at. So far a
// pin carries the analog level an external device drives onto it; digital level,
// direction and change callbacks belong here too when a model needs them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pinout.hpp"

namespace mxr::bench {

class Pin {
 public:
  // The voltage a device drives at a chip cycle.
  using AnalogDrive = std::function<double(uint64_t cycle)>;

  explicit Pin(PortPin id) : id_(id) {}
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;

  const PortPin& id() const { return id_; }

  void drive_analog(AnalogDrive drive) { analog_ = std::move(drive); }
  void release_analog() { analog_ = nullptr; }
  // The pin's voltage at a cycle; an undriven pin reads 0 V.
  double volts(uint64_t cycle) const { return analog_ ? analog_(cycle) : 0.0; }

 private:
  PortPin id_;
  AnalogDrive analog_;
};

class Ports {
 public:
  explicit Ports(Pinout pinout);

  // The port pin at a physical pin number, or nullptr.
  Pin* at(int physical_pin);
  // The pin carrying analog input ANn, or nullptr.
  Pin* analog(int an);

 private:
  Pinout pinout_;
  std::vector<std::unique_ptr<Pin>> pins_;
};

}  // namespace mxr::bench
