// Device identification and configuration: DEVID (read-only, set by the package variant
// or to any raw value for tests) and CFGCON.
#pragma once

#include <cstdint>

#include "package.hpp"
#include "sfr_bus.hpp"

namespace mxr::bench {

class SystemConfig {
 public:
  static constexpr uint32_t kDEVID = 0xBF80F220;
  static constexpr uint32_t kCFGCON = 0xBF80F200;

  SystemConfig(SfrBus& bus, Package package);

  uint32_t devid() const { return devid_; }
  void set_devid(uint32_t raw) { devid_ = raw; }
  bool io_locked() const { return (cfgcon_ & (1u << 13)) != 0; }  // CFGCON.IOLOCK

 private:
  uint32_t devid_;
  uint32_t cfgcon_ = 0x000B;  // reset value
};

}  // namespace mxr::bench
