// NECreceive's bit assembly: frames of many addresses and commands decode to
// address x 256 + command, and a frame with any one of its 32 bits flipped fails its
// complement check, so every bit lands in its own place, first bit received lowest.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "bench/devices/nec_sender.hpp"
#include "tests/protocols/protocols_support.hpp"

namespace mxr::test {
namespace {

using bench::NecSender;

class NecBitsEdges : public ProtocolBench {
 protected:
  // A fresh bench for each frame, the call made 1 ms into the leader mark on RB5.
  int64_t receive(std::array<uint8_t, 4> bytes) {
    bench_ = make_bench();
    bench::Pin& ir = pin("RB5");
    b().set_digital(ir.name(), bench::Port::Mode::Input);
    NecSender::Options o;
    o.bytes = bytes;
    auto& sender = b().add_device<NecSender>(b().clock(), ir, o);
    b().clock().advance_to(sender.start_cycle() + us(1000));
    return b().call("NECreceive", {b().new_int(1), b().new_int(5)}).signed_value();
  }
};

TEST_P(NecBitsEdges, EachBitLandsInItsPlace) {
  std::mt19937 rng(71);
  for (int k = 0; k < 12; ++k) {
    const uint8_t address = static_cast<uint8_t>(rng()), command = static_cast<uint8_t>(rng());
    const std::array<uint8_t, 4> bytes = NecSender::frame_bytes(address, command);
    EXPECT_EQ(receive(bytes), address * 256 + command) << int(address) << " " << int(command);
  }
  const std::array<uint8_t, 4> valid = NecSender::frame_bytes(0xA5, 0x3C);
  for (int bit = 0; bit < 32; ++bit) {
    std::array<uint8_t, 4> bytes = valid;
    bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_EQ(receive(bytes), 0) << "bit " << bit << " flipped";
  }
}

MXR_ON_EVERY_ENGINE(NecBitsEdges);

}  // namespace
}  // namespace mxr::test
