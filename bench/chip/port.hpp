// One I/O port's registers over its pins (datasheet section 11): ANSELx, TRISx, PORTx,
// LATx, ODCx, CNPUx and CNPDx, each with CLR/SET/INV companions. Only the bits of pins the
// package has exist: they read 0 and ignore writes elsewhere.
//
// The port drives each pin through a driver of its own: a digital output (TRIS bit 0)
// pushes its latch onto the pin, or with ODC set pulls low for a latch of 0 and lets go
// for 1; an input, and a pin a peripheral output has taken over, lets go. CNPU and CNPD are the pin's pull-up and pull-down. PORTx reads
// the pins' levels (so an output reads its latch unless something else holds the line),
// and 0 for a pin selected as analog (ANSEL set: its digital input is off); a write to
// PORTx writes LATx. Resets: ANSEL set for the pins with an analog input, TRIS all ones,
// the rest 0. Not modelled: change notification (CNCON, CNEN, CNSTAT), which stays
// unmodelled and so stops a call that touches it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/chip/peripheral.hpp"
#include "bench/chip/ports.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

// Where one port's registers lie: the block base and each register's offset in it.
struct PortLayout {
  uint32_t base;
  uint32_t ansel, tris, port, lat, odc, cnpu, cnpd;
};

class Port : public Peripheral {
 public:
  Port(SfrBus& bus, Ports& pins, char letter, const PortLayout& layout);
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  std::string_view name() const override { return name_; }
  void reset() override;

  char letter() const { return letter_; }
  uint32_t implemented() const { return implemented_; }  // the bits the package has
  uint32_t read_port() const { return levels_ & ~ansel_ & implemented_; }
  uint32_t lat() const { return lat_; }
  uint32_t tris() const { return tris_; }
  uint32_t ansel() const { return ansel_; }
  // What the host does before a call that uses a pin: digital (ANSEL clear), an input or
  // an output (TRIS), push-pull or open drain (ODC).
  enum class Mode { Input, Output, OpenDrainOutput };
  void set_digital(unsigned bit, Mode mode);
  // A peripheral output (SPI, a PPS function) takes the pin over from the latch: the port
  // lets go of it, and the peripheral drives it through a driver of its own. PORTx still
  // reads the pin.
  void set_taken(unsigned bit, bool taken);

 private:
  // Register storage and what a write to it changes on the pins.
  Register reg(std::string name, uint32_t address, uint32_t& storage);
  void drive_pins(uint32_t bits);  // the drivers and pulls of these bits, anew

  char letter_;
  std::string name_;  // PORTA, PORTB, PORTC
  std::array<Pin*, 16> pins_{};
  std::array<Pin::Driver, 16> drivers_{};
  std::vector<Pin::Subscription> listening_;
  uint32_t implemented_ = 0;
  uint32_t analog_ = 0;  // the pins with an analog input
  uint32_t ansel_ = 0, tris_ = 0, lat_ = 0, odc_ = 0, cnpu_ = 0, cnpd_ = 0;
  uint32_t taken_ = 0;   // pins a peripheral output drives instead of the latch
  uint32_t levels_ = 0;  // the pins' levels, kept by listening to them
};

}  // namespace mxr::bench
