// System queries and numeric conversions, with the host value views they exercise.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "routines/platform/contract/devid.hpp"
#include "tests/support/engines.hpp"

namespace mxr::test {
namespace {

using bench::HostValue;

// Each test sets up the host state a routine reads (options, device id, memory word or service
// slot), builds its arguments as host values, calls the routine by name and checks the outcome.
// That outcome shows up in up to three places: the 64-bit return value, an argument the routine
// overwrites in place, and the host's records of calls and heap blocks. Host state has to be set
// before the call that reads it, and table rows within one test share the same host.
class Frame : public OnEngine {};

TEST_P(Frame, AutorunIsTheOptionByteSignExtended) {
  for (const auto& [stored, expected] :
       std::vector<std::pair<int8_t, int64_t>>{{0, 0}, {1, 1}, {127, 127}, {-1, -1}, {-128, -128}}) {
    // The option is one signed byte, so -128 must come back as the 64-bit value -128, not as 128.
    b().host().options().Autorun = stored;
    EXPECT_EQ(b().call("autorun").signed_value(), expected) << int{stored};
  }
}

TEST_P(Frame, NpinsComparesTheIdentifierBitsOnly) {
  using namespace devid;
  // A part with another revision expects the same pin count as the plain part. The all-zero and
  // all-one words expect 28 as well.
  const std::vector<std::pair<uint32_t, int64_t>> cases{
      {kMX170F256B, 28},      {with_revision(kMX170F256B, 1), 28},
      {kMX170F256D, 44},      {with_revision(kMX170F256D, 1), 44},
      {with_revision(kMX270F256D, 0xF), 44}, {kMX470F512H, 64},
      {with_revision(kMX470F512L, 2), 100},  {kMX270F256B, 28},
      {0x00000000, 28},       {0xFFFFFFFF, 28}};
  for (const auto& [id, pins] : cases) {
    b().chip().system().set_devid(id);
    EXPECT_EQ(b().call("npins").signed_value(), pins) << std::hex << id;
  }
}

TEST_P(Frame, NpinsFollowsThePinout) {
  EXPECT_EQ(b().call("npins").value, 28u);
  // No device id is set in this test: the change of pinout alone must move the answer from 28 to
  // 44.
  use_pinout(bench::Pinout::Pin44);
  EXPECT_EQ(b().call("npins").value, 44u);
}

TEST_P(Frame, MemStoresAFreshBlockAndReturnsTheMemoryWordZeroExtended) {
  // The top bit is set so that the two ways of widening differ: zero extension gives 2147483649,
  // sign extension would give a negative number.
  b().host().set_mem_word(0x80000001);
  const HostValue newmem = b().new_int(-1);  // both words set: the high word must become 0
  const auto r = b().call("mem", {newmem});
  EXPECT_EQ(r.value, 2147483649u);

  const int64_t address = b().int_at(newmem);
  // Checked before the comparison below, which casts the address to 32 bits and would hide a high
  // word left at -1.
  ASSERT_EQ(address >> 32, 0);
  const auto& block = b().host().heap_blocks().back();
  EXPECT_EQ(static_cast<uint32_t>(address), block.address);
  // A lower bound only: a block larger than 256 bytes passes too.
  EXPECT_GE(block.size, 256u);
}

TEST_P(Frame, FloatconvReturnsThePatternZeroExtended) {
  // The negative inputs have the top bit of their pattern set, so -0.0f must give 2147483648 with
  // a zero high word.
  for (const auto& [f, bits] : std::vector<std::pair<float, uint64_t>>{
           {0.0f, 0}, {-0.0f, 2147483648u}, {1.0f, 1065353216u}, {-1.0f, 3212836864u}}) {
    EXPECT_EQ(b().call("floatconv", {b().new_float(f)}).value, bits) << f;
  }
}

TEST_P(Frame, TvalsPicksTheAxisByTheWhole64BitValue) {
  auto& o = b().host().options();
  o.TOUCH_XZERO = -120;
  o.TOUCH_YZERO = 345;
  // The scales are stored as float bit patterns in integer words. A plain conversion would turn
  // 0.25 into 0.
  o.TOUCH_XSCALE = std::bit_cast<uint32_t>(0.25f);
  o.TOUCH_YSCALE = std::bit_cast<uint32_t>(-3.5f);

  // Any non-zero word picks X, the high word alone included.
  const std::vector<std::pair<int64_t, bool>> cases{
      {int64_t{1} << 32, true}, {1, true}, {-1, true}, {INT64_MIN, true}, {0, false}};
  for (const auto& [value, x] : cases) {
    // A new float for each row, starting at 0, which is neither scale: what is read back below was
    // written by this call.
    const HostValue a = b().new_float(0);
    EXPECT_EQ(b().call("tvals", {a, b().new_int(value)}).signed_value(), x ? -120 : 345) << value;
    EXPECT_EQ(b().float_at(a), x ? 0.25f : -3.5f) << value;
  }
}

TEST_P(Frame, MemReadsTheMemoryWordAfterAllocating) {
  // A host whose memory word moves with each allocation: the word returned is the one
  // left after the block for newmem was taken.
  const uint32_t allocate =
      b().host().add_service("MovingAllocate", 1, [&](const bench::CallArgs& a) {
        const uint32_t block = b().host().allocate(a.word(0));
        // The word becomes the end of the block: a request of 256 bytes at address A leaves A +
        // 256.
        b().host().set_mem_word(block + a.word(0));
        return uint64_t{block};
      });
  // Points the allocation slot at the service above, so the routine's own request runs the lambda.
  b().memory().write32(host::slot_address(host::Slot::AllocateMemory), allocate);
  // A value the routine would return if it read the word before allocating.
  b().host().set_mem_word(1);
  const HostValue newmem = b().new_int(0);
  const uint64_t word = b().call("mem", {newmem}).value;
  EXPECT_EQ(word, static_cast<uint64_t>(b().int_at(newmem)) + 256);
}

TEST_P(Frame, Floattestmulby2DoublesThroughTheHostWithValFirst) {
  const HostValue val = b().new_float(1.5f);
  EXPECT_EQ(b().call("floattestmulby2", {val}).value, 0u);
  EXPECT_EQ(b().float_at(val), 3.0f);

  // The product is 3.0 whichever operand comes first, so only the recorded arguments can show the
  // order.
  const auto& calls = b().host().calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "FloatFromBits");
  EXPECT_EQ(calls[0].args, std::vector<uint32_t>{0x40000000});
  EXPECT_EQ(calls[1].name, "FloatMul");
  EXPECT_EQ(calls[1].args, (std::vector<uint32_t>{std::bit_cast<uint32_t>(1.5f), 0x40000000}));
}

// The expected value is the whole 64-bit result as unsigned, so a negative number is written in
// two's complement.
struct IntconvCase {
  std::vector<uint8_t> text;
  int64_t signednum;
  uint64_t expected;
};

TEST_P(Frame, IntconvReadsBigEndianBytes) {
  // In the signed seven-byte row the first byte, 0x80, is negative, so the missing eighth byte is
  // filled with 0xFF. In the last row the leading 0xFF is the ninth byte from the end and drops
  // out, which leaves plain 5.
  const std::vector<IntconvCase> cases{
      {{0x01, 0x02}, 0, 258},
      {{0x01, 0x02}, 1, 258},
      {{0xFF}, 0, 255},
      {{0xFF}, 1, ~uint64_t{0}},
      {{0x80, 0x00}, 0, 32768},
      {{0x80, 0x00}, 1, static_cast<uint64_t>(int64_t{-32768})},
      {std::vector<uint8_t>(8, 0xFF), 0, ~uint64_t{0}},
      {std::vector<uint8_t>(8, 0xFF), 1, ~uint64_t{0}},
      {{0x80, 0, 0, 0, 0, 0, 0, 1}, 1, 0x8000000000000001u},
      {{0x80, 0, 0, 0, 0, 0, 1}, 1, 0xFF80000000000001u},
      {{}, 0, 0},
      {{}, 1, 0},                      // no first byte to take a sign from
      {{0x80}, int64_t{1} << 32, 128},  // the mode is the low word only: unsigned
      {{0x80}, -1, ~uint64_t{0x7F}},
      // Longer than eight bytes: the last eight, the number modulo 2^64.
      {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11}, 0, 0x3456789ABCDEF011u},
      {{0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0x05}, 1, 5},
  };
  for (const auto& c : cases) {
    const HostValue text = b().new_counted(c.text);
    const HostValue mode = b().new_int(c.signednum);
    EXPECT_EQ(b().call("intconv", {text, mode}).value, c.expected)
        << c.text.size() << " bytes, signednum " << c.signednum;
  }
}

TEST_P(Frame, Powerof2IsExactUpTo63AndZeroBeyond) {
  // A power of 64 must give 0, where a shift count cut to six bits would give 1. 0xFFFFFFFF is a
  // large power, not -1.
  const std::vector<std::pair<int64_t, uint64_t>> cases{
      {0, 1},   {1, 2},   {7, 128},   {8, 256},   {10, 1024}, {31, 0x80000000u},
      {32, 0x100000000u}, {63, 9223372036854775808u}, {64, 0}, {200, 0}, {0xFFFFFFFF, 0},
      {(int64_t{1} << 32) + 5, 32},  // the power is the low word only
  };
  for (const auto& [power, expected] : cases)
    EXPECT_EQ(b().call("powerof2", {b().new_int(power)}).value, expected) << power;
}

// TEST_P bodies run only once their suite is instantiated with parameters, so a new test in this
// suite needs no line of its own here.
MXR_ON_EVERY_ENGINE(Frame);

}  // namespace
}  // namespace mxr::test
