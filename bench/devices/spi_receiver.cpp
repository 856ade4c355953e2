/*
 * Collects the bits a chip shifts out by sampling the data pin on one clock edge. The opposite
 * edge closes the bit and, after each eighth, the byte for the decoded timeline. bits_ keeps
 * everything received, and bytes() and report() are worked out from it on demand.
 */
#include "bench/devices/spi_receiver.hpp"

#include <stdexcept>

#include "bench/devices/device_kind.hpp"
#include "bench/devices/machine.hpp"
#include "bench/devices/report.hpp"

namespace mxr::bench {

SpiReceiver::SpiReceiver(Clock& clock, Pin& clk, Pin& data, Options options)
    : Device(clock), clk_(clk), data_(data), options_(options) {
  if (options_.mode > 3) throw std::invalid_argument("an SPI mode is 0 to 3");
  wire("clk", clk_);
  wire("data", data_);
}

void SpiReceiver::on_change(const Pin& pin, bool level, uint64_t cycle) {
  // Data changes need no action, since the level is read when the clock samples.
  if (&pin != &clk_) return;
  // Modes 0 and 3 sample on the rising edge, 1 and 2 on the falling edge.
  const bool samples_on_rising = options_.mode == 0 || options_.mode == 3;
  if (level == samples_on_rising) {
    bits_.push_back(data_.level());
    sampled_at_ = cycle;
    // The size is taken after the push, so a remainder of 1 means the first bit of a byte.
    if (bits_.size() % 8 == 1) byte_begin_ = cycle;
    return;
  }
  // In mode 1 the clock idles low and its first edge rises without sampling, so there is no bit to
  // close yet.
  if (!sampled_at_) return;
  decoded_.push_back({"bits", *sampled_at_, cycle, bits_.back() ? "1" : "0"});
  sampled_at_.reset();
  if (bits_.size() % 8 == 0) {
    const uint8_t byte = byte_at(bits_.size() - 8);
    decoded_.push_back({"bytes", byte_begin_, cycle, hex_bytes(&byte, 1)});
  }
}

std::vector<std::string> SpiReceiver::report() const {
  const auto b = bytes();
  return {"spi: received " + std::to_string(bits_.size()) + " bits" +
          (b.empty() ? "" : ": " + hex_bytes(b.data(), b.size()))};
}

std::vector<uint8_t> SpiReceiver::bytes() const {
  std::vector<uint8_t> out;
  // A trailing group of fewer than eight bits is left out here, though report() still counts its
  // bits.
  for (size_t i = 0; i + 8 <= bits_.size(); i += 8) out.push_back(byte_at(i));
  return out;
}

// The bits 1,0,1,0,0,0,0,0 give 0xA0 with the most significant first and 0x05 otherwise.
uint8_t SpiReceiver::byte_at(size_t first_bit) const {
  uint8_t b = 0;
  for (size_t j = 0; j < 8; ++j)
    if (bits_[first_bit + j]) b |= options_.msb_first ? 0x80 >> j : 1 << j;
  return b;
}

// The kind `spi`.
namespace {

Device& attach_spi(Machine& b, DeviceArgs& a) {
  Pin& clk = a.pin(b, "clk");
  Pin& data = a.pin(b, "data");
  SpiReceiver::Options o;
  o.mode = a.whole_or("mode", 0, 3);
  o.msb_first = a.choice("order", {"msb", "lsb"}) == "msb";
  a.finish();
  b.host().make_output(clk, SpiReceiver::idle_level(o.mode));  // before the receiver listens
  // When both arguments name the same pin, a second call would replace the clock's idle level with
  // low.
  if (&data != &clk) b.host().make_output(data, false);
  return b.add_device<SpiReceiver>(b.clock(), clk, data, o);
}

}  // namespace

namespace kinds {
extern const DeviceKind spi{
    "spi", "clk=PIN,data=PIN[,mode=0..3][,order=msb|lsb]", "spi:clk=RB6,data=RB5,mode=0",
    "an SPI receiver sampling data on its mode's clock edge; the host makes both pins outputs, the clock "
    "at the mode's idle level; prints the bits and bytes received",
    attach_spi};
}  // namespace kinds

}  // namespace mxr::bench
