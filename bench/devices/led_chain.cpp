/*
 * Turns the pulse train on one pin into bits, the bits into 24-bit values, and those into the
 * colours a chain shows. Edges arrive in on_change: a rise closes the previous bit through
 * end_bit, and a fall starts a timer afresh. When a low outlasts the latch time, latch() closes
 * the last bit, builds one value per LED and empties the pending bits. Those bits and their spans
 * last from one latch to the next, while colours, violations and decoded items accumulate.
 */
#include "bench/devices/led_chain.hpp"

#include <cstdio>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"

namespace mxr::bench {

std::string LedChain::Violation::what() const {
  char text[96];
  std::snprintf(text, sizeof text, "bit number %zu of the train (from 0) read as %d, high %.0f ns, low %.0f ns", bit,
                one ? 1 : 0, high_ns, low_ns);
  return text;
}

LedChain::LedChain(Clock& clock, Pin& din, size_t leds, Timing timing)
    : Device(clock), din_(din), leds_(leds), timing_(timing), clock_hz_(clock.sysclk_hz()) {
  wire("din", din_);
}

// One microsecond more than the latch time, which leaves room for the scheduled latch to run: 50
// us at 16 MHz gives 51 * 16 = 816 cycles.
uint64_t LedChain::settle_cycles() const {
  return static_cast<uint64_t>((timing_.latch_us + 1) * clock_hz_ / 1e6);
}

std::vector<std::string> LedChain::report() const {
  std::vector<std::string> lines;
  for (const auto& colours : latched_) {
    std::string line = "leds: latched";
    char v[8];
    for (uint32_t c : colours) {
      std::snprintf(v, sizeof v, " %06X", c);
      line += v;
    }
    lines.push_back(line);
  }
  if (lines.empty()) lines.push_back("leds: nothing latched");
  if (!violations_.empty())
    lines.push_back("leds: pulses outside their windows: " + std::to_string(violations_.size()) +
                    "; the first: " + violations_[0].what());
  return lines;
}

void LedChain::on_change(const Pin&, bool level, uint64_t cycle) {
  if (level) {
    // A bit can be judged only once its low phase is known, so the next rise finishes it, and must
    // do so before rise_ is overwritten.
    if (in_bit_) end_bit(cycle);
    in_bit_ = true;
    rise_ = cycle;
    latch_.cancel();  // a rising edge ends any low that was counting towards a latch
    return;
  }
  fall_ = cycle;
  latch_.cancel();
  // The extra cycle makes the low longer than the latch time, not merely equal to it.
  const uint64_t latch_at = cycle + clock().cycles_in_us(timing_.latch_us) + 1;
  latch_ = at(latch_at, [this](uint64_t) -> std::optional<uint64_t> {
    latch();
    return std::nullopt;
  });
}

// Reads the bit of the pulse that rose at rise_ and fell at fall_, its low phase ending at
// low_end (the next rising edge).
void LedChain::end_bit(uint64_t low_end) {
  in_bit_ = false;
  const double high = ns(fall_ - rise_);
  const bool one = high > timing_.one_above_ns;
  const Window& h = one ? timing_.t1h : timing_.t0h;
  const Window& l = one ? timing_.t1l : timing_.t0l;
  // A low_end of 0 means the train ended with this bit: its low is stored as 0 and its span stops
  // at the fall.
  const bool before_latch = low_end == 0;
  const double low = before_latch ? 0 : ns(low_end - fall_);
  // With the default timing a 620 ns high is above 600 and read as 1, yet lies outside 650 to 950,
  // so it is recorded. The size of bits_ before the push is this bit's index.
  if (!h.holds(high) || (!before_latch && !l.holds(low)))
    violations_.push_back(Violation{bits_.size(), one, high, low});
  bits_.push_back(one);
  bit_spans_.emplace_back(rise_, before_latch ? fall_ : low_end);
  decoded_.push_back({"bits", rise_, bit_spans_.back().second, one ? "1" : "0"});
}

void LedChain::latch() {
  if (in_bit_) end_bit(0);
  std::vector<uint32_t> colours(leds_, 0);
  bool any = false;
  for (size_t led = 0; led < leds_; ++led) {
    if (bits_.size() < 24 * (led + 1)) break;  // an LED that got no full value keeps its old one
    uint32_t v = 0;
    for (size_t m = 0; m < 24; ++m) v = v << 1 | bits_[24 * led + m];
    colours[led] = v;
    any = true;
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb(v));
    decoded_.push_back({"colours", bit_spans_[24 * led].first, bit_spans_[24 * led + 23].second, text});
  }
  if (any || !bits_.empty()) {
    // With 30 bits and two LEDs, 30 / 24 = 1, so copying starts at LED 1, and the six spare bits
    // go when bits_ is cleared. On the first latch there is nothing to copy and such LEDs stay 0.
    if (!latched_.empty())  // LEDs without a new value show what they showed
      for (size_t led = bits_.size() / 24; led < leds_; ++led) colours[led] = latched_.back()[led];
    latched_.push_back(colours);
    decoded_.push_back({"colours", fall_, now(), "latch"});
  }
  bits_.clear();
  bit_spans_.clear();
}

// The kind `leds`.
namespace {

Device& attach_leds(Machine& b, DeviceArgs& a) {
  Pin& pin = a.pin(b, "pin");
  const unsigned count = a.whole_or("count", 8, 4096);
  LedChain::Timing t;
  // Returns the default window when the key is absent; "250-550" splits at the first dash into 250
  // and 550, and equal ends are accepted.
  auto window = [&](const std::string& key, LedChain::Window w) {
    const auto v = a.take_optional(key);
    if (!v) return w;
    const size_t dash = v->find('-');
    if (dash == std::string::npos) refuse(key + " is MIN-MAX in ns, not '" + *v + "'");
    w = {parse_number(v->substr(0, dash)), parse_number(v->substr(dash + 1))};
    if (w.min_ns > w.max_ns) refuse(key + " runs from its minimum to its maximum");
    return w;
  };
  t.t0h = window("t0h", t.t0h);
  t.t0l = window("t0l", t.t0l);
  t.t1h = window("t1h", t.t1h);
  t.t1l = window("t1l", t.t1l);
  t.latch_us = a.microseconds_or(b.clock(), "latch", t.latch_us);
  a.finish();
  b.host().make_output(pin);  // its latch is low: the line idles low
  return b.add_device<LedChain>(b.clock(), pin, count, t);
}

}  // namespace

namespace kinds {
extern const DeviceKind leds{
    "leds", "pin=PIN[,count=N][,latch=TIME][,t0h=MIN-MAX][,t0l=..][,t1h=..][,t1l=..]", "leds:pin=RB5,count=3",
    "a chain of COUNT addressable LEDs (8) on an output pin, reading pulses against WS2812B windows (ns) "
    "and latching after LATCH low (50us); prints the colours latched and any pulse outside its window",
    attach_leds};
}  // namespace kinds

}  // namespace mxr::bench
