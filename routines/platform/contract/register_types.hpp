// The building blocks of the register map: a register is an address (and whether it has
// CLR/SET/INV companions), a field is a bit range of one register, and a register value
// built from fields carries its register in its type, so that a field of one register
// cannot be written to another.
//
// A register the chip models declare also says, from its fields, how its bits answer:
//   kName       its datasheet name
//   kReset      its value after reset (0 where not given)
//   kReadWrite  the bits a write sets (mask_of its read-write fields)
//   kReadOnly   the bits the hardware sets, which writes leave alone
// Bits of neither mask are reserved: they read 0 and ignore writes.
#pragma once

#include <stdint.h>

namespace mxr::sfr {

using Address = uint32_t;

// The write-only companions of a register: writing a mask there clears, sets or inverts
// those bits of the register.
inline constexpr Address kClrOffset = 0x4;
inline constexpr Address kSetOffset = 0x8;
inline constexpr Address kInvOffset = 0xC;

template <Address A, bool Companions = true>
struct Register {
  static constexpr Address address = A;
  static constexpr bool has_companions = Companions;
};

// Bits meant for register R (a whole value or a mask).
template <class R>
struct Bits {
  using Reg = R;
  uint32_t value;
};

// Bits Shift .. Shift + Width - 1 of register R.
template <class R, unsigned Shift, unsigned Width = 1>
struct Field {
  using Reg = R;
  static constexpr unsigned shift = Shift;
  static constexpr unsigned width = Width;
  static constexpr uint32_t mask = (Width >= 32 ? ~0u : ((1u << Width) - 1)) << Shift;

  // v placed in the field; v must fit (it is not masked).
  constexpr Bits<R> operator()(uint32_t v) const { return {v << Shift}; }
  // The field's value in a value of the register.
  constexpr uint32_t of(uint32_t register_value) const { return (register_value & mask) >> Shift; }
  // A one-bit field stands for its bit set.
  constexpr operator Bits<R>() const
    requires(Width == 1)
  {
    return {mask};
  }
};

// The bits of some fields of one register, as one mask.
template <class... F>
constexpr uint32_t mask_of(F... fields) {
  return (0u | ... | fields.mask);
}

template <class A, class B>
inline constexpr bool kSameRegister = false;
template <class A>
inline constexpr bool kSameRegister<A, A> = true;

// Bits and one-bit fields of the same register combine; of different registers they do not.
template <class A, class B>
  requires kSameRegister<typename A::Reg, typename B::Reg>
constexpr Bits<typename A::Reg> operator|(A a, B b) {
  using R = typename A::Reg;
  return {static_cast<Bits<R>>(a).value | static_cast<Bits<R>>(b).value};
}

}  // namespace mxr::sfr
