#include "mxr/tools/diff/cases.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>

#include "mxr/bench/bench.hpp"
#include "mxr/routines/platform/contract/pinout.hpp"

namespace mxr::diff {

namespace {

class Draw {
 public:
  explicit Draw(std::seed_seq& seed) : rng_(seed) {}
  int64_t range(int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int64_t any() { return static_cast<int64_t>(rng_()); }
  template <class T>
  T pick(std::initializer_list<T> choices) {
    return *(choices.begin() + range(0, static_cast<int64_t>(choices.size()) - 1));
  }
  // A 32-bit value as the low word of a host integer, under a high word that is mostly 0
  // or the sign and sometimes anything: only the low word may count.
  int64_t with_high(int32_t low) {
    const uint64_t lo = static_cast<uint32_t>(low);
    if (chance(0.8)) return low;
    return static_cast<int64_t>(lo | static_cast<uint64_t>(any()) << 32);
  }

 private:
  std::mt19937_64 rng_;
};

CaseValue ints(std::vector<int64_t> v) {
  if (v.empty()) v.push_back(0);  // an empty array still has an address
  return {CaseValue::Kind::Ints, std::move(v), {}};
}
CaseValue one(int64_t v) { return ints({v}); }
CaseValue bytes(std::vector<uint8_t> b) {
  if (b.empty()) b.push_back(0);
  return {CaseValue::Kind::Bytes, {}, std::move(b)};
}

// A 64-bit value for a sort: anything, one of a few that sit at the edges of the two
// words' orders, or a small number (many ties).
int64_t sort_value(Draw& d, int mode) {
  switch (mode) {
    case 0: return d.any();
    case 1:
      return d.pick<int64_t>({INT64_MIN, INT64_MAX, -1, 0, 1, 0xFFFFFFFFLL, 0x100000000LL,
                              0x80000000LL, -0x80000000LL, -0x100000000LL, 0x7FFFFFFFLL});
    default: return d.range(-3, 3);
  }
}

Case integer_sort(const std::string& routine, Draw& d) {
  int32_t n;
  if (d.chance(0.25)) n = static_cast<int32_t>(d.range(0, 4));
  else if (d.chance(0.1)) n = d.pick<int32_t>({-1, -2, -1000, INT32_MIN});
  else n = static_cast<int32_t>(d.range(5, 300));
  const int mode = static_cast<int>(d.range(0, 2));
  std::vector<int64_t> a(std::max(n, 0) + 2);  // two past the count, which must stay
  for (int64_t& v : a) v = sort_value(d, mode);
  if (d.chance(0.1)) std::sort(a.begin(), a.end() - 2);
  else if (d.chance(0.1)) std::sort(a.rbegin() + 2, a.rend());
  return {routine, {ints(a), one(d.with_high(n))}};
}

Case string_sort(Draw& d) {
  int32_t n = d.chance(0.1) ? d.pick<int32_t>({-1, -7, 0, 1}) : static_cast<int32_t>(d.range(2, 40));
  int32_t room = d.chance(0.05) ? -1 : static_cast<int32_t>(d.range(0, 20));
  const int32_t stride = room + 1;
  std::vector<uint8_t> area(static_cast<size_t>(std::max(n, 0)) * std::max(stride, 1) + 1);
  const bool narrow = d.chance(0.7);  // few letters: many prefixes and equal strings
  for (size_t i = 0; i < area.size(); ++i)
    area[i] = narrow ? d.pick<uint8_t>({'A', 'B', 'a', 0x80, 0xFF, 0}) : static_cast<uint8_t>(d.any());
  for (int32_t k = 0; k < n && room >= 0; ++k) {
    uint8_t& length = area[static_cast<size_t>(k) * stride];
    length = d.chance(0.05) ? static_cast<uint8_t>(d.range(0, 255))  // beyond the slot too
                            : static_cast<uint8_t>(d.range(0, std::min(room, 6)));
    if (d.chance(0.3)) length = static_cast<uint8_t>(room);
  }
  return {"stringsort", {bytes(area), one(d.with_high(n)), one(d.with_high(room))}};
}

Case screen_update(Draw& d) {
  const uint32_t maxcols = d.chance(0.15)
                               ? d.pick<uint32_t>({0, 1, 2, 255, 256, 1000, 0xFFFFFFFF})
                               : static_cast<uint32_t>(d.range(1, 255));
  const uint32_t maxrows = d.chance(0.15) ? d.pick<uint32_t>({0, 1, 8, 9, 100, 0xFFFFFFFF})
                                          : static_cast<uint32_t>(d.range(1, 8));
  const size_t cols = std::min<uint32_t>(maxcols, 255);
  std::vector<int64_t> screen(cols), displayed(cols);
  for (int64_t& c : screen) c = d.any();
  displayed = screen;
  const int changes = static_cast<int>(d.pick<int64_t>({0, 1, 2, 5, 40, 2000}));
  for (int i = 0; i < changes && cols != 0; ++i) {
    const size_t c = static_cast<size_t>(d.range(0, static_cast<int64_t>(cols) - 1));
    displayed[c] ^= static_cast<int64_t>(static_cast<uint64_t>(d.range(1, 255)) << (8 * d.range(0, 7)));
  }
  std::vector<uint8_t> outchar(256);
  for (uint8_t& b : outchar) b = static_cast<uint8_t>(d.any());
  return {"Ngetnextupdate",
          {bytes(outchar), one(d.any()), one(d.any()),
           one(d.with_high(static_cast<int32_t>(maxcols))),
           one(d.with_high(static_cast<int32_t>(maxrows))), ints(screen), ints(displayed)}};
}

// Three vertices: anywhere on and around a display, on shared rows, equal, far out in
// x, or at the ends of the 32-bit row range.
std::vector<int32_t> vertices(Draw& d) {
  std::vector<int32_t> v(6);
  for (int32_t& c : v) c = static_cast<int32_t>(d.range(-100, 400));
  switch (d.range(0, 6)) {
    case 0: v[3] = v[1]; break;                // two vertices on one row
    case 1: v[3] = v[5] = v[1]; break;         // all on one row
    case 2: v[2] = v[4] = v[0]; v[3] = v[5] = v[1]; break;  // one point
    case 3: for (int i = 0; i < 6; i += 2) v[i] = static_cast<int32_t>(d.any()); break;
    case 4: {
      const int32_t base = d.pick<int32_t>({INT32_MAX - 300, INT32_MIN});
      for (int i = 1; i < 6; i += 2) v[i] = base + static_cast<int32_t>(d.range(0, 300));
      break;
    }
    default: break;
  }
  return v;
}

int64_t colour(Draw& d, int64_t other) {
  return d.pick<int64_t>({-1, -1, 0xFFFFFFFFLL, other, d.any(), d.range(0, 0xFFFFFF)});
}

Case triangle(Draw& d) {
  Case c{"triangle", {}};
  for (int32_t v : vertices(d)) c.args.push_back(one(d.with_high(v)));
  const int64_t fc = colour(d, 7);
  c.args.push_back(one(colour(d, fc)));
  c.args.push_back(one(fc));
  return c;
}

Case triangles(Draw& d) {
  const int64_t n = d.chance(0.1) ? d.pick<int64_t>({0, -1, -0x100000000LL, INT64_MIN})
                                  : d.range(1, 5);
  std::vector<std::vector<int64_t>> arrays(7);
  for (int64_t k = 0; k < std::max<int64_t>(n, 0); ++k) {
    const std::vector<int32_t> v = vertices(d);
    for (int i = 0; i < 6; ++i) arrays[i].push_back(d.with_high(v[i]));
    arrays[6].push_back(d.any());
  }
  Case c{"triangles", {one(n)}};
  for (auto& a : arrays) c.args.push_back(ints(a));
  return c;
}

Case wide_line(Draw& d) {
  std::vector<int32_t> p(4);
  for (int32_t& c : p) c = static_cast<int32_t>(d.range(0, 60));
  switch (d.range(0, 4)) {
    case 0: p[2] = p[0]; p[3] = p[1]; break;  // one point
    case 1: p[3] = p[1]; break;               // horizontal
    case 2: p[2] = p[0]; break;               // vertical
    default: break;
  }
  Case c{"WideBlackLine", {}};
  for (int32_t v : p) c.args.push_back(one(d.with_high(v)));
  // Mostly display widths; sometimes one so far below 0 that a shade's low word has its
  // top bit set.
  c.args.push_back(one(d.chance(0.9) ? d.range(-2, 12)
                                     : d.pick<int64_t>({-(1LL << 30), -(1LL << 40), -3000000000LL})));
  const int64_t fc = d.pick<int64_t>({0xFFFFFF, 0xFF00FF, 0x00FF00, 0xFF, 0xFFFFFFFF, 0x123456});
  const int64_t bc = d.pick<int64_t>({fc, 0, d.any(), 0xFFFFFF});
  c.args.push_back(one(d.with_high(static_cast<int32_t>(fc))));
  c.args.push_back(one(d.with_high(static_cast<int32_t>(bc))));
  c.args.push_back(one(d.any()));
  c.args.push_back(one(d.any()));
  return c;
}

// Four control points on and around a display, sometimes on one spot or far out.
Case curve(const std::string& routine, Draw& d, bool floats) {
  Case c{routine, {}};
  const bool one_spot = d.chance(0.1), far = d.chance(0.1);
  const int64_t x0 = d.range(-50, 300), y0 = d.range(-50, 300);
  for (int k = 0; k < 8; ++k) {
    int64_t v = one_spot ? (k % 2 ? y0 : x0) : d.range(-50, 300);
    if (far) v = d.with_high(static_cast<int32_t>(d.any()));
    if (!floats) {
      c.args.push_back(one(v));
      continue;
    }
    // A float's bits in the low word: the value, or now and then a fraction or an odd
    // pattern (infinity, NaN, tiny).
    const float f = static_cast<float>(static_cast<int32_t>(v)) + (d.chance(0.3) ? 0.5f : 0.0f);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    if (d.chance(0.03)) bits = d.pick<uint32_t>({0x7F800000u, 0x7FC00000u, 0x00000001u, 0xFF800000u});
    c.args.push_back(one(bits));
  }
  c.args.push_back(one(d.any()));
  return c;
}

// Semi-axes mostly small, sometimes 0, negative, past the exact terms' limit or beyond
// 32 bits; a fill or none.
Case ellipse(Draw& d) {
  const auto semi_axis = [&d] {
    return d.chance(0.9) ? d.range(0, 25)
                         : d.pick<int64_t>({-1, -5, (1 << 20), 0x100000005LL, INT32_MIN});
  };
  Case c{"Ellipse", {one(d.with_high(static_cast<int32_t>(d.range(-20, 300)))),
                     one(d.with_high(static_cast<int32_t>(d.range(-20, 300)))), one(semi_axis()),
                     one(semi_axis())}};
  const int64_t fc = d.chance(0.4) ? -1 : d.any();
  c.args.push_back(one(d.chance(0.2) ? fc : d.any()));
  c.args.push_back(one(fc));
  return c;
}

// A port code (0 to 2, or one whose high word makes it port A) and a pin number, with no
// receiver on the line: the leader wait's two windows and their Timer 1 writes.
Case nec_receive(Draw& d) {
  const int64_t port = d.pick<int64_t>({0, 1, 2, 3, -1, 0x100000001LL});
  return {"NECreceive", {one(port), one(d.with_high(static_cast<int32_t>(d.range(0, 40))))}};
}

// The analog routines: any pin number (most have no ADC input), any reference mode, a
// correction of any size; readref's result word is written.
Case read_adc(Draw& d) {
  const int64_t pin = d.chance(0.9) ? d.range(0, 45) : d.any();
  return {"readADC", {one(pin), one(d.with_high(static_cast<int32_t>(d.range(-2, 5))))}};
}

// A pin number: mostly a port pin of the 28-pin chip, sometimes one the host has no port
// for.
int64_t pin(Draw& d) {
  if (d.chance(0.05)) return d.pick<int64_t>({0, -1, 8, 29, 200});
  for (;;) {
    const int64_t p = d.range(1, 28);
    if (pinout::port_pin_at(pinout::Pinout::Pin28, static_cast<int>(p))) return p;
  }
}

// A window's corner and size: small, sometimes empty or negative, sometimes at the edges
// of the 16 bits an address takes and of the 32-bit range.
std::vector<int64_t> window(Draw& d) {
  std::vector<int64_t> v(4);
  for (int i = 0; i < 2; ++i)
    v[i] = d.chance(0.8) ? d.range(-5, 400)
                         : d.with_high(d.pick<int32_t>({0xFFFF, 0x10000, 0x7FFF, INT32_MAX, INT32_MIN}));
  for (int i = 2; i < 4; ++i)
    v[i] = d.chance(0.9) ? d.range(0, 8) : d.with_high(d.pick<int32_t>({-1, -3, INT32_MIN}));
  return v;
}

// SPI1 opened by the host as the display routines expect it, at SCK = PBCLK / 2 to / 8.
std::function<void(bench::Bench&)> open_spi(Draw& d) {
  const uint32_t brg = static_cast<uint32_t>(d.range(0, 3));
  return [brg](bench::Bench& b) { b.host().open_spi(brg); };
}

Case display_bitmap(Draw& d) {
  Case c{"DisplayBitmap", {one(pin(d)), one(pin(d))}};
  const std::vector<int64_t> w = window(d);
  std::vector<uint8_t> pixels(static_cast<size_t>(d.range(0, 130)));
  for (uint8_t& b : pixels) b = static_cast<uint8_t>(d.any());
  c.args.push_back(bytes(pixels));
  for (int64_t v : w) c.args.push_back(one(v));
  c.prepare = open_spi(d);
  return c;
}

Case set_region(Draw& d) {
  Case c{"SetRegion", {}};
  for (int64_t v : window(d)) c.args.push_back(one(v));
  const auto open = open_spi(d);
  const int8_t cs = static_cast<int8_t>(pin(d)), dc = static_cast<int8_t>(pin(d));
  c.prepare = [open, cs, dc](bench::Bench& b) {
    open(b);
    b.host().options().LCD_CS = cs;
    b.host().options().LCD_CD = dc;
  };
  return c;
}

using Generator = std::function<Case(Draw&)>;

const std::map<std::string, Generator>& generators() {
  static const std::map<std::string, Generator> g{
      {"combsort", [](Draw& d) { return integer_sort("combsort", d); }},
      {"shellsort", [](Draw& d) { return integer_sort("shellsort", d); }},
      {"stringsort", string_sort},
      {"Ngetnextupdate", screen_update},
      {"triangle", triangle},
      {"triangles", triangles},
      {"WideBlackLine", wide_line},
      {"DisplayBitmap", display_bitmap},
      {"bezier", [](Draw& d) { return curve("bezier", d, false); }},
      {"fbezier", [](Draw& d) { return curve("fbezier", d, true); }},
      {"Ellipse", ellipse},
      {"NECreceive", nec_receive},
      {"readADC", read_adc},
      {"readinternaltemp",
       [](Draw& d) { return Case{"readinternaltemp", {one(d.chance(0.5) ? d.range(-50, 50) : d.any())}}; }},
      {"readref", [](Draw& d) { return Case{"readref", {one(d.any())}}; }},
      {"SetRegion", set_region},
  };
  return g;
}

}  // namespace

std::vector<std::string> covered_routines() {
  std::vector<std::string> names;
  for (const auto& [name, generator] : generators()) names.push_back(name);
  return names;
}

Case make_case(const std::string& routine, uint64_t seed, uint64_t index) {
  const auto it = generators().find(routine);
  if (it == generators().end()) throw std::invalid_argument("no cases for " + routine);
  std::seed_seq s{seed, index, std::hash<std::string>{}(routine)};
  Draw d(s);
  return it->second(d);
}

}  // namespace mxr::diff
