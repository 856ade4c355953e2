#include "routines/description/value.hpp"

#include <cstdio>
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
  const size_t n = std::min<size_t>(bytes[0], bytes.size() - 1);
  return {bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(n)};
}

namespace {

std::string hex(const std::vector<uint8_t>& bytes, size_t from, size_t max_bytes) {
  std::string text;
  char pair[4];
  for (size_t i = from; i < bytes.size() && i - from < max_bytes; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  if (bytes.size() - from > max_bytes) text += "...(" + std::to_string(bytes.size() - from) + " bytes)";
  return text;
}

}  // namespace

std::string value_text(const Value& v, size_t max_bytes) {
  switch (v.form) {
    case Value::Form::Null: return "null";
    case Value::Form::Float: {
      char text[32];
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v.real_value()));
      return text;
    }
    case Value::Form::Ints: {
      const auto ints = v.int_values();
      if (ints.size() == 1) return std::to_string(ints[0]);
      std::string s = "[";
      for (size_t i = 0; i < ints.size(); ++i) {
        if (8 * i >= max_bytes || (max_bytes != std::numeric_limits<size_t>::max() && i >= 16)) {
          s += ",...";
          break;
        }
        s += (i ? "," : "") + std::to_string(ints[i]);
      }
      return s + "]";
    }
    case Value::Form::Counted:
      if (!v.bytes.empty() && v.bytes[0] + 1u == v.bytes.size()) return "x:" + hex(v.bytes, 1, max_bytes);
      return "counted(length " + std::to_string(v.bytes.empty() ? 0 : v.bytes[0]) + ", room " +
             std::to_string(v.bytes.empty() ? 0 : v.bytes.size() - 1) + ": " + hex(v.bytes, 1, max_bytes) + ")";
    case Value::Form::Area: return "b:" + hex(v.bytes, 0, max_bytes);
  }
  return "?";
}

}  // namespace mxr
