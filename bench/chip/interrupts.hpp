// The interrupt controller's flag and enable registers IFS0/IFS1 and IEC0/IEC1 (datasheet
// section 7). Peripheral models raise their flags here; software clears them. Modelled:
// the flag and enable bits as plain read/write bits with CLR/SET/INV companions, and
// whether a source is pending (flag and enable), told to watchers whenever a flag or an
// enable may have changed (the host's tick handler is one). Not modelled: INTCON,
// priorities, vectors and interrupt delivery of any source but the host's own tick.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "routines/platform/contract/registers.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

// An interrupt source (the register map's sfr::irq names them).
using IrqSource = sfr::Interrupt;
namespace irq = sfr::irq;

class InterruptController : public Peripheral {
 public:
  explicit InterruptController(SfrBus& bus);
  std::string_view name() const override { return "INT"; }
  void reset() override;

  void raise(IrqSource s);
  void clear(IrqSource s);
  void set_enabled(IrqSource s, bool enabled);
  bool flag(IrqSource s) const { return (flags_[s.index] & mask(s)) != 0; }
  bool enabled(IrqSource s) const { return (enables_[s.index] & mask(s)) != 0; }
  // The one place that says whether a source asks for service.
  bool pending(IrqSource s) const { return flag(s) && enabled(s); }
  // Called after every raise, clear and write of IFSn / IECn.
  void watch(std::function<void()> watcher) { watchers_.push_back(std::move(watcher)); }

 private:
  static uint32_t mask(IrqSource s) { return 1u << s.bit; }
  void changed();

  std::array<uint32_t, sfr::kInterruptWords> flags_{};
  std::array<uint32_t, sfr::kInterruptWords> enables_{};
  std::vector<std::function<void()>> watchers_;
};

}  // namespace mxr::bench
