// The chip's special function registers by their datasheet names (PIC32MX1xx/2xx, KSEG1
// addresses), their fields and codes, and the interrupt sources' flag and enable bits.
// Registers have CLR/SET/INV companions unless declared with `false`.
#pragma once

#include "register_types.hpp"

namespace mxr::sfr {

// The SFR window (physical 0x1F800000).
inline constexpr Address kSfrBase = 0xBF800000;
inline constexpr uint32_t kSfrSize = 0x100000;

// ---- System: device identification, configuration, oscillator (sections 27, 8)

struct DEVID : Register<0xBF80F220, false> {  // read-only; its reset value is the part's
  static constexpr const char* kName = "DEVID";
  static constexpr Field<DEVID, 28, 4> VER{};
  static constexpr Field<DEVID, 0, 28> ID{};  // the datasheet's DEVID field
  static constexpr uint32_t kReadOnly = mask_of(VER, ID);
};
struct CFGCON : Register<0xBF80F200, false> {
  static constexpr const char* kName = "CFGCON";
  static constexpr Field<CFGCON, 13> IOLOCK{};
  static constexpr Field<CFGCON, 12> PMDLOCK{};
  static constexpr Field<CFGCON, 3> JTAGEN{};
  static constexpr Field<CFGCON, 1> BIT1{};  // set at reset; no source names it
  static constexpr Field<CFGCON, 0> TDOEN{};
  static constexpr uint32_t kReset = 0x000B;
  static constexpr uint32_t kReadWrite = mask_of(IOLOCK, PMDLOCK, JTAGEN, BIT1, TDOEN);
};
struct SYSKEY : Register<0xBF80F230> {
  static constexpr uint32_t kUnlock1 = 0xAA996655;  // after a write of 0
  static constexpr uint32_t kUnlock2 = 0x556699AA;
};
struct OSCCON : Register<0xBF80F000> {  // writes need the SYSKEY unlock
  static constexpr const char* kName = "OSCCON";
  static constexpr Field<OSCCON, 21> PBDIVRDY{};
  static constexpr Field<OSCCON, 19, 2> PBDIV{};  // PBCLK = SYSCLK / (1 << PBDIV)
};

// Reference clock output.
struct REFOCON : Register<0xBF80F020> {
  static constexpr const char* kName = "REFOCON";
  static constexpr Field<REFOCON, 16, 15> RODIV{};  // output = input / (2 * RODIV); 0 passes it through
  static constexpr Field<REFOCON, 15> ON{};
  static constexpr Field<REFOCON, 13> SIDL{};
  static constexpr Field<REFOCON, 12> OE{};  // drives REFCLKO
  static constexpr Field<REFOCON, 11> RSLP{};
  static constexpr Field<REFOCON, 9> DIVSWEN{};
  static constexpr Field<REFOCON, 8> ACTIVE{};
  static constexpr Field<REFOCON, 0, 4> ROSEL{};
  // ROSEL codes.
  static constexpr uint32_t kRoselSysclk = 0;
  static constexpr uint32_t kRoselPbclk = 1;
  static constexpr uint32_t kRoselPosc = 2;
  static constexpr uint32_t kRoselFrc = 3;
  static constexpr uint32_t kRoselLprc = 4;
  static constexpr uint32_t kRoselSosc = 5;
  static constexpr uint32_t kRoselUsbPll = 6;
  static constexpr uint32_t kRoselSystemPll = 7;
  static constexpr uint32_t kRoselRefclki = 8;
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(RODIV, ON, SIDL, OE, RSLP, DIVSWEN, ROSEL);
  static constexpr uint32_t kReadOnly = mask_of(ACTIVE);
};
struct REFOTRIM : Register<0xBF80F030> {
  static constexpr const char* kName = "REFOTRIM";
  static constexpr Field<REFOTRIM, 23, 9> ROTRIM{};  // adds ROTRIM / 512 to RODIV
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(ROTRIM);
};

// ---- Peripheral pin select outputs (section 11.3): RPxnR, value in bits 3:0, no
// companions, writable while CFGCON.IOLOCK is clear.

inline constexpr Address kPpsOutputBase = 0xBF80FB00;
// The RPxnR register of a port pin: RPAn at k = n, RPBn at 11 + n, RPCn at 27 + n.
constexpr Address pps_output(char port, unsigned bit) {
  const unsigned k = port == 'A' ? bit : port == 'B' ? 11 + bit : 27 + bit;
  return kPpsOutputBase + 4 * k;
}

struct RPB6R : Register<pps_output('B', 6), false> {
  static constexpr const char* kName = "RPB6R";
  static constexpr Field<RPB6R, 0, 4> RPB6{};
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(RPB6);
  // Output group 3 codes.
  static constexpr uint32_t kNone = 0;
  static constexpr uint32_t kSdo1 = 3;
  static constexpr uint32_t kSdo2 = 4;
  static constexpr uint32_t kOc4 = 5;
  static constexpr uint32_t kOc5 = 6;
  static constexpr uint32_t kRefclko = 7;
};

// ---- ADC (section 17)

struct AD1CON1 : Register<0xBF809000> {
  static constexpr const char* kName = "AD1CON1";
  static constexpr Field<AD1CON1, 15> ON{};
  static constexpr Field<AD1CON1, 13> SIDL{};
  static constexpr Field<AD1CON1, 8, 3> FORM{};
  static constexpr Field<AD1CON1, 5, 3> SSRC{};
  static constexpr Field<AD1CON1, 4> CLRASAM{};
  static constexpr Field<AD1CON1, 2> ASAM{};  // sampling restarts after each conversion
  static constexpr Field<AD1CON1, 1> SAMP{};
  static constexpr Field<AD1CON1, 0> DONE{};
  static constexpr uint32_t kFormInteger16 = 0;  // unsigned 16-bit integer
  static constexpr uint32_t kSsrcAuto = 7;       // the internal counter ends sampling
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(ON, SIDL, FORM, SSRC, CLRASAM, ASAM, SAMP, DONE);
};
struct AD1CON2 : Register<0xBF809010> {
  static constexpr const char* kName = "AD1CON2";
  static constexpr Field<AD1CON2, 13, 3> VCFG{};  // 0 AVDD/AVSS, 1 VREF+/AVSS, 2 AVDD/VREF-, 3 VREF+/VREF-
  static constexpr Field<AD1CON2, 12> OFFCAL{};
  static constexpr Field<AD1CON2, 10> CSCNA{};
  static constexpr Field<AD1CON2, 7> BUFS{};
  static constexpr Field<AD1CON2, 2, 4> SMPI{};
  static constexpr Field<AD1CON2, 1> BUFM{};  // two 8-word buffer halves
  static constexpr Field<AD1CON2, 0> ALTS{};  // alternate MUX A and MUX B
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(VCFG, OFFCAL, CSCNA, SMPI, BUFM, ALTS);
  static constexpr uint32_t kReadOnly = mask_of(BUFS);
};
struct AD1CON3 : Register<0xBF809020> {
  static constexpr const char* kName = "AD1CON3";
  static constexpr Field<AD1CON3, 15> ADRC{};  // the converter's own RC clock
  static constexpr Field<AD1CON3, 8, 5> SAMC{};  // sample time in TAD
  static constexpr Field<AD1CON3, 0, 8> ADCS{};  // TAD = 2 * TPB * (ADCS + 1)
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(ADRC, SAMC, ADCS);
};
struct AD1CHS : Register<0xBF809040> {
  static constexpr const char* kName = "AD1CHS";
  static constexpr Field<AD1CHS, 31> CH0NB{};
  static constexpr Field<AD1CHS, 24, 4> CH0SB{};
  static constexpr Field<AD1CHS, 23> CH0NA{};
  static constexpr Field<AD1CHS, 16, 4> CH0SA{};
  // Internal inputs (CH0SA / CH0SB codes); 0 to 12 are the ANx pins.
  static constexpr uint32_t kTemperatureInput = 13;  // the CTMU temperature diode
  static constexpr uint32_t kBandGapInput = 14;      // IVREF
  static constexpr uint32_t kOpenInput = 15;
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(CH0NB, CH0SB, CH0NA, CH0SA);
};
struct AD1CSSL : Register<0xBF809050> {
  static constexpr const char* kName = "AD1CSSL";
  static constexpr Field<AD1CSSL, 0, 16> CSSL{};
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(CSSL);
};
// ADC1BUF0 to ADC1BUFF: 16 result words, no companions.
inline constexpr unsigned kAdcBufferWords = 16;
constexpr Address adc1buf(unsigned n) { return 0xBF809070 + 0x10 * n; }
using ADC1BUF0 = Register<adc1buf(0), false>;

// ---- Comparators (section 19), CTMU (section 25)

struct CVRCON : Register<0xBF809800> {};
// CM1CON, CM2CON, CM3CON.
constexpr Address cmcon(unsigned n) { return 0xBF80A000 + 0x10 * (n - 1); }
template <unsigned N>
struct CMxCON : Register<cmcon(N)> {
  static constexpr char kName[] = {'C', 'M', static_cast<char>('0' + N), 'C', 'O', 'N', '\0'};
  static constexpr Field<CMxCON, 15> ON{};
  static constexpr Field<CMxCON, 14> COE{};
  static constexpr Field<CMxCON, 13> CPOL{};
  static constexpr Field<CMxCON, 8> COUT{};  // read-only
  static constexpr Field<CMxCON, 6, 2> EVPOL{};
  static constexpr Field<CMxCON, 4> CREF{};  // + input: the comparator voltage reference
  static constexpr Field<CMxCON, 0, 2> CCH{};
  static constexpr uint32_t kCchIvref = 3;  // - input: the band-gap reference
  static constexpr uint32_t kReset = 0x00C3;
  static constexpr uint32_t kReadWrite = mask_of(ON, COE, CPOL, EVPOL, CREF, CCH);
  static constexpr uint32_t kReadOnly = mask_of(COUT);
};
using CM1CON = CMxCON<1>;
using CM2CON = CMxCON<2>;
using CM3CON = CMxCON<3>;
struct CMSTAT : Register<0xBF80A060> {};

struct CTMUCON : Register<0xBF80A200> {
  static constexpr const char* kName = "CTMUCON";
  static constexpr Field<CTMUCON, 31> EDG1MOD{};
  static constexpr Field<CTMUCON, 30> EDG1POL{};
  static constexpr Field<CTMUCON, 26, 4> EDG1SEL{};
  static constexpr Field<CTMUCON, 25> EDG2STAT{};
  static constexpr Field<CTMUCON, 24> EDG1STAT{};
  static constexpr Field<CTMUCON, 23> EDG2MOD{};
  static constexpr Field<CTMUCON, 22> EDG2POL{};
  static constexpr Field<CTMUCON, 18, 4> EDG2SEL{};
  static constexpr Field<CTMUCON, 15> ON{};
  static constexpr Field<CTMUCON, 13> CTMUSIDL{};
  static constexpr Field<CTMUCON, 12> TGEN{};
  static constexpr Field<CTMUCON, 11> EDGEN{};
  static constexpr Field<CTMUCON, 10> EDGSEQEN{};
  static constexpr Field<CTMUCON, 9> IDISSEN{};
  static constexpr Field<CTMUCON, 8> CTTRIG{};
  static constexpr Field<CTMUCON, 2, 6> ITRIM{};  // signed
  static constexpr Field<CTMUCON, 0, 2> IRNG{};
  // IRNG codes: the base current and its multiples.
  static constexpr uint32_t kIrng1000x = 0;
  static constexpr uint32_t kIrngBase = 1;
  static constexpr uint32_t kIrng10x = 2;
  static constexpr uint32_t kIrng100x = 3;
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite =
      mask_of(EDG1MOD, EDG1POL, EDG1SEL, EDG2STAT, EDG1STAT, EDG2MOD, EDG2POL, EDG2SEL, ON, CTMUSIDL, TGEN,
              EDGEN, EDGSEQEN, IDISSEN, CTTRIG, ITRIM, IRNG);
};

// ---- Timers (sections 13, 14): TxCON, TMRx at +0x10, PRx at +0x20.

inline constexpr uint32_t kPeriodReset = 0xFFFF;  // PRx after reset

struct T1CON : Register<0xBF800600> {
  static constexpr const char* kName = "T1CON";
  static constexpr Field<T1CON, 15> ON{};
  static constexpr Field<T1CON, 13> SIDL{};
  static constexpr Field<T1CON, 12> TWDIS{};
  static constexpr Field<T1CON, 11> TWIP{};
  static constexpr Field<T1CON, 7> TGATE{};
  static constexpr Field<T1CON, 4, 2> TCKPS{};
  static constexpr Field<T1CON, 2> TSYNC{};
  static constexpr Field<T1CON, 1> TCS{};
  // The prescale of each TCKPS code (a lookup for the bench; routines use codes).
  static constexpr uint16_t kPrescale[4] = {1, 8, 64, 256};
};
struct TMR1 : Register<T1CON::address + 0x10> {
  static constexpr const char* kName = "TMR1";
};
struct PR1 : Register<T1CON::address + 0x20> {
  static constexpr const char* kName = "PR1";
};

// Timers 2 to 5 share one layout.
constexpr Address txcon(unsigned n) { return 0xBF800800 + 0x200 * (n - 2); }
template <unsigned N>
struct TxCON : Register<txcon(N)> {
  static constexpr char kName[] = {'T', static_cast<char>('0' + N), 'C', 'O', 'N', '\0'};
  static constexpr Field<TxCON, 15> ON{};
  static constexpr Field<TxCON, 13> SIDL{};
  static constexpr Field<TxCON, 7> TGATE{};
  static constexpr Field<TxCON, 4, 3> TCKPS{};
  static constexpr Field<TxCON, 3> T32{};  // T2 and T4 only: pairs with the next timer
  static constexpr Field<TxCON, 1> TCS{};
  static constexpr uint16_t kPrescale[8] = {1, 2, 4, 8, 16, 32, 64, 256};
};
template <unsigned N>
struct TMRx : Register<txcon(N) + 0x10> {
  static constexpr char kName[] = {'T', 'M', 'R', static_cast<char>('0' + N), '\0'};
};
template <unsigned N>
struct PRx : Register<txcon(N) + 0x20> {
  static constexpr char kName[] = {'P', 'R', static_cast<char>('0' + N), '\0'};
};
using T2CON = TxCON<2>;
using TMR2 = TMRx<2>;
using PR2 = PRx<2>;
using T4CON = TxCON<4>;
using TMR4 = TMRx<4>;
using PR4 = PRx<4>;

// ---- SPI1 (section 23)

struct SPI1CON : Register<0xBF805800> {
  static constexpr const char* kName = "SPI1CON";
  static constexpr Field<SPI1CON, 16> ENHBUF{};  // writable only while ON is clear
  static constexpr Field<SPI1CON, 15> ON{};
  static constexpr Field<SPI1CON, 11> MODE32{};
  static constexpr Field<SPI1CON, 10> MODE16{};
  static constexpr Field<SPI1CON, 9> SMP{};
  static constexpr Field<SPI1CON, 8> CKE{};
  static constexpr Field<SPI1CON, 7> SSEN{};
  static constexpr Field<SPI1CON, 6> CKP{};
  static constexpr Field<SPI1CON, 5> MSTEN{};
};
struct SPI1STAT : Register<0xBF805810> {
  static constexpr const char* kName = "SPI1STAT";
  static constexpr Field<SPI1STAT, 24, 5> RXBUFELM{};
  static constexpr Field<SPI1STAT, 16, 5> TXBUFELM{};
  static constexpr Field<SPI1STAT, 12> FRMERR{};
  static constexpr Field<SPI1STAT, 11> SPIBUSY{};
  static constexpr Field<SPI1STAT, 8> SPITUR{};
  static constexpr Field<SPI1STAT, 7> SRMT{};
  static constexpr Field<SPI1STAT, 6> SPIROV{};
  static constexpr Field<SPI1STAT, 5> SPIRBE{};
  static constexpr Field<SPI1STAT, 3> SPITBE{};
  static constexpr Field<SPI1STAT, 1> SPITBF{};
  static constexpr Field<SPI1STAT, 0> SPIRBF{};
  static constexpr uint32_t kReset = 0x0008;  // SPITBE
};
struct SPI1BUF : Register<0xBF805820, false> {
  static constexpr const char* kName = "SPI1BUF";
};
// SCK1 is a fixed pin (SDO1 and SDI1 go through the peripheral pin select).
inline constexpr char kSck1Port = 'B';
inline constexpr unsigned kSck1Bit = 14;
struct SPI1BRG : Register<0xBF805830> {  // FSCK = PBCLK / (2 * (BRG + 1))
  static constexpr const char* kName = "SPI1BRG";
  static constexpr Field<SPI1BRG, 0, 13> BRG{};
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = mask_of(BRG);
};
struct SPI1CON2 : Register<0xBF805840> {
  static constexpr const char* kName = "SPI1CON2";
  static constexpr uint32_t kReset = 0;
  static constexpr uint32_t kReadWrite = ~0u;  // held as written: the bench models none of it
};

// ---- Interrupt controller (section 7)

struct INTCON : Register<0xBF881000> {
  static constexpr Field<INTCON, 12> MVEC{};
};

// An interrupt source: its flag bit in IFSn and enable bit in IECn (table 7-1).
struct Interrupt {
  uint8_t index;  // n of IFSn / IECn
  uint8_t bit;
};
namespace irq {
inline constexpr Interrupt kT1{0, 4};
inline constexpr Interrupt kT4{0, 19};
inline constexpr Interrupt kT5{0, 24};   // also the 32-bit T4/T5 pair
inline constexpr Interrupt kAD1{0, 28};  // IFS0 on this chip, not IFS1 as on other families
inline constexpr Interrupt kCMP1{1, 0};
inline constexpr Interrupt kSPI1E{1, 4};
inline constexpr Interrupt kSPI1RX{1, 5};
inline constexpr Interrupt kSPI1TX{1, 6};
inline constexpr Interrupt kCTMU{1, 27};
}  // namespace irq

inline constexpr unsigned kInterruptWords = 2;  // IFS0/IFS1, IEC0/IEC1
constexpr Address ifs(unsigned n) { return 0xBF881030 + 0x10 * n; }
constexpr Address iec(unsigned n) { return 0xBF881060 + 0x10 * n; }

struct IFS0 : Register<ifs(0)> {
  static constexpr Field<IFS0, irq::kT1.bit> T1IF{};
  static constexpr Field<IFS0, irq::kT4.bit> T4IF{};
  static constexpr Field<IFS0, irq::kT5.bit> T5IF{};
  static constexpr Field<IFS0, irq::kAD1.bit> AD1IF{};
};
struct IFS1 : Register<ifs(1)> {
  static constexpr Field<IFS1, irq::kCMP1.bit> CMP1IF{};
  static constexpr Field<IFS1, irq::kSPI1E.bit> SPI1EIF{};
  static constexpr Field<IFS1, irq::kSPI1RX.bit> SPI1RXIF{};
  static constexpr Field<IFS1, irq::kSPI1TX.bit> SPI1TXIF{};
  static constexpr Field<IFS1, irq::kCTMU.bit> CTMUIF{};
};
struct IEC0 : Register<iec(0)> {
  static constexpr Field<IEC0, irq::kT1.bit> T1IE{};
  static constexpr Field<IEC0, irq::kT4.bit> T4IE{};
  static constexpr Field<IEC0, irq::kT5.bit> T5IE{};
  static constexpr Field<IEC0, irq::kAD1.bit> AD1IE{};
};
struct IEC1 : Register<iec(1)> {
  static constexpr Field<IEC1, irq::kCMP1.bit> CMP1IE{};
  static constexpr Field<IEC1, irq::kSPI1E.bit> SPI1EIE{};
  static constexpr Field<IEC1, irq::kSPI1RX.bit> SPI1RXIE{};
  static constexpr Field<IEC1, irq::kSPI1TX.bit> SPI1TXIE{};
  static constexpr Field<IEC1, irq::kCTMU.bit> CTMUIE{};
};
static_assert(irq::kT1.index == 0 && irq::kT4.index == 0 && irq::kT5.index == 0 && irq::kAD1.index == 0);
static_assert(irq::kCMP1.index == 1 && irq::kSPI1E.index == 1 && irq::kSPI1RX.index == 1 &&
              irq::kSPI1TX.index == 1 && irq::kCTMU.index == 1);

// Bus matrix.
struct BMXCON : Register<0xBF882000> {
  static constexpr Field<BMXCON, 6> BMXWSDRM{};
};

// ---- I/O ports (section 11): one block per port, 0x100 apart; bit n of each register
// is port pin n. Port C exists on the 44-pin chip only.

enum class PortRegister : Address {
  ANSEL = 0x00,
  TRIS = 0x10,
  PORT = 0x20,
  LAT = 0x30,
  ODC = 0x40,
  CNPU = 0x50,
  CNPD = 0x60,
  CNCON = 0x70,
  CNEN = 0x80,
  CNSTAT = 0x90,
};
// A port register's name without its port letter: TRIS for TRISA, TRISB and TRISC.
constexpr const char* port_register_stem(PortRegister r) {
  switch (r) {
    case PortRegister::ANSEL: return "ANSEL";
    case PortRegister::TRIS: return "TRIS";
    case PortRegister::PORT: return "PORT";
    case PortRegister::LAT: return "LAT";
    case PortRegister::ODC: return "ODC";
    case PortRegister::CNPU: return "CNPU";
    case PortRegister::CNPD: return "CNPD";
    case PortRegister::CNCON: return "CNCON";
    case PortRegister::CNEN: return "CNEN";
    case PortRegister::CNSTAT: return "CNSTAT";
  }
  return "";
}
inline constexpr PortRegister kPortRegisters[] = {
    PortRegister::ANSEL, PortRegister::TRIS,  PortRegister::PORT,  PortRegister::LAT,   PortRegister::ODC,
    PortRegister::CNPU,  PortRegister::CNPD,  PortRegister::CNCON, PortRegister::CNEN,  PortRegister::CNSTAT};
inline constexpr char kFirstPort = 'A';
inline constexpr char kLastPort = 'C';
constexpr Address port_register(char port, PortRegister r) {
  return 0xBF886000 + 0x100 * static_cast<Address>(port - kFirstPort) + static_cast<Address>(r);
}

template <char P>
struct Port {
  using ANSEL = Register<port_register(P, PortRegister::ANSEL)>;
  using TRIS = Register<port_register(P, PortRegister::TRIS)>;
  using PORT = Register<port_register(P, PortRegister::PORT)>;
  using LAT = Register<port_register(P, PortRegister::LAT)>;
  using ODC = Register<port_register(P, PortRegister::ODC)>;
  using CNPU = Register<port_register(P, PortRegister::CNPU)>;
  using CNPD = Register<port_register(P, PortRegister::CNPD)>;
  using CNCON = Register<port_register(P, PortRegister::CNCON)>;
  using CNEN = Register<port_register(P, PortRegister::CNEN)>;
  using CNSTAT = Register<port_register(P, PortRegister::CNSTAT)>;
};
using PortA = Port<'A'>;
using PortB = Port<'B'>;
using PortC = Port<'C'>;

// Reset values of the ports that differ from 0 (TRIS bits of absent pins read 0).
inline constexpr uint32_t kAnselaReset = 0x0003;
inline constexpr uint32_t kAnselcReset = 0x000F;
inline constexpr uint32_t kTrisaReset44 = 0x079F;
inline constexpr uint32_t kTriscReset = 0x03FF;

}  // namespace mxr::sfr
