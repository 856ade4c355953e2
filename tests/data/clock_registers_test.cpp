// The clock chip's register image and the host's time and date texts: rtcgetDS, rtcsetDS.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/data/past_the_end.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::HostValue;
using Bytes = std::vector<uint8_t>;

class ClockRegisters : public OnEngine {
 protected:
  struct Texts {
    std::string time, date;
  };

  // Registers 0 to 6 as the host reads them from the chip, behind a length byte.
  Texts get(const Bytes& registers) {
    Bytes image = registers;
    image.insert(image.begin(), static_cast<uint8_t>(registers.size()));
    const HostValue i2c = b().new_bytes(image);
    const HostValue t = b().new_bytes(Bytes(9, 0xEE));
    const HostValue d = b().new_bytes(Bytes(11, 0xEE));
    const PastTheEnd after_t(b(), t), after_d(b(), d);
    EXPECT_EQ(b().call("rtcgetDS", {i2c, t, d}).value, 0u);
    EXPECT_TRUE(after_t.untouched());
    EXPECT_TRUE(after_d.untouched());
    EXPECT_EQ(b().bytes_of(i2c), image);
    // Both texts have fixed lengths: the length byte, then the text.
    const Bytes time = b().bytes_of(t), date = b().bytes_of(d);
    EXPECT_EQ(time[0], 8);
    EXPECT_EQ(date[0], 10);
    return {std::string(time.begin() + 1, time.end()), std::string(date.begin() + 1, date.end())};
  }

  // The image the host writes to the chip: bytes 0 to 16, nothing past them. The host's
  // string may be shorter than its length byte says (byte 17 is never written).
  Bytes set(const std::string& time, const std::string& date) {
    const HostValue i2c = b().new_bytes(Bytes(17, 0xEE));
    const PastTheEnd after(b(), i2c);
    EXPECT_EQ(b().call("rtcsetDS", {i2c, b().new_string(time), b().new_string(date)}).value, 0u);
    EXPECT_TRUE(after.untouched());
    return b().bytes_of(i2c);
  }
};

TEST_P(ClockRegisters, RegistersBecomeTimeAndDateTexts) {
  for (uint8_t weekday : {1, 7, 0xFF}) {  // the weekday is not read
    const Texts t = get({0x45, 0x30, 0x23, weekday, 0x31, 0x12, 0x24});
    EXPECT_EQ(t.time, "23:30:45");
    EXPECT_EQ(t.date, "31-12-2024");
  }
  EXPECT_EQ(get({0x00, 0x00, 0x00, 1, 0x01, 0x01, 0x00}).date, "01-01-2000");
}

TEST_P(ClockRegisters, FlagBitsShowAsCharacters) {
  // Nothing is masked: a set oscillator flag (seconds bit 7), 12-hour mode flags in the
  // hours and out-of-range nibbles all come through the formula.
  const Texts t = get({0x80, 0xA5, 0x72, 1, 0x3F, 0x92, 0x99});
  EXPECT_EQ(t.time, "72::5:80");
  EXPECT_EQ(t.date, "3?-92-2099");
}

TEST_P(ClockRegisters, TextsBecomeTheWriteImage) {
  const Bytes expected{17, 0, 0x45, 0x30, 0x23, 1, 0x31, 0x12, 0x24, 0, 0, 0, 0, 0, 0, 4, 0};
  EXPECT_EQ(set("23:30:45", "31-12-2024"), expected);
  // Separators and the century are not looked at.
  EXPECT_EQ(set("23.30.45", "31/12/1924"), expected);
  EXPECT_EQ(set("23x30x45", "31 12 xx24"), expected);
}

TEST_P(ClockRegisters, NonDigitsGoThroughTheFormula) {
  // Each pair is ((tens - 0x30) << 4) OR (units - 0x30), low 8 bits: the units term is
  // ORed in, not added, and a character below "0" sets every bit above its nibble.
  EXPECT_EQ(set("3A:5?:9/", "9/-3A-20xy"),
            (Bytes{17, 0, 0xFF, 0x5F, 0x31, 1, 0xFF, 0x31, 0xC9, 0, 0, 0, 0, 0, 0, 4, 0}));
}

TEST_P(ClockRegisters, WrittenRegistersReadBackAsTheSameTexts) {
  for (const auto& [time, date] : std::vector<std::pair<std::string, std::string>>{
           {"00:00:00", "01-01-2000"}, {"23:59:59", "31-12-2099"}, {"12:34:56", "29-02-2024"}}) {
    const Bytes image = set(time, date);
    const Texts t = get(Bytes(image.begin() + 2, image.begin() + 9));
    EXPECT_EQ(t.time, time);
    EXPECT_EQ(t.date, date);
  }
}

TEST_P(ClockRegisters, CenturyIsAlways20OnReadBack) {
  const Bytes image = set("10:00:00", "31-12-1999");
  EXPECT_EQ(image[8], 0x99);
  EXPECT_EQ(get(Bytes(image.begin() + 2, image.begin() + 9)).date, "31-12-2099");
}

MXR_ON_EVERY_ENGINE(ClockRegisters);

}  // namespace
}  // namespace mxr::test
