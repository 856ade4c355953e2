/*
 * Puts DEVID and CFGCON on the bus; DEVID reads follow a later set_devid().
 */
#include "bench/chip/system.hpp"

namespace mxr::bench {

SystemConfig::SystemConfig(SfrBus& bus, Pinout pinout) : devid_(default_devid(pinout)) {
  bus.add(sfr_register<sfr::DEVID>([this] { return devid_; }));
  bus.add(plain_register<sfr::CFGCON>(cfgcon_));
  reset();
}

}  // namespace mxr::bench
