// Access to the chip's special function registers, by their datasheet names. The
// addresses, fields and codes are the contract's (contract/registers.hpp); this layer
// reads and writes them through the back-end.
#pragma once

#include "backend.hpp"
#include "contract/registers.hpp"

namespace mxr {

// Register R. Whole-register writes take either bits built from R's own fields or a raw
// value; bits of another register do not compile.
template <class R>
struct Sfr : R {
  MXR_INLINE static uint32_t read() { return backend::load32(R::address); }
  MXR_INLINE static void write(sfr::Bits<R> v) { backend::store32(R::address, v.value); }
  MXR_INLINE static void write(uint32_t v) { backend::store32(R::address, v); }

  // A field's value.
  template <unsigned S, unsigned W>
  MXR_INLINE static uint32_t read(sfr::Field<R, S, W> f) {
    return f.of(read());
  }
  // A read-modify-write of one field (one read, one whole-register write).
  template <unsigned S, unsigned W>
  MXR_INLINE static void update(sfr::Field<R, S, W> f, uint32_t v) {
    write((read() & ~f.mask) | ((v << S) & f.mask));
  }

  // The CLR/SET/INV companions.
  MXR_INLINE static void clr(sfr::Bits<R> m)
    requires R::has_companions
  {
    backend::store32(R::address + sfr::kClrOffset, m.value);
  }
  MXR_INLINE static void set(sfr::Bits<R> m)
    requires R::has_companions
  {
    backend::store32(R::address + sfr::kSetOffset, m.value);
  }
  MXR_INLINE static void inv(sfr::Bits<R> m)
    requires R::has_companions
  {
    backend::store32(R::address + sfr::kInvOffset, m.value);
  }
};

// A register at an address known only at run time (from the host's pin services).
MXR_INLINE uint32_t reg_read(HostAddr a) { return backend::load32(a); }
MXR_INLINE void reg_write(HostAddr a, uint32_t v) { backend::store32(a, v); }

// Register R's address held in a processor register for reg_read and reg_write: a tight
// polling loop then loads through it instead of the compiler building the address anew
// before each access.
template <class R>
MXR_INLINE HostAddr held_address() {
  HostAddr a = R::address;
  asm("" : "+r"(a));  // the compiler no longer knows the value, so it keeps it
  return a;
}

// System
using DEVID = Sfr<sfr::DEVID>;
using CFGCON = Sfr<sfr::CFGCON>;
using SYSKEY = Sfr<sfr::SYSKEY>;
using OSCCON = Sfr<sfr::OSCCON>;
using REFOCON = Sfr<sfr::REFOCON>;
using REFOTRIM = Sfr<sfr::REFOTRIM>;
using RPB6R = Sfr<sfr::RPB6R>;
// ADC
using AD1CON1 = Sfr<sfr::AD1CON1>;
using AD1CON2 = Sfr<sfr::AD1CON2>;
using AD1CON3 = Sfr<sfr::AD1CON3>;
using AD1CHS = Sfr<sfr::AD1CHS>;
using AD1CSSL = Sfr<sfr::AD1CSSL>;
using ADC1BUF0 = Sfr<sfr::ADC1BUF0>;
// Comparators, CTMU
using CVRCON = Sfr<sfr::CVRCON>;
using CM1CON = Sfr<sfr::CM1CON>;
using CM2CON = Sfr<sfr::CM2CON>;
using CM3CON = Sfr<sfr::CM3CON>;
using CMSTAT = Sfr<sfr::CMSTAT>;
using CTMUCON = Sfr<sfr::CTMUCON>;
// Timers
using T1CON = Sfr<sfr::T1CON>;
using TMR1 = Sfr<sfr::TMR1>;
using PR1 = Sfr<sfr::PR1>;
using T2CON = Sfr<sfr::T2CON>;
using TMR2 = Sfr<sfr::TMR2>;
using PR2 = Sfr<sfr::PR2>;
using T4CON = Sfr<sfr::T4CON>;
using TMR4 = Sfr<sfr::TMR4>;
using PR4 = Sfr<sfr::PR4>;
// SPI1
using SPI1CON = Sfr<sfr::SPI1CON>;
using SPI1STAT = Sfr<sfr::SPI1STAT>;
using SPI1BUF = Sfr<sfr::SPI1BUF>;
using SPI1BRG = Sfr<sfr::SPI1BRG>;
using SPI1CON2 = Sfr<sfr::SPI1CON2>;
// Interrupt controller, bus matrix
using INTCON = Sfr<sfr::INTCON>;
using IFS0 = Sfr<sfr::IFS0>;
using IFS1 = Sfr<sfr::IFS1>;
using IEC0 = Sfr<sfr::IEC0>;
using IEC1 = Sfr<sfr::IEC1>;
using BMXCON = Sfr<sfr::BMXCON>;

// I/O ports: ANSELA, TRISB, LATC, ...
template <class P>
struct PortSfrs {
  using ANSEL = Sfr<typename P::ANSEL>;
  using TRIS = Sfr<typename P::TRIS>;
  using PORT = Sfr<typename P::PORT>;
  using LAT = Sfr<typename P::LAT>;
  using ODC = Sfr<typename P::ODC>;
  using CNPU = Sfr<typename P::CNPU>;
  using CNPD = Sfr<typename P::CNPD>;
};
using ANSELA = PortSfrs<sfr::PortA>::ANSEL;
using TRISA = PortSfrs<sfr::PortA>::TRIS;
using PORTA = PortSfrs<sfr::PortA>::PORT;
using LATA = PortSfrs<sfr::PortA>::LAT;
using ODCA = PortSfrs<sfr::PortA>::ODC;
using CNPUA = PortSfrs<sfr::PortA>::CNPU;
using CNPDA = PortSfrs<sfr::PortA>::CNPD;
using ANSELB = PortSfrs<sfr::PortB>::ANSEL;
using TRISB = PortSfrs<sfr::PortB>::TRIS;
using PORTB = PortSfrs<sfr::PortB>::PORT;
using LATB = PortSfrs<sfr::PortB>::LAT;
using ODCB = PortSfrs<sfr::PortB>::ODC;
using CNPUB = PortSfrs<sfr::PortB>::CNPU;
using CNPDB = PortSfrs<sfr::PortB>::CNPD;
using ANSELC = PortSfrs<sfr::PortC>::ANSEL;  // 44-pin chip only
using TRISC = PortSfrs<sfr::PortC>::TRIS;
using PORTC = PortSfrs<sfr::PortC>::PORT;
using LATC = PortSfrs<sfr::PortC>::LAT;
using ODCC = PortSfrs<sfr::PortC>::ODC;
using CNPUC = PortSfrs<sfr::PortC>::CNPU;
using CNPDC = PortSfrs<sfr::PortC>::CNPD;

}  // namespace mxr
