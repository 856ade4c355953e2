// dht11conv against a DHT11 sensor after the host's start signal.
#include <gtest/gtest.h>

#include "bench/devices/dht11_sensor.hpp"
#include "bench/devices/level_pattern.hpp"
#include "tests/protocols/protocols_support.hpp"

namespace mxr::test {
namespace {

using bench::Dht11Sensor;

// Both words set, so that an entry whose high word the routine leaves alone shows.
constexpr int64_t kUntouched = int64_t{0x5A5A5A5A} << 32 | 7;

class Dht11 : public ProtocolBench {
 protected:
  Dht11Sensor* sensor = nullptr;
  bench::HostValue log;

  // A sensor on the pin; the host holds the line low for 18 ms after 1 ms idle and lets go
  // just before the call.
  void attach(Dht11Sensor::Options o, const char* pin_name = "RB5") {
    bench::Pin& line = pin(pin_name);
    b().set_digital(line.name(), bench::Port::Mode::Input);
    sensor = &b().add_device<Dht11Sensor>(b().clock(), line, o);
    b().add_device<bench::LevelPattern>(
        b().clock(), line,
        std::vector<bench::LevelPattern::Step>{{us(1000), bench::Drive::Low},
                                               {us(19000), bench::Drive::Off}});
    b().clock().advance(us(19000));
  }
  bench::CallResult read(int64_t portname = 1, int64_t mypin = 5) {
    log = b().new_ints(std::vector<int64_t>(41, kUntouched));
    return b().call("dht11conv", {b().new_int(portname), b().new_int(mypin), log});
  }
  int64_t entry(uint32_t n) { return b().int_at(log, n); }
};

TEST_P(Dht11, ACompleteAnswerGivesTheMaskAnd41HighPhases) {
  Dht11Sensor::Options o;
  o.humidity = 45;
  o.humidity_decimal = 1;
  o.temperature = 23;
  o.temperature_decimal = 9;
  attach(o);
  EXPECT_EQ(read().signed_value(), 32);  // pin 5 on port B
  // At 40 MHz a tick of 1:8 is 0.2 us: the response's 80 us is about 400 ticks, a 0 bit's
  // 27 us about 135 and a 1 bit's 70 us about 350.
  EXPECT_NEAR(entry(0), 400, 10);
  std::array<uint8_t, 5> bytes{};
  for (uint32_t n = 0; n < 40; ++n) {
    const int64_t ticks = entry(n + 1);
    const bool one = ticks > 250;
    EXPECT_NEAR(ticks, one ? 350 : 135, 10) << "bit " << n;
    bytes[n / 8] |= one << (7 - n % 8);
  }
  EXPECT_EQ(bytes, sensor->bytes());
}

TEST_P(Dht11, FailuresAndTheirTimes) {
  struct Case {
    const char* what;
    Dht11Sensor::Fault fault;
    double ms;  // the call's length
  };
  const Case cases[] = {
      {"absent: 60000 ticks of 1:256", Dht11Sensor::Fault::Absent, 384},
      {"held low: 40000 ticks of 1:8", Dht11Sensor::Fault::StuckLow, 8},
  };
  for (const Case& c : cases) {
    use_pinout(bench::Pinout::Pin28);
    Dht11Sensor::Options o;
    o.fault = c.fault;
    attach(o);
    const auto r = read();
    EXPECT_EQ(r.signed_value(), -1) << c.what;
    EXPECT_NEAR(b().clock().microseconds(r.cycles) / 1000, c.ms, 0.1) << c.what;
    for (uint32_t n = 0; n < 41; ++n) EXPECT_EQ(entry(n), kUntouched) << c.what << " entry " << n;
  }
}

TEST_P(Dht11, ASensorStoppingMidwayEndsTheCaptureWithAMarker) {
  Dht11Sensor::Options o;
  o.fault = Dht11Sensor::Fault::StopsMidway;
  o.stop_after_bits = 20;
  attach(o);
  EXPECT_EQ(read().signed_value(), 32);
  for (uint32_t n = 0; n <= 19; ++n) EXPECT_LT(entry(n), 500) << n;
  EXPECT_GE(entry(20), 40000) << "bit 20's endless high phase";
  for (uint32_t n = 21; n < 41; ++n) EXPECT_EQ(entry(n), kUntouched) << n;
}

TEST_P(Dht11, PortCodeIsTheLowWordAndTheMaskThePinsBit) {
  struct Case {
    const char* pin;
    int64_t portname, mypin, result;
  };
  const Case cases[] = {
      {"RB5", (int64_t{1} << 32) + 1, 5, 32}, {"RA4", 0, 4, 16}, {"RA4", 9, 32 + 4, 16}};
  for (const Case& c : cases) {
    use_pinout(bench::Pinout::Pin28);
    attach({}, c.pin);
    EXPECT_EQ(read(c.portname, c.mypin).signed_value(), c.result) << c.pin;
  }
  use_pinout(bench::Pinout::Pin44);
  attach({}, "RC9");
  EXPECT_EQ(read(2, 9).signed_value(), 512);
}

// Timer 1 at 1:256 for the response, then at 1:8, and its count are all a call writes: the
// line is only read.
TEST_P(Dht11, WritesTimer1At1To256Then1To8AndItsCountOnly) {
  attach({});
  const RegisterWrites writes(b().chip().sfr());
  EXPECT_EQ(read().signed_value(), 32);
  EXPECT_EQ(writes.distinct(), (std::vector<std::string>{"T1CON=0x8030", "TMR1", "T1CON=0x8010"}));
}

// sigrok's am230x decoder, as a DHT11, reads the sensor's line as the values it sent.
TEST_P(Dht11, SigrokReadsTheValuesTheSensorSent) {
  MXR_NEED_SIGROK();
  start_trace();
  Dht11Sensor::Options o;
  o.humidity = 61;
  o.temperature = 19;
  attach(o);
  ASSERT_EQ(read().signed_value(), 32);
  b().clock().advance(us(100));  // the sensor's last low and release
  const std::string vcd = save_trace("dht11.vcd", 1000);
  const auto bytes = sensor->bytes();
  EXPECT_EQ(sigrok_annotations({"-i", vcd, "-I", "vcd", "-P", "am230x:sda=RB5:device=dht11", "-A",
                                "am230x=humidity:temperature:checksum"}),
            (std::vector<std::string>{"Humidity: " + std::to_string(bytes[0]) + ".0 %",
                                      "Temperature: " + std::to_string(bytes[2]) + ".0 °C",
                                      "Checksum: OK"}));
}

MXR_ON_EVERY_ENGINE(Dht11);

}  // namespace
}  // namespace mxr::test
