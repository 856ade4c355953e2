/*
 * Gives each pinout its device ID, marked as revision A2, and a short name for messages.
 */
#include "bench/chip/pinout.hpp"

#include "routines/platform/contract/devid.hpp"

namespace mxr::bench {

uint32_t default_devid(Pinout pinout) {
  return devid::with_revision(devid::part_of(pinout), devid::kRevisionA2);
}

std::string_view pinout_name(Pinout pinout) {
  return pinout == Pinout::Pin28 ? "28-pin" : "44-pin";
}

}  // namespace mxr::bench
