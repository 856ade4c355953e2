// An NEC infrared remote as a demodulating receiver's output shows it: the line is low while
// a burst (a mark) arrives and high in between (a space); the device holds it through an
// open-collector output and lets go when idle, so the line needs a pull-up (the receiver
// module has one).
//
// A frame is a 9 ms leader mark, a 4.5 ms space, 32 bits (each a 562.5 us mark, then a
// space of 562.5 us for 0 or 1687.5 us for 1) sent least significant bit first from four
// bytes (address, ~address, command, ~command, or any four raw bytes for extended
// addresses), and a final 562.5 us mark. A repeat frame is a 9 ms mark, a 2.25 ms space and
// a 562.5 us mark; repeats follow the frame every 108 ms, start to start. Every mark and
// space can be stretched or shrunk by a percentage (a real remote's timing error), and a
// transmission can stop after some data bits.
//
// The line idles high for a while after the device is wired, then the leader mark falls
// (start_cycle()); a host calls its receiver routine once it has seen the line low, so a
// test lets some of the leader pass before the call.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bench/devices/device.hpp"

namespace mxr::bench {

class NecSender : public Device {
 public:
  struct Options {
    std::array<uint8_t, 4> bytes{};  // in the order sent
    bool full_frame = true;          // false: a repeat frame only
    unsigned repeats = 0;            // repeat frames after the full frame
    double error_percent = 0;        // added to every mark and space
    unsigned stop_after_bits = 32;   // data bits sent before the line goes idle
    double idle_us = 500;            // from wiring to the leader's falling edge
    double call_into_us = 1000;      // how far into the leader mark the host calls
  };
  // The four bytes of a standard frame: address, its complement, command, its complement.
  static std::array<uint8_t, 4> frame_bytes(uint8_t address, uint8_t command);

  NecSender(Clock& clock, Pin& ir, Options options);

  std::string_view kind() const override { return "nec"; }
  uint64_t start_cycle() const { return start_; }
  // The cycle the line goes idle for good.
  uint64_t end_cycle() const { return steps_.empty() ? start_ : steps_.back().cycle; }
  const Options& options() const { return options_; }
  // Whether the whole transmission is over.
  bool finished() const { return next_ == steps_.size(); }

  uint64_t call_from() const override { return call_from_; }
  std::vector<std::string> report() const override;
  // What it has begun to send: the leader, repeat frames and the final mark ("frames"),
  // each data bit from its mark to the end of its space, and each byte.
  std::vector<DecodedItem> decoded() const override;

 private:
  struct Step {
    uint64_t cycle;
    bool mark;
  };
  void add(bool mark, double microseconds);
  std::optional<uint64_t> run(uint64_t now);

  Pin& ir_;
  Options options_;
  uint64_t start_;
  uint64_t call_from_;
  double at_us_ = 0;  // where the next element starts, after start_
  std::vector<Step> steps_;
  std::vector<DecodedItem> items_;  // of the whole transmission, in time order
  size_t next_ = 0;
};

}  // namespace mxr::bench
