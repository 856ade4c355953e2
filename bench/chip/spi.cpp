#include "bench/chip/spi.hpp"

#include "bench/core/fault.hpp"

namespace mxr::bench {

namespace {

using sfr::SPI1CON;
using sfr::SPI1STAT;

// SPI1CON bits that may change only while the module is off.
constexpr uint32_t kFixedWhileOn =
    SPI1CON::ENHBUF.mask | SPI1CON::MSTEN.mask | SPI1CON::MODE16.mask | SPI1CON::MODE32.mask;
// Enhanced buffer depth for 8-bit words; 16- and 32-bit words take two and four times
// the room.
constexpr unsigned kFifoBytes = 16;

}  // namespace

Spi::Spi(SfrBus& bus, Clock& clock, Pin& sck)
    : clock_(clock), sck_(&sck), sck_driver_(sck.add_driver("SPI1 SCK")) {
  bus.add(sfr_register<SPI1CON>([this] { return con_; }, [this](uint32_t v) { write_con(v); }));
  bus.add(sfr_register<SPI1STAT>([this] { return read_stat(); }, [this](uint32_t v) {
    if ((v & SPI1STAT::SPIROV.mask) == 0) overflow_ = false;  // the only bit software writes
  }));
  bus.add(sfr_register<sfr::SPI1BUF>([this] { return read_buf(); }, [this](uint32_t v) { write_buf(v); }));
  bus.add(plain_register<sfr::SPI1BRG>(brg_));
  bus.add(plain_register<sfr::SPI1CON2>(con2_));
}

void Spi::reset() {
  stop();
  con_ = 0;
  con2_ = sfr::SPI1CON2::kReset;
  brg_ = sfr::SPI1BRG::kReset;
  last_received_ = 0;
  lost_writes_ = 0;
}

void Spi::route_data(Pin* sdo, Pin* sdi) {
  if (sdo_) sdo_->drive(sdo_driver_, Drive::Off);
  sdo_ = sdo;
  sdi_ = sdi;
  if (sdo_) {
    sdo_driver_ = sdo_->add_driver("SPI1 SDO");
    if (on()) drive(sdo_, sdo_driver_, false);
  }
}

unsigned Spi::word_bits() const {
  if (con_ & SPI1CON::MODE32.mask) return 32;
  if (con_ & SPI1CON::MODE16.mask) return 16;
  return 8;
}

unsigned Spi::depth() const { return enhanced() ? kFifoBytes * 8 / word_bits() : 1; }

uint64_t Spi::half_period_cycles() const { return uint64_t{brg_ + 1} * clock_.pbdiv(); }

uint32_t Spi::read_stat() const {
  uint32_t s = 0;
  const auto put = [&s](auto field, uint32_t v) { s |= field(v).value; };
  if (enhanced()) {
    put(SPI1STAT::RXBUFELM, static_cast<uint32_t>(rx_.size()));
    put(SPI1STAT::TXBUFELM, static_cast<uint32_t>(tx_.size()));
    put(SPI1STAT::SRMT, !shifting_);
    put(SPI1STAT::SPIRBE, rx_.empty());
  }
  put(SPI1STAT::SPIBUSY, shifting_ || !tx_.empty());
  put(SPI1STAT::SPIROV, overflow_);
  put(SPI1STAT::SPITBE, tx_.empty());
  put(SPI1STAT::SPITBF, tx_.size() >= depth());
  put(SPI1STAT::SPIRBF, rx_.size() >= depth());
  return s;
}

void Spi::write_con(uint32_t v) {
  const bool was_on = on();
  if (was_on && (v & SPI1CON::ON.mask) && ((v ^ con_) & kFixedWhileOn) != 0)
    raise_fault(FaultKind::ReconfiguredWhileOn, "SPI1 reconfigured while on", SPI1CON::address, "ENHBUF, MSTEN or the word size changed while ON = 1");
  if ((v & SPI1CON::ON.mask) && !(v & SPI1CON::MSTEN.mask))
    raise_fault(FaultKind::NotModelled, "SPI1 slave mode is not modelled", SPI1CON::address);
  con_ = v;
  if (was_on && !on()) stop();
  if (on()) {
    drive(sck_, sck_driver_, (con_ & SPI1CON::CKP.mask) != 0);
    if (!was_on) drive(sdo_, sdo_driver_, false);
  }
}

void Spi::write_buf(uint32_t v) {
  if (!on() || tx_.size() >= depth()) {
    ++lost_writes_;
    return;
  }
  tx_.push_back(v);
  start_next();
}

uint32_t Spi::read_buf() {
  if (!rx_.empty()) {
    last_received_ = rx_.front();
    rx_.pop_front();
  }
  return last_received_;
}

void Spi::start_next() {
  if (shifting_ || tx_.empty() || !on()) return;
  out_word_ = tx_.front();
  tx_.pop_front();
  in_word_ = 0;
  bits_ = word_bits();
  phase_ = 0;
  shifting_ = true;
  if (auto next = edge(clock_.now()))
    edges_ = clock_.schedule(*next, [this](uint64_t now) { return edge(now); });
}

// Half period `phase_` of the word: an odd one is the edge away from idle, an even one
// (after the start) the edge back to idle.
std::optional<uint64_t> Spi::edge(uint64_t now) {
  const bool idle = (con_ & SPI1CON::CKP.mask) != 0;
  const bool cke = (con_ & SPI1CON::CKE.mask) != 0;
  const unsigned k = phase_++;
  const bool away = k % 2 == 1;
  if (k > 0) drive(sck_, sck_driver_, away ? !idle : idle);
  // CKE = 1: bits go out at the start and on the edges back to idle, and are sampled on
  // the edges away from it; CKE = 0 the other way round. With SMP = 1 SDI is sampled at
  // the end of each bit's output time instead: on the edge the next bit goes out on
  // (before it does), the last bit on the word's last edge.
  const bool at_end = (con_ & SPI1CON::SMP.mask) != 0;
  const auto sample = [&] { in_word_ = (in_word_ << 1) | (sdi_ && sdi_->level() ? 1u : 0u); };
  const bool output_edge = cke ? !away : away;
  if (k < 2 * bits_) {
    if (output_edge) {
      const unsigned j = cke ? k / 2 : (k - 1) / 2;  // bits sent so far
      if (at_end && j > 0) sample();
      drive(sdo_, sdo_driver_, ((out_word_ >> (bits_ - 1 - j)) & 1) != 0);
    } else if (k > 0 && !at_end) {
      sample();
    }
  } else if (k > 0 && (at_end || !cke)) {
    sample();
  }
  if (k == 2 * bits_) {
    finish_word();
    return std::nullopt;
  }
  return now + half_period_cycles();
}

void Spi::finish_word() {
  const uint32_t received = bits_ == 32 ? in_word_ : in_word_ & ((1u << bits_) - 1);
  if (rx_.size() >= depth())
    overflow_ = true;  // the word is lost
  else
    rx_.push_back(received);
  shifting_ = false;
  start_next();
}

void Spi::stop() {
  edges_.cancel();
  shifting_ = false;
  tx_.clear();
  rx_.clear();
  overflow_ = false;
  let_go();
}

void Spi::drive(Pin* pin, Pin::Driver d, bool level) {
  if (pin) pin->drive(d, level ? Drive::High : Drive::Low);
}

void Spi::let_go() {
  sck_->drive(sck_driver_, Drive::Off);
  if (sdo_) sdo_->drive(sdo_driver_, Drive::Off);
}

}  // namespace mxr::bench
