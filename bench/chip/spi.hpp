// SPI1 as a master (datasheet section 23; facts section 8): SPI1CON, SPI1STAT, SPI1BUF,
// SPI1BRG and SPI1CON2, with the clock, data out and data in lines driven and sampled on
// pins.
//
// Modelled:
//   - Words of 8, 16 or 32 bits (MODE16, MODE32), most significant bit first. SCK =
//     PBCLK / (2 x (BRG + 1)); a word takes its bit count in SCK periods of chip time,
//     with the edges on the pins: SCK idles at CKP; with CKE = 1 a bit goes out on the
//     edge back to idle (the first one as the word starts) and is sampled on the edge
//     away from idle; with CKE = 0 the other way round. SDI is sampled on the sampling
//     edge (SMP = 0, the middle of the bit's output time) or at the end of the output time
//     (SMP = 1: on the edge the next bit goes out on, the last bit's on the word's last
//     edge).
//   - Enhanced buffer mode (ENHBUF = 1, set while ON = 0): transmit and receive FIFOs of
//     16, 8 or 4 words; TXBUFELM and RXBUFELM count them; SPITBE, SPITBF, SPIRBE, SPIRBF,
//     SRMT (the shift register is empty) and SPIBUSY follow.
//   - Standard buffer mode: one transmit and one receive buffer word; SPITBE sets when the
//     word moves to the shift register, SPIRBF when a word is received. SRMT, SPIRBE and
//     the element counts are documented for enhanced buffer mode only: here they read 0,
//     so a routine that waits on SRMT in this mode never sees it set.
//   - A word written while the transmit buffer is full is lost (lost_writes() counts
//     them); a word received while the receive buffer is full is lost and sets SPIROV,
//     which stays set until software writes it 0. A read of an empty receive buffer
//     gives the last word received. Clearing ON stops a transfer and empties the buffers.
//   - While ON is set the module drives SCK and SDO; otherwise it lets go of them.
// Refused (a fault): slave mode (ON with MSTEN clear), changing ENHBUF, MSTEN or the word
// size in a write that leaves ON set. Not modelled: interrupts, framed mode, SPI1CON2's
// audio modes (stored only), SS1.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "bench/core/clock.hpp"
#include "bench/core/pin.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

class Spi : public Peripheral {
 public:
  // SCK1 is a fixed pin of the chip (RB14).
  Spi(SfrBus& bus, Clock& clock, Pin& sck);
  Spi(const Spi&) = delete;
  Spi& operator=(const Spi&) = delete;
  std::string_view name() const override { return "SPI1"; }
  // Off, its buffers empty; the data routing is the host's setting and stays.
  void reset() override;

  // The pins of SDO1 and SDI1 (either may be null: that line goes nowhere). They reach
  // pins through the peripheral pin select, which the host programs; the bench takes the
  // host's choice as this setting instead of modelling those registers.
  void route_data(Pin* sdo, Pin* sdi);
  Pin& sck() const { return *sck_; }
  Pin* sdo() const { return sdo_; }
  Pin* sdi() const { return sdi_; }

  bool on() const { return (con_ & sfr::SPI1CON::ON.mask) != 0; }
  bool enhanced() const { return (con_ & sfr::SPI1CON::ENHBUF.mask) != 0; }
  unsigned word_bits() const;
  // SYSCLK cycles per SCK half period, and per word.
  uint64_t half_period_cycles() const;
  uint64_t word_cycles() const { return 2 * word_bits() * half_period_cycles(); }
  // Words written while the transmit buffer was full.
  uint64_t lost_writes() const { return lost_writes_; }

 private:
  uint32_t read_stat() const;
  void write_con(uint32_t v);
  void write_buf(uint32_t v);
  uint32_t read_buf();
  unsigned depth() const;  // buffer words in the current mode
  void start_next();       // loads the shift register from the transmit buffer if idle
  std::optional<uint64_t> edge(uint64_t now);
  void finish_word();
  void stop();
  void drive(Pin* pin, Pin::Driver d, bool level);
  void let_go();

  Clock& clock_;
  uint32_t con_ = 0;
  uint32_t con2_ = 0;
  uint32_t brg_ = 0;
  bool overflow_ = false;  // SPIROV
  std::deque<uint32_t> tx_;
  std::deque<uint32_t> rx_;
  uint32_t last_received_ = 0;
  uint64_t lost_writes_ = 0;

  // The transfer in the shift register.
  bool shifting_ = false;
  uint32_t out_word_ = 0;
  uint32_t in_word_ = 0;
  unsigned bits_ = 8;
  unsigned phase_ = 0;        // half periods done
  Clock::Handle edges_;      // the word's clock edges, cancelled when SPI1 stops

  Pin* sck_;
  Pin* sdo_ = nullptr;
  Pin* sdi_ = nullptr;
  Pin::Driver sck_driver_{}, sdo_driver_{};
};

}  // namespace mxr::bench
