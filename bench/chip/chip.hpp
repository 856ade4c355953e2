// The virtual PIC32MX170: the clock, the register bus and the memory map, and one model
// per on-chip peripheral. The pinout decides DEVID and which pins exist.
#pragma once

#include "bench/chip/adc.hpp"
#include "bench/chip/comparator.hpp"
#include "bench/chip/conditions.hpp"
#include "bench/core/clock.hpp"
#include "bench/core/memory.hpp"
#include "bench/core/timing_profile.hpp"
#include "bench/chip/ctmu.hpp"
#include "bench/chip/interrupts.hpp"
#include "bench/chip/oscillator.hpp"
#include "bench/chip/pinout.hpp"
#include "bench/chip/port.hpp"
#include "bench/chip/ports.hpp"
#include "bench/chip/pps.hpp"
#include "bench/chip/refclock.hpp"
#include "bench/chip/sfr_bus.hpp"
#include "bench/chip/spi.hpp"
#include "bench/chip/system.hpp"
#include "bench/chip/timer.hpp"

#include <memory>
#include <vector>

namespace mxr::bench {

class Chip {
 public:
  explicit Chip(Pinout pinout = Pinout::Pin28);
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;

  Pinout pinout() const { return pinout_; }
  Clock& clock() { return clock_; }

  // A routine's access to the SFR window, timed by the one rule both engines follow: the
  // engine first brings the clock up to the accessing instruction, so the peripheral sees
  // the time the access is made; the access's wait cycles are charged after it.
  // A whole word of the window (a routine's every well-formed access) goes straight to
  // the register bus; anything else through the memory map, which reports it.
  uint32_t routine_sfr_read(uint32_t address, unsigned size) {
    const uint32_t v = is_sfr_word(address, size) ? sfr_.read_word(address) : memory_.read(address, size);
    clock_.advance(sfr_wait_cycles());
    return v;
  }
  void routine_sfr_write(uint32_t address, unsigned size, uint32_t value) {
    if (is_sfr_word(address, size))
      sfr_.write32(address, value);
    else
      memory_.write(address, size, value);
    clock_.advance(sfr_wait_cycles());
  }
  // The costs the chip's documents leave open (the core's stalls, wait states, the
  // peripheral bus): `fast` until set. The engines read it at each call.
  const TimingProfile& timing() const { return timing_; }
  void set_timing(TimingProfile profile) { timing_ = std::move(profile); }
  // The wait per SFR access, in SYSCLK cycles: the profile's PBCLK cycles times PBDIV.
  uint64_t sfr_wait_cycles() const {
    return uint64_t{timing_.sfr_access_pbclk} * clock_.pbdiv();
  }

  SfrBus& sfr() { return sfr_; }
  Memory& memory() { return memory_; }
  SystemConfig& system() { return system_; }
  Conditions& conditions() { return conditions_; }
  Ports& ports() { return ports_; }
  // The port pin of that name (RA0, RB5, RC9, ...); std::invalid_argument when the
  // pinout lacks it.
  Pin& pin(std::string_view name);
  // A port's registers ('A', 'B', 'C'), or nullptr when the package lacks the port.
  Port* port(char letter);
  Timer& timer1() { return timer1_; }
  Timer& timer4() { return timer4_; }
  Spi& spi1() { return spi1_; }
  InterruptController& interrupts() { return interrupts_; }
  Ctmu& ctmu() { return ctmu_; }
  Comparator& comparator1() { return comparator1_; }
  Adc& adc() { return adc_; }
  RefClock& refclock() { return refclock_; }
  Pps& pps() { return pps_; }

  // Every peripheral model, in the order they were built.
  std::vector<Peripheral*> peripherals();
  // A chip reset: every peripheral back to its reset state. Time, the pins' wiring and
  // the bench's settings stay.
  void reset();

 private:
  static bool is_sfr_word(uint32_t address, unsigned size) {
    return size == 4 && address % 4 == 0 && Memory::kSfr.contains(address, 4);
  }

  Pinout pinout_;
  TimingProfile timing_;  // the default profile
  Clock clock_;
  SfrBus sfr_;
  Memory memory_;
  SystemConfig system_;
  Conditions conditions_;
  Ports ports_;
  Oscillator oscillator_;
  InterruptController interrupts_;
  std::vector<std::unique_ptr<Port>> port_registers_;
  Timer timer1_;
  Timer timer4_;
  Spi spi1_;
  Ctmu ctmu_;
  Comparator comparator1_;
  Adc adc_;
  RefClock refclock_;
  Pps pps_;
};

}  // namespace mxr::bench
