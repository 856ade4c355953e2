#include "routines/description/gen.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mxr::describe {

int64_t Gen::range(int64_t lo, int64_t hi) {
  return std::uniform_int_distribution<int64_t>(lo, hi)(random_);
}

int64_t Gen::small(int64_t hi) {
  if (hi <= 0) return 0;
  if (chance(0.6)) return range(0, std::min<int64_t>(hi, 8));
  if (chance(0.7)) return range(0, std::min<int64_t>(hi, 64));
  return range(0, hi);
}

int64_t Gen::any_int() {
  constexpr int64_t k32 = int64_t{1} << 32;
  static const std::vector<int64_t> special{
      0, 1, -1, 2, 7, 8, 9, 63, 64, 255, 256, 717, 718, 4096, 65535, 65536,
      std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
      int64_t{std::numeric_limits<int32_t>::max()} + 1, k32 - 1, k32, k32 + 5, -k32,
      std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
  switch (range(0, 4)) {
    case 0: return range(-300, 300);
    case 1: return pick(special);
    case 2: return static_cast<int32_t>(bits());
    case 3: return static_cast<int64_t>(bits());
    default: return with_high_word(static_cast<int32_t>(range(-300, 300)));
  }
}

int64_t Gen::with_high_word(int32_t low) {
  const uint64_t lo = static_cast<uint32_t>(low);
  if (chance(0.7)) return low;
  return static_cast<int64_t>((bits() << 32) | lo);
}

int32_t Gen::base_coordinate() {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  switch (range(0, 5)) {
    case 0: return 0;
    case 1:
    case 2: return static_cast<int32_t>(range(-500, 1000));
    case 3: return static_cast<int32_t>(kMin + range(0, 600));
    case 4: return static_cast<int32_t>(kMax - range(0, 600));
    default: return static_cast<int32_t>(bits());
  }
}

uint32_t Gen::any_float() {
  static const std::vector<uint32_t> special{
      0x00000000, 0x80000000,              // +-0
      0x3F800000, 0xBF800000, 0x40000000,  // 1, -1, 2
      0x3FC00000,                          // 1.5
      0x7F800000, 0xFF800000,              // +-inf
      0x7FC00000, 0xFFC00000, 0x7F800001,  // quiet NaNs, a signalling NaN
      0x00000001, 0x007FFFFF, 0x80000001,  // subnormals
      0x7F7FFFFF, 0xFF7FFFFF,              // the largest finite
      0x4F000000, 0xCF000000,              // +-2^31
      0x5F000000, 0xDF000000, 0x5F800000}; // +-2^63, 2^64
  switch (range(0, 3)) {
    case 0: return pick(special);
    case 1: {
      const float f = static_cast<float>(range(-2000, 2000)) / (chance(0.5) ? 1.0f : 8.0f);
      uint32_t b;
      std::memcpy(&b, &f, 4);
      return b;
    }
    default: return static_cast<uint32_t>(bits());
  }
}

int64_t Gen::colour() {
  switch (range(0, 4)) {
    case 0: return -1;
    case 1: return 0xFFFFFFFF;  // a low word of ones that is not -1
    case 2: return static_cast<int64_t>(bits() & 0xFFFFFF);
    case 3: return pick(std::vector<int64_t>{0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0xFF00FF, 0});
    default: return any_int();
  }
}

Value int_value(int64_t v, bool written) { return int_array({v}, written); }

Value int_array(const std::vector<int64_t>& v, bool written) {
  Value value = Value::ints(v);
  value.written = written;
  return value;
}

Value float_value(uint32_t bits, bool written) {
  Value value = Value::float_bits(bits);
  value.written = written;
  return value;
}

Value counted(uint8_t length, const std::vector<uint8_t>& room_bytes, bool written) {
  Value value = Value::counted(length, room_bytes);
  value.written = written;
  return value;
}

Value area(std::vector<uint8_t> bytes, bool written) {
  Value value = Value::area(std::move(bytes));
  value.written = written;
  return value;
}

Value null_value() { return Value::null(); }

}  // namespace mxr::describe
