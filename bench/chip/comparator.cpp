/*
 * Puts one comparator's CMxCON on the bus, its name and address derived from the comparator's
 * number.
 */
#include "bench/chip/comparator.hpp"

#include "bench/core/fault.hpp"

namespace mxr::bench {

Comparator::Comparator(SfrBus& bus, int number) : name_("CMP" + std::to_string(number)) {
  const uint32_t address = sfr::cmcon(static_cast<unsigned>(number));
  bus.add(Register{"CM" + std::to_string(number) + "CON", address, true, [this] { return cmcon_; },
                   [this, address](uint32_t v) {
                     // The whole new value is tested, so COE may be stored while ON is 0.
                     if ((v & kON) && CMxCON::COE.of(v))
                       raise_fault(FaultKind::NotModelled, "comparator output not modelled", address, "ON = 1 with COE = 1");
                     cmcon_ = v & CMxCON::kReadWrite;
                   }});
  // Gives cmcon_ its first value.
  reset();
}

}  // namespace mxr::bench
