/*
 * Builds the virtual chip: one clock, one register bus, and the peripheral models that share them.
 * The helpers turn the register map's constants into the layouts and bit masks the port and timer
 * models take. A model that uses another holds a reference to it, so construction follows the
 * order of the member declarations. A chip reset then walks the same list of models that
 * peripherals() hands out.
 */
#include "bench/chip/chip.hpp"

#include <stdexcept>
#include <string>

namespace mxr::bench {

namespace {

// Port adds each of these enumerator values to the base, which is the address of ANSELx, so the
// values have to be offsets from that register.
PortLayout port_layout(char letter) {
  using R = sfr::PortRegister;
  const auto at = [](R r) { return static_cast<uint32_t>(r); };
  return PortLayout{sfr::port_register(letter, R::ANSEL), at(R::ANSEL), at(R::TRIS), at(R::PORT), at(R::LAT),
                    at(R::ODC), at(R::CNPU), at(R::CNPD)};
}

// The TxCON bits the timer model stores, and those it refuses, from each register's fields.
TimerInstance timer1_instance() {
  using C = sfr::T1CON;
  return TimerInstance{"T1", C::kName, sfr::TMR1::kName, sfr::PR1::kName, C::address, sfr::TMR1::address, sfr::PR1::address,
                   {C::kPrescale[0], C::kPrescale[1], C::kPrescale[2], C::kPrescale[3]},
                   C::TCKPS.mask, C::TCKPS.shift,
                   C::ON.mask | C::SIDL.mask | C::TWDIS.mask | C::TCKPS.mask | C::TSYNC.mask,
                   C::TGATE.mask | C::TCS.mask, irq::kT1};
}

// T4 has eight prescales where T1 has four, and a T32 bit, which joins TGATE and TCS in the
// refused mask.
TimerInstance timer4_instance() {
  using C = sfr::T4CON;
  return TimerInstance{"T4", C::kName, sfr::TMR4::kName, sfr::PR4::kName, C::address, sfr::TMR4::address, sfr::PR4::address,
                   {C::kPrescale[0], C::kPrescale[1], C::kPrescale[2], C::kPrescale[3], C::kPrescale[4],
                    C::kPrescale[5], C::kPrescale[6], C::kPrescale[7]},
                   C::TCKPS.mask, C::TCKPS.shift, C::ON.mask | C::SIDL.mask | C::TCKPS.mask,
                   C::TGATE.mask | C::T32.mask | C::TCS.mask, irq::kT4};
}

}  // namespace

// The SCK1 pin is dereferenced without a null check, so every pinout has to provide it.
Chip::Chip(Pinout pinout)
    : pinout_(pinout),
      memory_(sfr_),
      system_(sfr_, pinout),
      ports_(pinout, clock_),
      oscillator_(sfr_, clock_),
      interrupts_(sfr_),
      timer1_(sfr_, clock_, interrupts_, timer1_instance()),
      timer4_(sfr_, clock_, interrupts_, timer4_instance()),
      spi1_(sfr_, clock_, *ports_.pin(sfr::kSck1Port, sfr::kSck1Bit)),
      ctmu_(sfr_, conditions_),
      comparator1_(sfr_, 1),
      adc_(sfr_, clock_, interrupts_, ports_, ctmu_, conditions_),
      refclock_(sfr_, clock_),
      pps_(sfr_, system_, refclock_, pinout) {
  // Each Port registers handlers on the bus that capture its own address, so it lives behind a
  // unique_ptr and does not move when the vector grows.
  for (char letter = sfr::kFirstPort; letter <= sfr::kLastPort; ++letter)
    if (!ports_.of_port(letter).empty())  // port C on the 44-pin package only
      port_registers_.push_back(std::make_unique<Port>(sfr_, ports_, letter, port_layout(letter)));
}

std::vector<Peripheral*> Chip::peripherals() {
  // reset() follows this order, so the ports have driven their pins from cleared latches before
  // the timers, SPI and PPS are reset. The pointers refer to the chip's own members and are valid
  // only while it lives.
  std::vector<Peripheral*> all{&system_, &oscillator_, &interrupts_};
  for (auto& p : port_registers_) all.push_back(p.get());
  for (Peripheral* p : std::initializer_list<Peripheral*>{&timer1_, &timer4_, &spi1_, &ctmu_, &comparator1_,
                                                          &adc_, &refclock_, &pps_})
    all.push_back(p);
  return all;
}

void Chip::reset() {
  for (Peripheral* p : peripherals()) p->reset();
}

Port* Chip::port(char letter) {
  for (auto& p : port_registers_)
    if (p->letter() == letter) return p.get();
  return nullptr;
}

// Asking the 28-pin chip for RC9 throws with the text "the 28-pin chip has no pin RC9".
Pin& Chip::pin(std::string_view name) {
  Pin* p = ports_.named(name);
  if (p == nullptr)
    throw std::invalid_argument("the " + std::string(pinout_name(pinout_)) + " chip has no pin " +
                                std::string(name));
  return *p;
}

}  // namespace mxr::bench
