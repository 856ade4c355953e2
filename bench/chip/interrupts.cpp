#include "interrupts.hpp"

#include <string>

namespace mxr::bench {

InterruptController::InterruptController(SfrBus& bus) {
  for (uint32_t n = 0; n < flags_.size(); ++n) {
    bus.add(plain_register("IFS" + std::to_string(n), sfr::ifs(n), flags_[n]));
    bus.add(plain_register("IEC" + std::to_string(n), sfr::iec(n), enables_[n]));
  }
}

}  // namespace mxr::bench
