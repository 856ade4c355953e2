// The virtual PIC32MX170: the clock, the register bus and the memory map, and one model
// per on-chip peripheral. The package variant decides DEVID and which pins exist.
#pragma once

#include "adc.hpp"
#include "comparator.hpp"
#include "conditions.hpp"
#include "core/clock.hpp"
#include "core/memory.hpp"
#include "ctmu.hpp"
#include "interrupts.hpp"
#include "oscillator.hpp"
#include "package.hpp"
#include "port.hpp"
#include "ports.hpp"
#include "pps.hpp"
#include "refclock.hpp"
#include "sfr_bus.hpp"
#include "system.hpp"
#include "timer.hpp"

#include <memory>
#include <vector>

namespace mxr::bench {

class Chip {
 public:
  explicit Chip(Package package = Package::Pin28);
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;

  Package package() const { return package_; }
  Clock& clock() { return clock_; }
  SfrBus& sfr() { return sfr_; }
  Memory& memory() { return memory_; }
  SystemConfig& system() { return system_; }
  Conditions& conditions() { return conditions_; }
  Ports& ports() { return ports_; }
  // A port's registers ('A', 'B', 'C'), or nullptr when the package lacks the port.
  Port* port(char letter);
  Timer& timer1() { return timer1_; }
  Timer& timer4() { return timer4_; }
  InterruptController& interrupts() { return interrupts_; }
  Ctmu& ctmu() { return ctmu_; }
  Comparator& comparator1() { return comparator1_; }
  Adc& adc() { return adc_; }
  RefClock& refclock() { return refclock_; }
  Pps& pps() { return pps_; }

 private:
  Package package_;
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
  Ctmu ctmu_;
  Comparator comparator1_;
  Adc adc_;
  RefClock refclock_;
  Pps pps_;
};

}  // namespace mxr::bench
