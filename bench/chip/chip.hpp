// The virtual PIC32MX170: the clock, the register bus and the memory map, and one model
// per on-chip peripheral. The package variant decides DEVID and which pins exist.
#pragma once

#include "core/clock.hpp"
#include "core/memory.hpp"
#include "package.hpp"
#include "sfr_bus.hpp"
#include "system.hpp"

namespace mxr::bench {

class Chip {
 public:
  explicit Chip(Package package = Package::Pin28);
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;

  Package package() const { return package_; }
  Clock& clock() { return clock_; }
  SfrBus& sfr() { return sfr_; }
  Memory& memory() { return memory_; }
  SystemConfig& system() { return system_; }

 private:
  Package package_;
  Clock clock_;
  SfrBus sfr_;
  Memory memory_;
  SystemConfig system_;
};

}  // namespace mxr::bench
