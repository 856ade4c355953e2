#include "data.h"
#include "platform.hpp"

using namespace mxr;

namespace {

// Register image read from the chip: byte 1 + k holds register k.
constexpr uint32_t kSeconds = 1, kMinutes = 2, kHours = 3, kDay = 5, kMonth = 6, kYear = 7;

// Register image written to the chip: its length byte, then the register address at which
// the write starts, then registers 0 to 15.
constexpr unsigned char kImageLength = 17;
MXR_INLINE uint32_t image_byte(uint32_t reg) { return 2 + reg; }

// A BCD register as two characters at text[at] (tens) and text[at + 1] (units). The
// whole high nibble is used: flag bits show as characters beyond 9.
MXR_INLINE void put_digits(unsigned char* text, uint32_t at, uint32_t bcd) {
  text[at] = static_cast<unsigned char>(0x30 + (bcd >> 4));
  text[at + 1] = static_cast<unsigned char>(0x30 + (bcd & 0x0F));
}

// Two characters at text[at] (tens) and text[at + 1] (units) as a BCD register.
MXR_INLINE unsigned char digits_at(const unsigned char* text, uint32_t at) {
  return static_cast<unsigned char>(((text[at] - 0x30u) << 4) | (text[at + 1] - 0x30u));
}

}  // namespace

// Registers to the time text hh:mm:ss and the date text dd-mm-20yy. The weekday is not
// read; nothing is checked.
extern "C" long long int rtcgetDS(unsigned char* i2c, unsigned char* t, unsigned char* d) {
  t[0] = 8;
  put_digits(t, 1, i2c[kHours]);
  t[3] = ':';
  put_digits(t, 4, i2c[kMinutes]);
  t[6] = ':';
  put_digits(t, 7, i2c[kSeconds]);

  d[0] = 10;
  put_digits(d, 1, i2c[kDay]);
  d[3] = '-';
  put_digits(d, 4, i2c[kMonth]);
  d[6] = '-';
  d[7] = '2';
  d[8] = '0';
  put_digits(d, 9, i2c[kYear]);
  return 0;
}

// The time and date texts to the image the host writes to the chip from register 0.
// Digits are taken from fixed positions: separators and the century are not looked at.
// Registers 7 to 14 get fixed values. Only bytes 0 to 16 are written: byte 17, which the
// length byte also counts (register 15), keeps what the host's string held there.
extern "C" long long int rtcsetDS(unsigned char* i2c, unsigned char* t, unsigned char* d) {
  i2c[0] = kImageLength;
  i2c[1] = 0;
  i2c[image_byte(0)] = digits_at(t, 7);
  i2c[image_byte(1)] = digits_at(t, 4);
  i2c[image_byte(2)] = digits_at(t, 1);
  i2c[image_byte(3)] = 1;  // weekday
  i2c[image_byte(4)] = digits_at(d, 1);
  i2c[image_byte(5)] = digits_at(d, 4);
  i2c[image_byte(6)] = digits_at(d, 9);
  for (uint32_t reg = 7; reg <= 12; ++reg) i2c[image_byte(reg)] = 0;
  i2c[image_byte(13)] = 4;
  i2c[image_byte(14)] = 0;
  return 0;
}
