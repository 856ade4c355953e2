// The data family as the host side knows it: pure transformations of host arrays and
// strings, bounded by the counts and room their callers give.
#include "routines/description/families.hpp"

#include <limits>

#include "routines/description/draws.hpp"

namespace mxr::describe {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Text bytes from a small alphabet, so that strings share prefixes and tie.
std::vector<uint8_t> text_bytes(Gen& g, size_t n) {
  if (g.chance(0.3)) return random_bytes(g, n);
  std::vector<uint8_t> b(n);
  // 0x80 and 0xFF order differently as signed and unsigned bytes, and 0x00 would end a C string
  // early.
  for (auto& x : b) x = static_cast<uint8_t>(g.pick(std::vector<int>{'A', 'B', 'a', 0x00, 0x80, 0xFF}));
  return b;
}

void gen_int_sort(Gen& g, Case& c) {
  const auto n = static_cast<size_t>(g.small(300));
  std::vector<int64_t> pool;
  // Nearly a third of the elements come from these five values, so that equal elements turn up.
  for (int i = 0; i < 5; ++i) pool.push_back(g.any_int());
  std::vector<int64_t> values(n);
  for (auto& v : values) v = g.chance(0.3) ? g.pick(pool) : g.any_int();
  // A count below n leaves a tail the sort must not touch; zero and negative counts are drawn too.
  int64_t nn = g.range(-3, static_cast<int64_t>(n));
  if (g.chance(0.1)) nn = -g.range(1, kInt32Max);
  if (c.stops_allowed() && g.chance(0.08)) {
    // At least one element more than the array holds, so the sort may run off its end.
    nn = static_cast<int64_t>(n) + 1 + g.small(20);
    c.cross("the array holds nn elements", {Ending::FenceStop});
  }
  c.args = {int_array(values, true), int_value(g.with_high_word(static_cast<int32_t>(nn)))};
}

// Each slot is a length byte and maxlength text bytes. With maxlength 4 the stride is 5, and the
// 20 bytes of the stringsort example are four slots: DOG, CAT, A and EMU.
void gen_stringsort(Gen& g, Case& c) {
  const auto maxlength = static_cast<int32_t>(g.chance(0.7) ? g.small(12) : g.small(255));
  const auto n = static_cast<int32_t>(g.small(16));
  const size_t stride = static_cast<size_t>(maxlength) + 1;
  int32_t nstring = static_cast<int32_t>(g.range(-2, n)), max = maxlength;
  // Values 0 to 2 each try one departure from the ordinary call; the other seventeen leave it
  // alone. Overlong lengths need at least one slot to sit in.
  const int64_t variant = g.range(0, 19);
  const bool long_lengths = variant == 0 && n > 0;
  std::vector<uint8_t> slots;
  for (int32_t k = 0; k < n; ++k) {
    auto length = static_cast<uint8_t>(g.range(0, maxlength));
    if (long_lengths) length = static_cast<uint8_t>(g.range(maxlength, 255));
    slots.push_back(length);
    const auto text = text_bytes(g, stride - 1);
    slots.insert(slots.end(), text.begin(), text.end());
  }
  if (long_lengths) {
    c.cross("a slot's length byte above maxlength is read as maxlength", {});
  } else if (variant == 1) {
    // Only the argument turns negative; the slots keep the layout built from the positive
    // maxlength.
    max = static_cast<int32_t>(-g.range(1, kInt32Max));
    c.cross("a negative maxlength sorts nothing", {});
  } else if (variant == 2 && c.stops_allowed()) {
    nstring = n + 1 + static_cast<int32_t>(g.small(8));
    c.cross("the array holds nstring slots of maxlength + 1 bytes", {Ending::FenceStop});
  }
  c.args = {area(slots, true), int_value(g.with_high_word(nstring)), int_value(g.with_high_word(max))};
}

// Starts with both buffers equal and then alters single bytes of displayed, so that the scan has a
// known kind of difference to find. A column is one 64-bit word with a byte for each row, row 0
// lowest, hence at most 8 rows.
void gen_screen_update(Gen& g, Case& c) {
  auto cols = static_cast<int64_t>(g.chance(0.5) ? g.small(40) : g.small(255));
  auto rows = g.range(0, 8);
  std::vector<int64_t> screen(static_cast<size_t>(cols)), displayed;
  for (auto& col : screen) col = static_cast<int64_t>(g.bits());
  displayed = screen;
  const int64_t changes = g.chance(0.2) ? 0 : g.small(30);
  for (int64_t k = 0; k < changes && cols > 0; ++k) {
    auto& col = displayed[static_cast<size_t>(g.range(0, cols - 1))];
    // The 1 keeps the mask from being zero, so each step changes its byte: mask 0x41 at row 2
    // flips 0x410000. Two steps on the same byte can still cancel out.
    col ^= static_cast<int64_t>((g.bits() & 0xFF) | 1) << (8 * g.range(0, 7));
  }
  int64_t maxcols = cols, maxrows = rows;
  size_t room = static_cast<size_t>(g.range(cols, 255));
  switch (g.range(0, 15)) {
    case 0:
      maxcols = g.range(256, 1 << 20);
      // Both arrays and outchar grow to 255 columns, enough for the clamped count. The added
      // columns differ in every byte, 0x41 against 0x42.
      screen.resize(255, 0x4141414141414141);
      displayed.resize(255, 0x4242424242424242);
      room = 255;
      c.cross("maxcols above 255 is read as 255", {});
      break;
    case 1:
      maxrows = g.range(9, kInt32Max);
      c.cross("maxrows above 8 is read as 8", {});
      break;
    case 2:
      // Without a column to take away, or where stops are not allowed, the case stays an ordinary
      // one.
      if (cols == 0 || !c.stops_allowed()) break;
      screen.resize(static_cast<size_t>(g.range(0, cols - 1)));
      displayed.resize(screen.size());
      c.cross("screen and displayed hold maxcols columns", {Ending::FenceStop});
      break;
    case 3:
      if (cols == 0 || !c.stops_allowed()) break;
      // At least one character short of maxcols, while both column arrays stay full.
      room = static_cast<size_t>(g.range(0, cols - 1));
      c.cross("outchar has room for maxcols characters", {Ending::FenceStop});
      break;
    default: break;
  }
  c.args = {counted(static_cast<uint8_t>(g.bits()), random_bytes(g, room), true),
            any_int_value(g, true),
            any_int_value(g, true),
            int_value(g.with_high_word(static_cast<int32_t>(maxcols))),
            int_value(g.with_high_word(static_cast<int32_t>(maxrows))),
            int_array(screen),
            int_array(displayed, true)};
}

// A string of `need` bytes (length byte included), or fewer: the case then lies outside.
Value fixed_string(Gen& g, Case& c, size_t need, bool written, const char* limit, bool digits) {
  size_t size = need + static_cast<size_t>(g.small(4));
  if (c.inside && c.stops_allowed() && g.chance(0.05)) {  // one short string a case
    // At least 1, so the length byte remains and size - 1 below cannot wrap: for need 9 the short
    // string has 1 to 8 bytes.
    size = static_cast<size_t>(g.range(1, static_cast<int64_t>(need) - 1));
    c.cross(limit, {Ending::FenceStop});
  }
  std::vector<uint8_t> text(size - 1);
  for (auto& b : text)
    b = static_cast<uint8_t>(digits && g.chance(0.8) ? '0' + g.range(0, 9) : g.bits());
  // The length byte is random because the clock routines work at fixed positions and never read
  // it.
  return counted(static_cast<uint8_t>(g.bits()), text, written);
}

// Each need is the highest index the routine touches plus one: register 7 in i2c, the last digit
// at t[8] and at d[10].
void gen_rtcget(Gen& g, Case& c) {
  c.args.push_back(fixed_string(g, c, 8, false, "i2c holds the seven register bytes", false));
  c.args.push_back(fixed_string(g, c, 9, true, "t has room for 8 characters", false));
  c.args.push_back(fixed_string(g, c, 11, true, "d has room for 10 characters", false));
}

void gen_rtcset(Gen& g, Case& c) {
  // The routine writes bytes 0 to 16, so 17 bytes are enough although the length byte it stores
  // counts one more.
  c.args.push_back(fixed_string(g, c, 17, true, "i2c has room for the 17-byte image", false));
  c.args.push_back(fixed_string(g, c, 9, false, "t holds 8 characters", true));
  c.args.push_back(fixed_string(g, c, 11, false, "d holds 10 characters", true));
}

Description transform(std::string name, void (*gen)(Gen&, Case&), std::vector<std::string> args) {
  return described(std::move(name), gen, {std::move(args)});
}

}  // namespace

// The examples are picked to tell: 4294967296 has a zero low word, so a sort comparing low words
// would tie it with 0. The two screens differ in column 1, row 1 only, 0x44 against 0x20. The two
// clock examples describe the same moment, 23:30:45 on 31-12-2024.
std::vector<Description> data_descriptions() {
  return {
      transform("combsort", gen_int_sort, {"[5,-1,3,4294967296,0,-5,2,7]", "8"}),
      transform("shellsort", gen_int_sort, {"[-5,3,-5,0]", "4"}),
      transform("stringsort", gen_stringsort, {"b:03444F47000343415400014100000003454D5500", "4", "4"}),
      transform("Ngetnextupdate", gen_screen_update,
                {"z:4", "0", "0", "3", "2", "[0x4241,0x4443,0x4645]", "[0x4241,0x2043,0x4645]"}),
      transform("rtcgetDS", gen_rtcget, {"x:45302301311224", "z:9", "z:11"}),
      transform("rtcsetDS", gen_rtcset, {"z:18", "s:23:30:45", "s:31-12-2024"}),
  };
}

}  // namespace mxr::describe
