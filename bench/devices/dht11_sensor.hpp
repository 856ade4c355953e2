// A DHT11 temperature and humidity sensor on its single data line (open drain, with the
// module's pull-up). The host starts a reading by holding the line low for at least 18 ms
// and letting it go; 30 us later the sensor answers: 80 us low, 80 us high, then 40 bits,
// each 50 us low and then high for 27 us (a 0) or 70 us (a 1), most significant first:
// humidity, its decimal, temperature, its decimal and the checksum (the low 8 bits of the
// sum of the other four). After the last bit it holds the line low for 50 us and lets go.
//
// Faults on request: an absent sensor never answers; a stuck sensor holds the line low
// from the moment it is wired; one that stops after some bits lets the line go high in the
// middle of its answer. It records the bytes and the number of bits it sent.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class Dht11Sensor : public Device {
 public:
  enum class Fault { None, Absent, StuckLow, StopsMidway };
  struct Options {
    uint8_t humidity = 45, humidity_decimal = 0;
    uint8_t temperature = 23, temperature_decimal = 0;
    Fault fault = Fault::None;
    unsigned stop_after_bits = 20;  // with StopsMidway
    double start_low_ms = 18;       // the shortest start signal the sensor takes
  };

  Dht11Sensor(Clock& clock, Pin& line, Options options);

  std::string_view kind() const override { return "dht11"; }
  // Humidity, its decimal, temperature, its decimal, checksum.
  std::array<uint8_t, 5> bytes() const;
  // Data bits whose high phase has begun.
  unsigned bits_sent() const { return bits_sent_; }
  // Whether the sensor has begun an answer.
  bool answered() const { return answered_; }
  // The host's call follows its start signal, released at this cycle.
  void call_after_start_signal(uint64_t release) { call_from_ = release; }
  uint64_t call_from() const override { return call_from_; }
  std::vector<std::string> report() const override;
  // The host's start signal and the answer it has begun: its response ("frames"), each
  // bit from its low phase to the end of its high phase, and each byte.
  std::vector<DecodedItem> decoded() const override;

 private:
  void on_change(const Pin& pin, bool level, uint64_t cycle) override;
  void answer(uint64_t from);
  std::optional<uint64_t> run(uint64_t now);

  struct Step {
    uint64_t cycle;
    Drive how;
    bool bit_high;  // the step begins a data bit's high phase
  };
  Pin& line_;
  Options options_;
  uint64_t fell_ = 0;
  bool low_ = false;
  bool answered_ = false;
  unsigned bits_sent_ = 0;
  uint64_t call_from_ = 0;
  std::vector<Step> steps_;
  std::vector<DecodedItem> items_;  // of the whole answer, in time order
  size_t next_ = 0;
};

}  // namespace mxr::bench
