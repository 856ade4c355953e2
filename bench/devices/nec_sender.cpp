/*
 * Sends an infrared remote's transmission as a precomputed list of line changes. The constructor
 * lays out the whole transmission with add(), which moves at_us_ forward, and notes the matching
 * decoded items beside it; run() then only plays the steps when their cycles come. next_ marks the
 * progress that finished() and report() rely on, while decoded() goes by the clock.
 */
#include "bench/devices/nec_sender.hpp"

#include <algorithm>
#include <cmath>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"
#include "bench/devices/report.hpp"

namespace mxr::bench {

namespace {

// Nominal NEC timing, in microseconds.
constexpr double kLeaderMark = 9000, kLeaderSpace = 4500, kRepeatSpace = 2250;
constexpr double kBitMark = 562.5, kZeroSpace = 562.5, kOneSpace = 1687.5;
constexpr double kRepeatPeriod = 108000;

}  // namespace

// Address 4 and command 8 give 04 FB 08 F7. The casts are needed because ~ works on an int and
// would yield a negative value.
std::array<uint8_t, 4> NecSender::frame_bytes(uint8_t address, uint8_t command) {
  return {address, static_cast<uint8_t>(~address), command, static_cast<uint8_t>(~command)};
}

// call_from_ is computed from start_, so start_ must stay declared before it in the class.
NecSender::NecSender(Clock& clock, Pin& ir, Options options)
    : Device(clock),
      ir_(ir),
      options_(options),
      start_(clock.now() + clock.cycles_in_us(options.idle_us)),
      call_from_(start_ + clock.cycles_in_us(options.call_into_us)) {
  ir_.set_external_pull(Pin::Pull::Up);
  wire_output("ir", ir_);
  // Converts the running total of microseconds rather than adding up rounded cycle counts, so
  // rounding errors do not build up along the frame.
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
      // Least significant bit first: bit 10 of the frame is bit 2 of bytes[1].
      const bool one = options_.bytes[bit / 8] >> (bit % 8) & 1;
      from = here();
      if (bit % 8 == 0) byte_from = from;
      add(true, kBitMark);
      add(false, one ? kOneSpace : kZeroSpace);
      items_.push_back({"bits", from, here(), one ? "1" : "0"});
      // Only a byte whose eight bits were all sent is listed; stopping after 12 bits gives one
      // byte item and twelve bit items.
      if (bit % 8 == 7) items_.push_back({"bytes", byte_from, here(), hex_bytes(&options_.bytes[bit / 8], 1)});
    }
    // A transmission cut short has no final mark; the line is simply let go after the last space.
    if (options_.stop_after_bits >= 32) {
      from = here();
      add(true, kBitMark);
      items_.push_back({"frames", from, here(), "stop"});
    }
  } else {
    repeat_frame();
  }
  for (unsigned r = 0; r < options_.repeats; ++r) {
    // Rounds up to the next multiple of 108 ms after start_. An unstretched standard frame lasts
    // 68062.5 us, so the first repeat starts at 108000; that one ends at 119812.5, so the second
    // starts at 216000. The error percentage stretches marks and spaces but not this period.
    const double next = std::ceil(at_us_ / kRepeatPeriod) * kRepeatPeriod;
    steps_.push_back(Step{start_ + clock.cycles_in_us(at_us_), false});  // idle until the next slot
    at_us_ = next;
    repeat_frame();
  }
  // Ends the last mark, and its cycle is what end_cycle() returns.
  steps_.push_back(Step{start_ + clock.cycles_in_us(at_us_), false});
  at(steps_.front().cycle, [this](uint64_t now) { return run(now); });
}

// Records only where an element begins; the following step ends it. With an error of 10 percent a
// 562.5 us mark moves at_us_ on by 618.75.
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

// An item counts from the moment it begins, so the end of the last one may still lie ahead.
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

// The kind `nec`.
namespace {

Device& attach_nec(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  NecSender::Options o;
  if (auto bytes = a.hex_bytes("bytes"); !bytes.empty()) {
    if (bytes.size() != 4) refuse("bytes are the frame's four bytes, eight hex digits");
    if (a.take_optional("address") || a.take_optional("command"))
      refuse("bytes give the whole frame: address and command are for a frame built from them, not both");
    std::copy(bytes.begin(), bytes.end(), o.bytes.begin());
  } else {
    o.bytes = NecSender::frame_bytes(static_cast<uint8_t>(a.whole_or("address", 0, 255)),
                                     static_cast<uint8_t>(a.whole_or("command", 0, 255)));
  }
  o.full_frame = a.choice("frame", {"full", "repeat"}) == "full";
  o.repeats = a.whole_or("repeats", 0, 100);
  o.error_percent = a.number_or("error", 0);
  // Every mark and space that much longer: -100 % would leave none, and past +100 % no
  // receiver could take the frame for NEC.
  if (!(o.error_percent > -100 && o.error_percent <= 100)) refuse("error is a percentage above -100 and up to 100");
  o.stop_after_bits = a.whole_or("bits", 32, 32);
  o.call_into_us = a.microseconds_or(b.clock(), "into", o.call_into_us);
  a.finish();
  if (o.call_into_us >= 9000) refuse("into is a time inside the 9 ms leader mark");
  b.host().make_input(pin);
  return b.add_device<NecSender>(b.clock(), pin, o);
}

}  // namespace

namespace kinds {
extern const DeviceKind nec{
    "nec", "pin=PIN[,address=N,command=N|bytes=HEX8][,frame=repeat][,repeats=N][,error=PERCENT][,bits=N][,into=TIME]",
    "nec:pin=RB5,address=4,command=8",
    "an NEC remote at a receiver output (open collector, pulled up): one frame from address and command "
    "(each 0 unless given) or four raw bytes, or a repeat frame; REPEATS repeat frames 108 ms apart; every "
    "mark and space ERROR percent longer (above -100 to 100); only the first BITS data bits; the call starts INTO the 9 ms leader mark (1ms)",
    attach_nec};
}  // namespace kinds

}  // namespace mxr::bench
