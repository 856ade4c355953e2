// ps2's byte assembly: packets of one to three bytes with every single bit set in turn
// and random bytes, received into a result string of exactly four bytes placed at each
// offset in a word and fenced, so that each data bit must land in its place of its byte
// and nothing is written past the string.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/devices/ps2_device.hpp"
#include "tests/protocols/protocols_support.hpp"

namespace mxr::test {
namespace {

using bench::Ps2Device;
using Bytes = std::vector<uint8_t>;

class Ps2BitsEdges : public ProtocolBench {
 protected:
  // A fresh bench for each packet: data on RB7, clock on RB8, the string off by misalign.
  bench::CallRecord receive(const Bytes& packet, uint32_t misalign) {
    bench_ = make_bench();
    b().set_digital("RB8", bench::Port::Mode::Input);
    b().set_digital("RB7", bench::Port::Mode::Input);
    Ps2Device::Options o;
    o.bytes = packet;
    b().add_device<Ps2Device>(b().clock(), pin("RB8"), pin("RB7"), o);
    Value d = Value::area({0xEE, 0xEE, 0xEE, 0xEE});
    d.misalign = misalign;
    bench::CallOptions apart;
    apart.placement = bench::CallOptions::Placement::Apart;
    return b().call("ps2", {d, Value::integer(10), Value::integer(40), Value::integer(1), Value::integer(7),
                            Value::integer(1), Value::integer(8)},
                    apart);
  }
};

TEST_P(Ps2BitsEdges, EachDataBitLandsInItsPlace) {
  std::vector<Bytes> packets;
  for (int bit = 0; bit < 8; ++bit) {
    const uint8_t one = static_cast<uint8_t>(1u << bit);
    packets.push_back({one});
    packets.push_back({0x00, one});
    packets.push_back({0xFF, static_cast<uint8_t>(~one), one});
  }
  std::mt19937 rng(72);
  for (int k = 0; k < 6; ++k) {
    Bytes p(1 + rng() % 3);
    for (uint8_t& x : p) x = static_cast<uint8_t>(rng());
    packets.push_back(p);
  }
  for (size_t i = 0; i < packets.size(); ++i) {
    const Bytes& p = packets[i];
    const uint32_t misalign = i % 4;
    const bench::CallRecord r = receive(p, misalign);
    ASSERT_FALSE(r.fault.has_value()) << testing::PrintToString(p) << ": " << r.fault->report();
    EXPECT_EQ(r.signed_result(), static_cast<int64_t>(p.size())) << testing::PrintToString(p);
    Bytes expected{static_cast<uint8_t>(p.size()), 0xEE, 0xEE, 0xEE};
    std::copy(p.begin(), p.end(), expected.begin() + 1);
    ASSERT_EQ(r.changed.size(), 1u) << testing::PrintToString(p);
    EXPECT_EQ(r.changed[0].now.bytes, expected) << testing::PrintToString(p) << ", misalign " << misalign;
  }
}

MXR_ON_EVERY_ENGINE(Ps2BitsEdges);

}  // namespace
}  // namespace mxr::test
