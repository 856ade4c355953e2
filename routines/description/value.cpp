/*
 * Packs numbers and strings into the flat bytes of a host value and unpacks them by memcpy, which
 * keeps bit patterns exact. The readers go by the byte count and never check the form, so the
 * caller picks the matching one.
 */
#include "routines/description/value.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mxr {

Value Value::ints(const std::vector<int64_t>& v) {
  Value value{Form::Ints, std::vector<uint8_t>(v.size() * 8)};
  if (!v.empty()) std::memcpy(value.bytes.data(), v.data(), value.bytes.size());  // little-endian
  return value;
}

Value Value::real(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return float_bits(b);
}

Value Value::float_bits(uint32_t bits) {
  Value value{Form::Float, std::vector<uint8_t>(4)};
  std::memcpy(value.bytes.data(), &bits, 4);
  return value;
}

Value Value::counted(const std::vector<uint8_t>& text) {
  if (text.size() > 255) throw std::invalid_argument("a host string holds at most 255 bytes");
  return counted(static_cast<uint8_t>(text.size()), text);
}

Value Value::counted(uint8_t length, const std::vector<uint8_t>& room) {
  // The braces make a one-element vector holding the length byte, not `length` zeros; room follows
  // unchecked.
  Value value{Form::Counted, {length}};
  value.bytes.insert(value.bytes.end(), room.begin(), room.end());
  return value;
}

std::vector<int64_t> Value::int_values() const {
  std::vector<int64_t> v(bytes.size() / 8);
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
  return v;
}

int64_t Value::int_at(size_t index) const {
  int64_t v = 0;
  // An index without all eight of its bytes gives 0: with 16 bytes, index 2 does.
  if (8 * index + 8 <= bytes.size()) std::memcpy(&v, bytes.data() + 8 * index, 8);
  return v;
}

uint32_t Value::bits() const {
  uint32_t b = 0;
  std::memcpy(&b, bytes.data(), std::min<size_t>(4, bytes.size()));
  return b;
}

float Value::real_value() const {
  const uint32_t b = bits();
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

std::vector<uint8_t> Value::text() const {
  if (bytes.empty()) return {};
  // The smaller count wins: length byte 5 over 2 room bytes gives 2.
  const size_t n = std::min<size_t>(bytes[0], bytes.size() - 1);
  return {bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace mxr
