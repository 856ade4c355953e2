// Device identification and configuration: DEVID (read-only, set by the pinout
// or to any raw value for tests) and CFGCON.
#pragma once

#include <cstdint>

#include "routines/platform/contract/registers.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/pinout.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

class SystemConfig : public Peripheral {
 public:
  SystemConfig(SfrBus& bus, Pinout pinout);
  std::string_view name() const override { return "CFG"; }
  // DEVID is the part's, not a state: it stays.
  void reset() override { cfgcon_ = sfr::CFGCON::kReset; }

  uint32_t devid() const { return devid_; }
  void set_devid(uint32_t raw) { devid_ = raw; }
  bool io_locked() const { return sfr::CFGCON::IOLOCK.of(cfgcon_) != 0; }

 private:
  uint32_t devid_;
  uint32_t cfgcon_;
};

}  // namespace mxr::bench
