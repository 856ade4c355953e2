// The register map's types keep fields to their own register, and the pinout tables are
// consistent with themselves.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "routines/platform/contract/contract.hpp"
#include "routines/platform/registers.hpp"

namespace mxr {
namespace {

template <class R, class V>
concept Writable = requires(V v) { R::write(v); };
template <class R, class V>
concept Clearable = requires(V v) { R::clr(v); };
template <class R, class F>
concept Updatable = requires(F f) { R::update(f, 1u); };
template <class A, class B>
concept Combinable = requires(A a, B b) { a | b; };

// Bits and fields of a register go to that register only.
static_assert(Writable<AD1CON1, decltype(AD1CON1::ON)>);
static_assert(Writable<AD1CON1, decltype(AD1CON1::ON | AD1CON1::ASAM)>);
static_assert(!Writable<AD1CON1, decltype(AD1CON2::BUFM)>);
static_assert(!Clearable<IEC0, decltype(IFS0::AD1IF)>);
static_assert(Clearable<IEC0, decltype(IEC0::AD1IE)>);
static_assert(!Updatable<REFOCON, decltype(RPB6R::RPB6)>);
static_assert(!Combinable<decltype(AD1CON1::ON), decltype(AD1CON2::ALTS)>);
// A multi-bit field needs a value; a register without companions has none.
static_assert(!Writable<AD1CON1, decltype(AD1CON1::SSRC)>);
static_assert(!Clearable<RPB6R, decltype(RPB6R::RPB6(0))>);
static_assert(!Clearable<DEVID, uint32_t>);

TEST(Pinout, EveryPhysicalPinHasOnePortPinAndLooksUpBack) {
  for (const auto p : {pinout::Pinout::Pin28, pinout::Pinout::Pin44}) {
    std::set<int> physical;
    std::set<std::pair<char, int>> port_pins;
    for (const pinout::PortPin& pin : pinout::kPortPins) {
      EXPECT_TRUE(port_pins.insert({pin.port, pin.bit}).second) << pin.port << int{pin.bit};
      const int n = pinout::physical_pin(p, pin);
      if (n == 0) continue;
      EXPECT_LE(n, pinout::pin_count(p));
      EXPECT_TRUE(physical.insert(n).second) << "pin " << n << " used twice";
      EXPECT_EQ(pinout::port_pin_at(p, n), &pin);
      EXPECT_EQ(pinout::physical_pin(p, pin.port, pin.bit), n);
    }
  }
  // The 28-pin chip has ten analog inputs, the 44-pin one thirteen.
  for (const auto& [p, inputs] : {std::pair{pinout::Pinout::Pin28, 10}, std::pair{pinout::Pinout::Pin44, 13}}) {
    int count = 0;
    for (int n = 1; n <= pinout::pin_count(p); ++n) count += pinout::analog_input_at(p, n) >= 0;
    EXPECT_EQ(count, inputs);
  }
}

}  // namespace
}  // namespace mxr
