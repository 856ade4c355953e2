// The interrupt controller's flag and enable registers IFS0/IFS1 and IEC0/IEC1 (datasheet
// section 7). Peripheral models raise their flags here; software clears them. Modelled:
// the flag and enable bits as plain read/write bits with CLR/SET/INV companions, and
// whether a source is pending (flag and enable). Not modelled: INTCON, priorities, vectors
// and interrupt delivery (the bench's host takes no interrupts during a call).
#pragma once

#include <array>
#include <cstdint>

#include "contract/registers.hpp"
#include "sfr_bus.hpp"

namespace mxr::bench {

// An interrupt source (the register map's sfr::irq names them).
using IrqSource = sfr::Interrupt;
namespace irq = sfr::irq;

class InterruptController {
 public:
  explicit InterruptController(SfrBus& bus);

  void raise(IrqSource s) { flags_[s.index] |= mask(s); }
  bool flag(IrqSource s) const { return (flags_[s.index] & mask(s)) != 0; }
  bool enabled(IrqSource s) const { return (enables_[s.index] & mask(s)) != 0; }
  // The one place that says whether a source asks for service.
  bool pending(IrqSource s) const { return flag(s) && enabled(s); }

 private:
  static uint32_t mask(IrqSource s) { return 1u << s.bit; }

  std::array<uint32_t, sfr::kInterruptWords> flags_{};
  std::array<uint32_t, sfr::kInterruptWords> enables_{};
};

}  // namespace mxr::bench
