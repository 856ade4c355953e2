// Display hardware on port C of the 44-pin chip: a window opened on a controller on the
// 8-bit bus (RC0 to RC7, D/C on RC8, write strobe on RC9), pixel bytes written into it,
// and a 16-bit word put onto port C and six port A pins at once. The host has made the
// pins digital outputs; nothing here checks the package.
#include "display.h"

#include "platform.hpp"

using namespace mxr;

namespace {

namespace bus = wiring::parallel_bus;

inline constexpr uint32_t kWr = 1u << bus::kWrBit;
inline constexpr uint32_t kDc = 1u << bus::kDcBit;
inline constexpr sfr::Bits<sfr::PortC::LAT> kStrobe{kWr};
// The bus word for a command byte (WR high, D/C low) and for a parameter or pixel byte.
inline constexpr uint32_t kCommandWord = kWr;
inline constexpr uint32_t kDataWord = kWr | kDc;

// One byte on the bus: the word on LATC, then WR low and high again, with no delay.
MXR_INLINE void bus_write(uint32_t word) {
  LATC::write(word);
  LATC::clr(kStrobe);
  LATC::set(kStrobe);
}

// The window's three commands, the two ranges' four bytes each after theirs: one loop
// writes all eleven bytes.
MXR_INLINE void open_window(int32_t xstart, int32_t xend, int32_t ystart, int32_t yend) {
  uint32_t parameters = dcs::range_parameters(static_cast<uint32_t>(xstart), static_cast<uint32_t>(xend));
  const uint32_t rows = dcs::range_parameters(static_cast<uint32_t>(ystart), static_cast<uint32_t>(yend));
  // The command counted at run time: peeled, the loop would be written out per command.
  for (uint32_t command = opaque(dcs::kColumnAddressSet);; ++command) {
    bus_write(kCommandWord | command);
    if (command == dcs::kMemoryWrite) break;
    for (int32_t k = 0; k < 4; ++k) {
      bus_write(kDataWord | parameters >> 24);
      parameters <<= 8;
    }
    parameters = rows;
  }
}

// An option_s char from which the landscape orientations reverse their columns.
inline constexpr int32_t kReversedColumnsFromCs = 7;

}  // namespace

extern "C" long long int defineregion(long long int* x, long long int* y, long long int* width,
                                      long long int* height) {
  const int32_t x1 = low_signed(x);
  const int32_t x2 = wrap_sub(wrap_add(x1, low_signed(width)), 1);
  const int32_t y1 = low_signed(y);
  const int32_t y2 = wrap_sub(wrap_add(y1, low_signed(height)), 1);
  const uint32_t hres = backend::load32(HResPtr());
  const uint32_t vres = backend::load32(VResPtr());
  const int32_t H = static_cast<int32_t>(hres > vres ? hres : vres);
  const int32_t V = static_cast<int32_t>(hres > vres ? vres : hres);
  const int32_t orientation = OptionsPtr()->DISPLAY_ORIENTATION;
  const bool reversed = OptionsPtr()->LCD_CS >= kReversedColumnsFromCs;

  // H - 1 - v and V - 1 - v.
  const auto from_h = [H](int32_t v) { return wrap_sub(wrap_sub(H, 1), v); };
  const auto from_v = [V](int32_t v) { return wrap_sub(wrap_sub(V, 1), v); };
  int32_t xstart, xend, ystart, yend;
  if (orientation == 1) {  // landscape
    xstart = reversed ? from_h(x2) : x1;
    xend = reversed ? from_h(x1) : x2;
    ystart = y1;
    yend = y2;
  } else if (orientation == 2) {  // portrait
    xstart = y1;
    xend = y2;
    ystart = from_v(x2);
    yend = from_v(x1);
  } else if (orientation == 3) {  // reversed landscape
    xstart = reversed ? x1 : from_h(x2);
    xend = reversed ? x2 : from_h(x1);
    ystart = from_v(y2);
    yend = from_v(y1);
  } else {  // reversed portrait, and every other value
    xstart = from_h(y2);
    xend = from_h(y1);
    ystart = x1;
    yend = x2;
  }
  open_window(xstart, xend, ystart, yend);
  return result_signed(OptionsPtr()->DISPLAY_ORIENTATION);
}

// The string's bytes as pixel bytes in string order. A last pixel the string ends inside
// is completed with zero bytes: no byte beyond the length is read.
extern "C" long long int DisplayRegion(unsigned char* C) {
  const CountedString s{C};
  const uint32_t num = s.length();
  const unsigned char* p = s.text();
  const unsigned char* const whole = p + (num - num % 3);
  if (p != whole) {
    do {  // tested at the bottom: one branch a pixel
      bus_write(kDataWord | p[0]);
      bus_write(kDataWord | p[1]);
      bus_write(kDataWord | p[2]);
      p += 3;
    } while (p != whole);
  }
  const uint32_t rest = num % 3;
  if (rest != 0) {
    bus_write(kDataWord | p[0]);
    bus_write(kDataWord | (rest == 2 ? p[1] : 0));
    bus_write(kDataWord);
  }
  return result_unsigned(num);
}

namespace {

namespace word = wiring::word_bus;
// Each port A lane's shift from the word's masked bits to its pins.
static_assert(word::kLanes[0].port == 'C' && word::kLanes[0].port_bit == 0 && word::kLanes[0].width == 10);
static_assert(word::kLanes[1].word_bit - word::kLanes[1].port_bit == 8 && word::kLanes[1].width == 2);
static_assert(word::kLanes[2].word_bit - word::kLanes[2].port_bit == 5 && word::kLanes[2].width == 4);
inline constexpr uint32_t kKeptPortA = 0xF873;  // every port A bit but the word's six
static_assert((kKeptPortA & word::port_a_mask()) == 0 && (kKeptPortA | word::port_a_mask()) == 0xFFFF);

}  // namespace

// Port C takes the whole value; then three read-modify-writes of LATA: the word's port A
// bits cleared, bits 11:10 to RA3:RA2, bits 15:12 to RA10:RA7.
extern "C" long long int pins(long long int* dataword) {
  uint32_t mydata = low_unsigned(dataword);
  LATC::write(mydata);
  LATA::write(LATA::read() & kKeptPortA);
  mydata &= 0xFC00;
  LATA::write(LATA::read() | ((mydata >> 8) & 0x000C));
  LATA::write(LATA::read() | ((mydata >> 5) & 0x0780));
  return 0;
}
