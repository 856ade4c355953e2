#include "chip.hpp"

namespace mxr::bench {

namespace {

// Registers of the ports and timers (datasheet sections 11, 13, 14; table 7-1).
constexpr uint32_t kOSCCON = 0xBF80F000;
constexpr uint32_t kPortA = 0xBF886000, kPortStride = 0x100;
constexpr PortLayout port_layout(char letter) {
  return PortLayout{kPortA + kPortStride * static_cast<uint32_t>(letter - 'A'), 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
}

TimerSpec timer1_spec() {
  return TimerSpec{"T1", 0xBF800600, 0xBF800610, 0xBF800620, {1, 8, 64, 256}, 3u << 4, 4,
                   (1u << 15) | (1u << 13) | (1u << 12) | (3u << 4) | (1u << 2),  // ON SIDL TWDIS TCKPS TSYNC
                   (1u << 7) | (1u << 1),                                         // TGATE TCS
                   irq::kT1};
}

TimerSpec timer4_spec() {
  return TimerSpec{"T4", 0xBF800C00, 0xBF800C10, 0xBF800C20, {1, 2, 4, 8, 16, 32, 64, 256}, 7u << 4, 4,
                   (1u << 15) | (1u << 13) | (7u << 4),    // ON SIDL TCKPS
                   (1u << 7) | (1u << 3) | (1u << 1),      // TGATE T32 TCS
                   irq::kT4};
}

}  // namespace

Chip::Chip(Package package)
    : package_(package),
      memory_(sfr_),
      system_(sfr_, package),
      ports_(package, clock_),
      oscillator_(sfr_, clock_, kOSCCON),
      interrupts_(sfr_),
      timer1_(sfr_, clock_, interrupts_, timer1_spec()),
      timer4_(sfr_, clock_, interrupts_, timer4_spec()),
      ctmu_(sfr_, conditions_),
      comparator1_(sfr_, 1),
      adc_(sfr_, clock_, interrupts_, ports_, ctmu_, conditions_),
      refclock_(sfr_, clock_),
      pps_(sfr_, system_, refclock_, package) {
  for (char letter : {'A', 'B', 'C'})
    if (!ports_.of_port(letter).empty())  // port C on the 44-pin package only
      port_registers_.push_back(std::make_unique<Port>(sfr_, ports_, letter, port_layout(letter)));
}

Port* Chip::port(char letter) {
  for (auto& p : port_registers_)
    if (p->letter() == letter) return p.get();
  return nullptr;
}

}  // namespace mxr::bench
