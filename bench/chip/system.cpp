#include "system.hpp"

namespace mxr::bench {

SystemConfig::SystemConfig(SfrBus& bus, Package package) : devid_(default_devid(package)) {
  bus.add(Register{"DEVID", kDEVID, false, [this] { return devid_; }, {}});
  bus.add(plain_register("CFGCON", kCFGCON, cfgcon_, 0x0000300B, false));
}

}  // namespace mxr::bench
