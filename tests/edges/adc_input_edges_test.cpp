// readADC's pin-to-input map over every pin number a low word can hold near the two
// package columns, and far from them: 0 to 299, the numbers 32, 64, 96 ... above each
// table pin (a lookup that keeps only the low bits of the number would take them for
// it), and the ends of the 32-bit range. Each call's input is read back from AD1CHS and
// compared with the two tables; anything outside them selects input 14.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/analog/analog_support.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::Pinout;

uint32_t expected_input(Pinout p, uint32_t pin) {
  static const std::map<uint32_t, uint32_t> pin28{{2, 0},  {3, 1},   {4, 2},   {5, 3},   {6, 4},
                                                  {7, 5},  {26, 9},  {25, 10}, {24, 11}, {23, 12}};
  static const std::map<uint32_t, uint32_t> pin44{{19, 0}, {20, 1}, {21, 2},  {22, 3},  {23, 4},  {24, 5}, {25, 6},
                                                  {26, 7}, {27, 8}, {15, 9},  {14, 10}, {11, 11}, {10, 12}};
  const auto& table = p == Pinout::Pin28 ? pin28 : pin44;
  const auto it = table.find(pin);
  return it == table.end() ? 14 : it->second;
}

class AdcInputEdges : public OnEngine {};

TEST_P(AdcInputEdges, EveryPinNumberSelectsItsTableInputOr14) {
  std::vector<int64_t> pins;
  for (int64_t pin = 0; pin < 300; ++pin) pins.push_back(pin);
  for (int64_t table_pin : {2, 7, 10, 11, 14, 15, 19, 23, 27})
    for (int64_t above : {int64_t{1} << 31, int64_t{0xFFFFFFE0}, int64_t{1} << 32, int64_t{0x100000000}})
      pins.push_back(table_pin + above);
  for (int64_t pin : {int64_t{0x7FFFFFFF}, int64_t{0xFFFFFFFF}, int64_t{-1}, int64_t{-23}})
    pins.push_back(pin);
  for (const Pinout p : {Pinout::Pin28, Pinout::Pin44}) {
    use_pinout(p);
    for (int64_t pin : pins) {
      const bench::CallRecord r = b().call("readADC", {Value::integer(pin), Value::integer(0)});
      ASSERT_FALSE(r.fault.has_value()) << pin << ": " << r.fault->report();
      EXPECT_EQ(b().memory().read32(kAD1CHS), expected_input(p, static_cast<uint32_t>(pin)) << 16)
          << bench::pinout_name(p) << " pin " << pin;
    }
  }
}

MXR_ON_EVERY_ENGINE(AdcInputEdges);

}  // namespace
}  // namespace mxr::test
