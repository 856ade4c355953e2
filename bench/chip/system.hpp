// Device identification and configuration: DEVID (read-only, set by the pinout
// or to any raw value for tests) and CFGCON.
#pragma once

#include <cstdint>

#include "routines/platform/contract/registers.hpp"
#include "bench/chip/pinout.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

class SystemConfig {
 public:
  SystemConfig(SfrBus& bus, Pinout pinout);

  uint32_t devid() const { return devid_; }
  void set_devid(uint32_t raw) { devid_ = raw; }
  bool io_locked() const { return sfr::CFGCON::IOLOCK.of(cfgcon_) != 0; }

 private:
  uint32_t devid_;
  uint32_t cfgcon_ = sfr::CFGCON::kReset;
};

}  // namespace mxr::bench
