// The machine a routine call runs on: the chip (its memory, clock, pins and peripherals),
// the host firmware's model, and the devices wired to the chip's pins. Engines run calls
// against it; each device kind attaches itself to it (device_kind.hpp); the bench is one.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/chip/chip.hpp"
#include "bench/devices/device.hpp"
#include "bench/host/host.hpp"

namespace mxr::bench {

class Machine {
 public:
  explicit Machine(Pinout pinout) : chip_(pinout), host_(chip_) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Chip& chip() { return chip_; }
  Memory& memory() { return chip_.memory(); }
  Clock& clock() { return chip_.clock(); }
  Host& host() { return host_; }
  // The port pin of that name (RA0, RB5, RC9, ...); std::invalid_argument when the
  // pinout lacks it.
  Pin& pin(std::string_view name) { return chip_.pin(name); }

  // A device wired to the chip, living as long as the machine.
  template <class D, class... A>
  D& add_device(A&&... args) {
    auto device = std::make_shared<D>(std::forward<A>(args)...);
    devices_.push_back(device);
    return *device;
  }

  // The devices wired so far, in order: what the host's call procedure waits for, lets
  // settle and asks what they did (see Device).
  std::vector<const Device*> devices() const {
    std::vector<const Device*> out;
    for (const auto& d : devices_) out.push_back(d.get());
    return out;
  }

 private:
  Chip chip_;
  Host host_;
  std::vector<std::shared_ptr<Device>> devices_;  // after the chip and host: they go first
};

}  // namespace mxr::bench
