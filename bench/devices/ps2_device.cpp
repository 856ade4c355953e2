/*
 * Sends a packet on two open-drain lines from a step list built in the constructor. Each bit
 * becomes three steps: data changes, clock falls, clock is let go. run() plays the steps that are
 * due, and the one that completes a frame copies it from frames_ to sent_, so report() and
 * decoded() show only frames that were sent whole.
 */
#include "bench/devices/ps2_device.hpp"

#include <stdexcept>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"
#include "bench/devices/report.hpp"

namespace mxr::bench {

namespace {

constexpr int kBitsPerFrame = 11;

}  // namespace

// Returns the bit that makes the total number of ones odd: 0x03 has two ones and gets 1, 0xE0 has
// three and gets 0.
bool Ps2Device::odd_parity(uint8_t byte) { return __builtin_popcount(byte) % 2 == 0; }

Ps2Device::Ps2Device(Clock& clock, Pin& clk, Pin& data, Options options)
    : Device(clock), clk_(clk), data_(data), options_(std::move(options)) {
  // The negated comparison also rejects a rate that is not a number; a rate of 0 would make the
  // period below infinite.
  if (!(options_.clock_khz > 0)) throw std::invalid_argument("a clock rate above 0 kHz");
  clk_.set_external_pull(Pin::Pull::Up);
  data_.set_external_pull(Pin::Pull::Up);
  wire("clk", clk_);
  wire("data", data_);

  const double period = 1000 / options_.clock_khz, half = period / 2;
  const uint64_t start = clock.now();
  auto cycle = [&](double us) { return start + clock.cycles_in_us(us); };
  double t = options_.start_us;  // a quarter period before the frame's first falling edge
  for (size_t f = 0; f < options_.bytes.size(); ++f) {
    const uint8_t byte = options_.bytes[f];
    const bool parity = odd_parity(byte) != options_.wrong_parity;
    // The last cycle is the stop bit's clock rise. At 12.5 kHz the period is 80 us and half is 40,
    // so a frame starting at 1000 us ends at 1000 + 800 + 60 = 1860.
    frames_.push_back(Frame{byte, parity, cycle(t), cycle(t + 10 * period + 3 * half / 2)});
    for (int bit = 0; bit < kBitsPerFrame; ++bit) {
      const bool level = bit == 0   ? false
                         : bit <= 8 ? (byte >> (bit - 1) & 1)
                         : bit == 9 ? parity
                                    : true;
      // A 1 is sent by letting go, so the pull-up raises the line. At 12.5 kHz the clock falls 20
      // us after this change and rises 40 us later, which leaves 20 us until the next bit.
      steps_.push_back(Step{cycle(t), &data_, level ? Drive::Off : Drive::Low, -1});
      steps_.push_back(Step{cycle(t + half / 2), &clk_, Drive::Low, -1});
      const bool last = bit == kBitsPerFrame - 1;
      steps_.push_back(
          Step{cycle(t + half / 2 + half), &clk_, Drive::Off, last ? static_cast<int>(f) : -1});
      t += period;
    }
    // After eleven bits t is a quarter period past the last clock rise, so that quarter is taken
    // off: 1880 + 500 - 20 = 2360, which is 500 us after 1860.
    t += options_.gap_us - period / 4;  // the gap runs from the stop bit's clock rising
  }
  end_ = steps_.empty() ? start : steps_.back().cycle;
  if (!steps_.empty()) at(steps_.front().cycle, [this](uint64_t now) { return run(now); });
}

std::vector<std::string> Ps2Device::report() const {
  std::vector<std::string> lines;
  for (const Frame& f : sent_)
    lines.push_back("ps2: sent " + hex_bytes(&f.byte, 1) + " with parity " +
                    (f.parity ? "1" : "0") + (f.parity == odd_parity(f.byte) ? "" : " (wrong)"));
  if (lines.empty()) lines.push_back("ps2: sent nothing");
  return lines;
}

std::optional<uint64_t> Ps2Device::run(uint64_t now) {
  while (next_ < steps_.size() && steps_[next_].cycle <= now) {
    const Step& s = steps_[next_++];
    drive(*s.pin, s.how);
    // Only the stop bit's clock rise carries a frame index; the other steps hold -1.
    if (s.frame >= 0) sent_.push_back(frames_[s.frame]);
  }
  if (next_ == steps_.size()) return std::nullopt;
  return steps_[next_].cycle;
}

std::vector<DecodedItem> Ps2Device::decoded() const {
  std::vector<DecodedItem> items;
  for (const Frame& f : sent_) {
    const bool wrong = f.parity != odd_parity(f.byte);
    items.push_back({"frames", f.first_cycle, f.last_cycle, hex_bytes(&f.byte, 1) + (wrong ? " parity!" : "")});
  }
  return items;
}

// The kind `ps2`.
namespace {

Device& attach_ps2(Machine& b, DeviceArgs& a) {
  Pin& clk = a.pin(b, "clk");
  Pin& data = a.pin(b, "data");
  Ps2Device::Options o;
  o.bytes = a.hex_bytes("bytes");
  o.clock_khz = a.number_or("khz", o.clock_khz);
  // The constructor accepts any rate above 0; this narrower range binds only devices attached by
  // kind.
  if (o.clock_khz < Ps2Device::kSlowestKhz || o.clock_khz > Ps2Device::kFastestKhz)
    refuse("khz is a PS/2 clock rate, 10 to 16.7");
  o.gap_us = a.microseconds_or(b.clock(), "gap", o.gap_us);
  o.start_us = a.microseconds_or(b.clock(), "start", o.start_us);
  o.wrong_parity = a.choice("parity", {"odd", "wrong"}) == "wrong";
  a.finish();
  b.host().make_input(clk);
  b.host().make_input(data);
  return b.add_device<Ps2Device>(b.clock(), clk, data, o);
}

}  // namespace

namespace kinds {
extern const DeviceKind ps2{
    "ps2", "clk=PIN,data=PIN[,bytes=HEX][,khz=F][,gap=TIME][,start=TIME][,parity=wrong]",
    "ps2:clk=RB8,data=RB7,bytes=E075",
    "a PS/2 device on open-drain lines sending one packet (no bytes: silent), clock 10 to 16.7 kHz "
    "(12.5), GAP between bytes (500us), the first START after attaching (1ms), odd parity or a wrong one",
    attach_ps2};
}  // namespace kinds

}  // namespace mxr::bench
