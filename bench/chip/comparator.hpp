// An analog comparator's control register CMxCON (datasheet section 19). Modelled: the
// fields as storage with the reset value 0x00C3, and which inputs are selected, so that
// other models can tell when the band-gap reference IVREF is in use. Not modelled: the
// comparison itself (COUT reads 0), CMSTAT, events and interrupts, and the output pin: a
// write that leaves the comparator on with its output enabled (COE) is a fault.
#pragma once

#include <cstdint>
#include <string>

#include "routines/platform/contract/registers.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

class Comparator : public Peripheral {
 public:
  Comparator(SfrBus& bus, int number);
  std::string_view name() const override { return name_; }
  void reset() override { cmcon_ = CMxCON::kReset; }

  bool on() const { return (cmcon_ & kON) != 0; }
  // The inverting input is IVREF (CCH = 11).
  bool band_gap_selected() const { return CMxCON::CCH.of(cmcon_) == CMxCON::kCchIvref; }
  // The non-inverting input is the comparator voltage reference (CREF = 1).
  bool cvref_selected() const { return (cmcon_ & kCREF) != 0; }

 private:
  using CMxCON = sfr::CM1CON;  // the fields of every CMxCON
  static constexpr uint32_t kON = CMxCON::ON.mask;
  static constexpr uint32_t kCREF = CMxCON::CREF.mask;
  static constexpr uint32_t kCCH = CMxCON::CCH.mask;

  std::string name_;
  uint32_t cmcon_;
};

}  // namespace mxr::bench
