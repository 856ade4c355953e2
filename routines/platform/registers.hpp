// The chip's special function registers by their datasheet names (PIC32MX1xx/2xx,
// KSEG1 addresses). Registers marked with companions have CLR, SET and INV write-only
// twins at +4, +8 and +0xC.
#pragma once

#include "backend.hpp"

namespace mxr {

// A register without companions.
template <HostAddr A>
struct Reg {
  static constexpr HostAddr address = A;
  MXR_INLINE static uint32_t read() { return backend::load32(A); }
  MXR_INLINE static void write(uint32_t v) { backend::store32(A, v); }
};

// A register with CLR/SET/INV companions.
template <HostAddr A>
struct RegCSI : Reg<A> {
  MXR_INLINE static void clr(uint32_t mask) { backend::store32(A + 0x4, mask); }
  MXR_INLINE static void set(uint32_t mask) { backend::store32(A + 0x8, mask); }
  MXR_INLINE static void inv(uint32_t mask) { backend::store32(A + 0xC, mask); }
};

// A bit field of register R at bits Shift .. Shift + Width - 1.
template <class R, unsigned Shift, unsigned Width>
struct Field {
  static constexpr uint32_t mask = (Width >= 32 ? ~0u : ((1u << Width) - 1)) << Shift;
  MXR_INLINE static uint32_t read() { return (R::read() & mask) >> Shift; }
  // A read-modify-write of this field only (one read, one whole-register write).
  MXR_INLINE static void write(uint32_t v) { R::write((R::read() & ~mask) | ((v << Shift) & mask)); }
};

// A register at an address known only at run time (from the host's pin services).
MXR_INLINE uint32_t reg_read(HostAddr a) { return backend::load32(a); }
MXR_INLINE void reg_write(HostAddr a, uint32_t v) { backend::store32(a, v); }

// System (datasheet section 27 and 8)
using DEVID = Reg<0xBF80F220>;  // read-only: VER 31:28, DEVID 27:0
using CFGCON = Reg<0xBF80F200>;
using SYSKEY = RegCSI<0xBF80F230>;
using OSCCON = RegCSI<0xBF80F000>;
// Reference clock output (section 8.0, REFOCON)
struct REFOCON : RegCSI<0xBF80F020> {
  using RODIV = Field<REFOCON, 16, 15>;  // output = input / (2 * RODIV); 0 passes it through
  using ON = Field<REFOCON, 15, 1>;
  using OE = Field<REFOCON, 12, 1>;     // drives REFCLKO
  using ROSEL = Field<REFOCON, 0, 4>;
  static constexpr uint32_t kRoselSystemPll = 7;
};
using REFOTRIM = RegCSI<0xBF80F030>;

// Peripheral pin select outputs (section 11.3; no companions)
struct RPB6R : Reg<0xBF80FB44> {
  using RPB6 = Field<RPB6R, 0, 4>;
  static constexpr uint32_t kNone = 0;
  static constexpr uint32_t kRefclko = 7;  // output group 3
};

// ADC (section 17)
struct AD1CON1 : RegCSI<0xBF809000> {
  static constexpr uint32_t ON = 1u << 15;
  static constexpr uint32_t FORM_INTEGER16 = 0u << 8;  // FORM 10:8
  static constexpr uint32_t SSRC_AUTO = 7u << 5;       // SSRC 7:5: the counter ends sampling
  static constexpr uint32_t ASAM = 1u << 2;            // sampling restarts after each conversion
};
struct AD1CON2 : RegCSI<0xBF809010> {
  static constexpr unsigned VCFG_SHIFT = 13;  // VCFG 15:13
  static constexpr uint32_t BUFM = 1u << 1;   // two 8-word buffer halves
  static constexpr uint32_t ALTS = 1u << 0;   // alternate MUX A and MUX B
};
struct AD1CON3 : RegCSI<0xBF809020> {
  static constexpr uint32_t ADRC = 1u << 15;  // the converter's own RC clock
  static constexpr unsigned SAMC_SHIFT = 8;   // SAMC 12:8, sample time in TAD
};
struct AD1CHS : RegCSI<0xBF809040> {
  static constexpr unsigned CH0SA_SHIFT = 16;  // CH0SA 19:16
  static constexpr uint32_t kTemperatureInput = 13;
  static constexpr uint32_t kBandGapInput = 14;
};
using AD1CSSL = RegCSI<0xBF809050>;
using ADC1BUF0 = Reg<0xBF809070>;

// Comparators (section 19), CTMU (section 25)
using CVRCON = RegCSI<0xBF809800>;
struct CM1CON : RegCSI<0xBF80A000> {
  static constexpr uint32_t ON = 1u << 15;
  static constexpr uint32_t CREF = 1u << 4;      // + input: the comparator voltage reference
  static constexpr uint32_t CCH_IVREF = 3u << 0;  // - input: the band-gap reference
};
using CMSTAT = RegCSI<0xBF80A060>;
struct CTMUCON : RegCSI<0xBF80A200> {
  static constexpr uint32_t EDG2STAT = 1u << 25;  // edge states differ: the source runs
  static constexpr uint32_t ON = 1u << 15;
  static constexpr uint32_t IRNG_BASE = 1u << 0;  // IRNG 1:0 = 01, the base current range
};

// Timers (section 13, 14)
using T1CON = RegCSI<0xBF800600>;
using TMR1 = RegCSI<0xBF800610>;
using PR1 = RegCSI<0xBF800620>;
using T2CON = RegCSI<0xBF800800>;
using T4CON = RegCSI<0xBF800C00>;
using TMR4 = RegCSI<0xBF800C10>;
using PR4 = RegCSI<0xBF800C20>;

// SPI1 (section 23)
using SPI1CON = RegCSI<0xBF805800>;
using SPI1STAT = RegCSI<0xBF805810>;
using SPI1BUF = Reg<0xBF805820>;
using SPI1BRG = RegCSI<0xBF805830>;
using SPI1CON2 = RegCSI<0xBF805840>;

// Interrupt controller (section 7)
using INTCON = RegCSI<0xBF881000>;
using IFS0 = RegCSI<0xBF881030>;
using IFS1 = RegCSI<0xBF881040>;
using IEC0 = RegCSI<0xBF881060>;
using IEC1 = RegCSI<0xBF881070>;
// Flag and enable bits in IFS0 / IEC0 (table 7-1).
inline constexpr uint32_t kT4Interrupt = 1u << 19;
inline constexpr uint32_t kAD1Interrupt = 1u << 28;

// I/O ports (section 11): one block per port, 0x100 apart.
template <HostAddr Base>
struct PortRegs {
  using ANSEL = RegCSI<Base + 0x00>;
  using TRIS = RegCSI<Base + 0x10>;
  using PORT = RegCSI<Base + 0x20>;
  using LAT = RegCSI<Base + 0x30>;
  using ODC = RegCSI<Base + 0x40>;
};
using PORTA_REGS = PortRegs<0xBF886000>;
using PORTB_REGS = PortRegs<0xBF886100>;
using PORTC_REGS = PortRegs<0xBF886200>;  // 44-pin package only

}  // namespace mxr
