// A host value before it is placed in host memory: its form and its bytes exactly as they
// will lie there. The command line parses into it, the descriptions' generators make it,
// and Bench::call places it, reads it back and reports it in the same form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mxr {

struct Value {
  enum class Form {
    Ints,     // one or more 64-bit host integers, low word first
    Float,    // an IEEE-754 single
    Counted,  // a counted string: its length byte, then its room
    Area,     // a byte area
    Null,     // no value: the routine is handed address 0
  } form = Form::Ints;
  std::vector<uint8_t> bytes;  // as they lie in host memory
  // For generated calls: whether the routine may change the value, and how many bytes
  // off its natural alignment it is placed when values are placed apart.
  bool written = false;
  uint32_t misalign = 0;

  static Value integer(int64_t v) { return ints({v}); }
  static Value ints(const std::vector<int64_t>& v);
  static Value real(float f);
  static Value float_bits(uint32_t bits);
  // A counted string holding `text` (at most 255 bytes).
  static Value counted(const std::vector<uint8_t>& text);
  // A counted string whose length byte says `length` and whose room holds `room`, which
  // may be shorter or longer than the length says.
  static Value counted(uint8_t length, const std::vector<uint8_t>& room);
  static Value area(std::vector<uint8_t> bytes) { return Value{Form::Area, std::move(bytes)}; }
  static Value null() { return Value{Form::Null, {}}; }

  // The integers of an Ints value, the pattern of a Float, the text of a Counted string
  // (its length byte's count, at most what its room holds).
  std::vector<int64_t> int_values() const;
  int64_t int_at(size_t index) const;
  uint32_t bits() const;
  float real_value() const;
  std::vector<uint8_t> text() const;
};

}  // namespace mxr
