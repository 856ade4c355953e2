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

// A register at an address known only at run time (from the host's pin services).
MXR_INLINE uint32_t reg_read(HostAddr a) { return backend::load32(a); }
MXR_INLINE void reg_write(HostAddr a, uint32_t v) { backend::store32(a, v); }

// System (datasheet section 27 and 8)
using DEVID = Reg<0xBF80F220>;  // read-only: VER 31:28, DEVID 27:0
using CFGCON = Reg<0xBF80F200>;
using SYSKEY = RegCSI<0xBF80F230>;
using OSCCON = RegCSI<0xBF80F000>;
using REFOCON = RegCSI<0xBF80F020>;
using REFOTRIM = RegCSI<0xBF80F030>;

// Peripheral pin select outputs (no companions)
using RPB6R = Reg<0xBF80FB44>;

// ADC (section 17)
using AD1CON1 = RegCSI<0xBF809000>;
using AD1CON2 = RegCSI<0xBF809010>;
using AD1CON3 = RegCSI<0xBF809020>;
using AD1CHS = RegCSI<0xBF809040>;
using AD1CSSL = RegCSI<0xBF809050>;
using ADC1BUF0 = Reg<0xBF809070>;

// Comparators, CTMU
using CVRCON = RegCSI<0xBF809800>;
using CM1CON = RegCSI<0xBF80A000>;
using CMSTAT = RegCSI<0xBF80A060>;
using CTMUCON = RegCSI<0xBF80A200>;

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
