#include "bench/devices/nec_sender.hpp"

#include <cmath>

#include "bench/devices/report.hpp"

namespace mxr::bench {

namespace {

// Nominal NEC timing, in microseconds.
constexpr double kLeaderMark = 9000, kLeaderSpace = 4500, kRepeatSpace = 2250;
constexpr double kBitMark = 562.5, kZeroSpace = 562.5, kOneSpace = 1687.5;
constexpr double kRepeatPeriod = 108000;

}  // namespace

std::array<uint8_t, 4> NecSender::frame_bytes(uint8_t address, uint8_t command) {
  return {address, static_cast<uint8_t>(~address), command, static_cast<uint8_t>(~command)};
}

NecSender::NecSender(Clock& clock, Pin& ir, Options options)
    : Device(clock),
      ir_(ir),
      options_(options),
      start_(clock.now() + clock.cycles_in_us(options.idle_us)),
      call_from_(start_ + clock.cycles_in_us(options.call_into_us)) {
  ir_.set_external_pull(Pin::Pull::Up);
  wire("ir", ir_);
  const auto here = [this, &clock] { return start_ + clock.cycles_in_us(at_us_); };
  auto repeat_frame = [this, &here] {
    const uint64_t from = here();
    add(true, kLeaderMark);
    add(false, kRepeatSpace);
    add(true, kBitMark);
    items_.push_back({"frames", from, here(), "repeat"});
  };
  if (options_.full_frame) {
    uint64_t from = here();
    add(true, kLeaderMark);
    add(false, kLeaderSpace);
    items_.push_back({"frames", from, here(), "leader"});
    uint64_t byte_from = 0;
    for (unsigned bit = 0; bit < 32 && bit < options_.stop_after_bits; ++bit) {
      const bool one = options_.bytes[bit / 8] >> (bit % 8) & 1;
      from = here();
      if (bit % 8 == 0) byte_from = from;
      add(true, kBitMark);
      add(false, one ? kOneSpace : kZeroSpace);
      items_.push_back({"bits", from, here(), one ? "1" : "0"});
      if (bit % 8 == 7) items_.push_back({"bytes", byte_from, here(), hex_bytes(&options_.bytes[bit / 8], 1)});
    }
    if (options_.stop_after_bits >= 32) {
      from = here();
      add(true, kBitMark);
      items_.push_back({"frames", from, here(), "stop"});
    }
  } else {
    repeat_frame();
  }
  for (unsigned r = 0; r < options_.repeats; ++r) {
    const double next = std::ceil(at_us_ / kRepeatPeriod) * kRepeatPeriod;
    steps_.push_back(Step{start_ + clock.cycles_in_us(at_us_), false});  // idle until the next slot
    at_us_ = next;
    repeat_frame();
  }
  steps_.push_back(Step{start_ + clock.cycles_in_us(at_us_), false});
  at(steps_.front().cycle, [this](uint64_t now) { return run(now); });
}

void NecSender::add(bool mark, double microseconds) {
  steps_.push_back(Step{start_ + clock().cycles_in_us(at_us_), mark});
  at_us_ += microseconds * (1 + options_.error_percent / 100);
}

std::vector<std::string> NecSender::report() const {
  std::string line = finished() ? "nec: sent " : "nec: sending ";
  if (options_.full_frame)
    line += hex_bytes(options_.bytes.data(), 4) +
            (options_.stop_after_bits < 32
                 ? " (its first " + std::to_string(options_.stop_after_bits) + " bits)"
                 : "");
  else
    line += "a repeat frame";
  if (options_.repeats != 0) line += " and " + std::to_string(options_.repeats) + " repeat frames";
  return {line};
}

std::vector<DecodedItem> NecSender::decoded() const {
  std::vector<DecodedItem> begun;
  for (const DecodedItem& item : items_)
    if (item.begin <= now()) begun.push_back(item);
  return begun;
}

std::optional<uint64_t> NecSender::run(uint64_t now) {
  while (next_ < steps_.size() && steps_[next_].cycle <= now)
    drive(ir_, steps_[next_++].mark ? Drive::Low : Drive::Off);
  if (next_ == steps_.size()) return std::nullopt;
  return steps_[next_].cycle;
}

}  // namespace mxr::bench
