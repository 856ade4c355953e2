// Pixels streamed to a display controller on SPI1: a whole rectangle in one call, or a
// window opened, filled string by string and closed. SPI1 is the host's, set up as an
// 8-bit master in enhanced buffer mode; these routines only write and read SPI1BUF and
// read SPI1STAT.
#include "display.h"

#include "platform.hpp"

using namespace mxr;

namespace {

// A pin as the routines drive it: its mask and the port registers where writing the mask
// drives it low and high. Worked out afresh on every call from the host's pin services.
struct PinHandle {
  uint32_t mask;
  HostAddr clrport;
  HostAddr setport;
};

// 1 shifted by the pin's bit number, as the processor shifts (by the low five bits).
MXR_INLINE uint32_t pin_mask(int32_t pin) {
  return 1u << (static_cast<uint32_t>(PinBitNumber(pin)) & 31);
}

MXR_INLINE void drive_low(const PinHandle& p) { reg_write(p.clrport, p.mask); }
MXR_INLINE void drive_high(const PinHandle& p) { reg_write(p.setport, p.mask); }

// One byte: written, completely shifted out (SRMT), and the byte received meanwhile read
// and dropped, so the receive side never overflows. No time limit: SPI1 is the host's and
// always enabled.
MXR_INLINE void spi_write(uint32_t byte) { SPI1BUF::write(byte); }
MXR_INLINE void spi_complete() {
  while (SPI1STAT::read(SPI1STAT::SRMT) == 0) {
  }
  (void)SPI1BUF::read();
}
MXR_INLINE void spi_send(uint32_t byte) {
  spi_write(byte);
  spi_complete();
}
// The bytes from p up to end (p < end), each as spi_send sends one, the next loaded while
// one shifts.
MXR_INLINE void spi_send_all(const unsigned char* p, const unsigned char* end) {
  backend::send_bytes_polled<SPI1BUF::address, SPI1STAT::address, SPI1STAT::SRMT.mask>(p, end);
}

MXR_INLINE void send_command(const PinHandle& dc, uint32_t command) {
  drive_low(dc);
  spi_send(command);
}

// A parameter byte, D/C driven high before it.
MXR_INLINE void send_parameter(const PinHandle& dc, uint32_t byte) {
  drive_high(dc);
  spi_send(byte);
}

// The parameters of the range of count addresses from first.
MXR_INLINE uint32_t range_of(int32_t first, int32_t count) {
  return dcs::range_parameters(static_cast<uint32_t>(first),
                               static_cast<uint32_t>(wrap_sub(wrap_add(first, count), 1)));
}

// Chip select low, the window's columns and rows, memory write; ends with D/C high. One
// loop sends all eleven bytes, so the byte's wait is written once.
MXR_INLINE void open_window(const PinHandle& cs, const PinHandle& dc, long long int* x,
                            long long int* y, int32_t width, int32_t height) {
  drive_low(cs);
  uint32_t parameters = range_of(low_signed(x), width);
  const uint32_t rows = range_of(low_signed(y), height);
  for (uint32_t command = dcs::kColumnAddressSet;; ++command) {
    send_command(dc, command);
    if (command == dcs::kMemoryWrite) break;
    for (int32_t k = 0; k < 4; ++k) {
      send_parameter(dc, parameters >> 24);
      parameters <<= 8;
    }
    parameters = rows;
  }
  drive_high(dc);
}

// One 24-bit colour as the controller's 16-bit pixel: the top 5, 6 and 5 bits of the
// three bytes, sent high byte first.
MXR_INLINE uint32_t rgb565(uint32_t b0, uint32_t b1, uint32_t b2) {
  return ((b0 << 8) & 0xF800) | ((b1 << 3) & 0xFFE0) | (b2 >> 3);
}

// The pixel whose triple starts at byte a of the string; bytes past its end count as 0.
MXR_INLINE uint32_t pixel_at(const CountedString& s, uint32_t a) {
  const uint32_t num = s.length();
  return rgb565(s.byte(a), a + 1 <= num ? s.byte(a + 1) : 0, a + 2 <= num ? s.byte(a + 2) : 0);
}

}  // namespace

extern "C" long long int DisplayBitmap(long long int* cd, long long int* cs, char* C, long long int* x,
                                       long long int* y, long long int* w, long long int* h) {
  const int32_t cdpin = low_signed(cd);
  const int32_t cspin = low_signed(cs);
  kept_in_memory(C);  // used only after the six host calls
  kept_in_memory(x);
  PinHandle csh, dch;
  csh.mask = pin_mask(cspin);
  dch.mask = pin_mask(cdpin);
  csh.clrport = PinPortRegister(cspin, kPortClearRegister);
  csh.setport = PinPortRegister(cspin, kPortSetRegister);
  dch.setport = PinPortRegister(cdpin, kPortSetRegister);
  dch.clrport = PinPortRegister(cdpin, kPortClearRegister);

  const int32_t width = low_signed(w);
  const int32_t height = low_signed(h);
  open_window(csh, dch, x, y, width, height);
  const int32_t num = wrap_mul(2, wrap_mul(width, height));
  if (num > 0) {  // whole pixels: num is even
    const unsigned char* p = reinterpret_cast<const unsigned char*>(C);
    spi_send_all(p, p + num);
  }
  drive_high(csh);
  return 0;
}

extern "C" long long int SetRegion(long long int* x, long long int* y, long long int* w, long long int* h) {
  const int32_t cspin = OptionsPtr()->LCD_CS;
  const int32_t cdpin = OptionsPtr()->LCD_CD;
  kept_in_memory(x);  // used only after the five host calls
  kept_in_memory(y);
  kept_in_memory(w);
  kept_in_memory(h);
  PinHandle csh, dch;
  csh.mask = pin_mask(cspin);
  dch.mask = pin_mask(cdpin);
  csh.clrport = PinPortRegister(cspin, kPortClearRegister);
  csh.setport = 0;  // chip select stays low: CompleteDisplay raises it
  dch.setport = PinPortRegister(cdpin, kPortSetRegister);
  dch.clrport = PinPortRegister(cdpin, kPortClearRegister);
  open_window(csh, dch, x, y, low_signed(w), low_signed(h));
  return result_signed(OptionsPtr()->LCD_CD);
}

// A string's pixels, three bytes each. A last pixel the string ends inside is completed
// with zero bytes: no byte beyond the length is read. The next pixel is packed while the
// low byte of the one before is on the wire.
extern "C" long long int DisplayBuffer(unsigned char* C) {
  const CountedString s{C};
  const uint32_t num = s.length();
  if (num == 0) return 0;
  uint32_t rgb = pixel_at(s, 1);
  for (uint32_t a = 1;;) {
    spi_send(rgb >> 8);
    spi_write(rgb & 0xFF);
    a += 3;
    const bool more = a <= num;
    if (more) rgb = pixel_at(s, a);
    spi_complete();
    if (!more) break;
  }
  return result_unsigned(num);
}

extern "C" long long int CompleteDisplay() {
  const int32_t cspin = OptionsPtr()->LCD_CS;
  const uint32_t mask = pin_mask(cspin);
  reg_write(PinPortRegister(cspin, kPortSetRegister), mask);
  return 0;
}
