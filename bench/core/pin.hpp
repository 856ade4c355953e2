// A pin as an electrical line that the chip and external devices meet at. Everyone who can
// drive the line holds a driver on it (the chip's port, a device); each driver pushes it
// high, pulls it low or lets go. The line's level follows from its drivers and pulls:
//
//   - any driver low:            low (a line pulled low by an open-drain driver is low,
//                                and so is a line where push-pull drivers disagree:
//                                contended() says so)
//   - else any driver high:      high
//   - else a pull-up (chip or external resistor): high; else a pull-down: low
//   - else (floating):           low
//
// So an open-drain line with a pull-up is high unless someone pulls it low. Every change
// of the level is told to the pin's listeners with the clock's cycle at that moment
// (devices, the trace, tests), in the order the changes happen: a listener that drives
// the pin while being told of a change is heard once every listener has been told. A pin also carries the analog voltage a device presents
// to it, which the ADC samples; analog and digital levels are independent settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/core/clock.hpp"

namespace mxr::bench {

// What one driver does to a line.
enum class Drive : uint8_t { Off, Low, High };

class Pin {
 public:
  using Listener = std::function<void(const Pin& pin, bool level, uint64_t cycle)>;
  // The voltage a device presents at a chip cycle.
  using AnalogDrive = std::function<double(uint64_t cycle)>;
  enum class Pull : uint8_t { None, Up, Down };

  // A driver's handle on the pin, from add_driver.
  struct Driver {
    size_t index = 0;
  };

  // Stops a listener when it goes out of scope (keep it as long as you listen).
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept;
    Subscription& operator=(Subscription&&) noexcept;
    ~Subscription();

   private:
    friend class Pin;
    Subscription(Pin* pin, size_t slot) : pin_(pin), slot_(slot) {}
    Pin* pin_ = nullptr;
    size_t slot_ = 0;
  };

  Pin(std::string name, const Clock& clock) : name_(std::move(name)), clock_(clock) {}
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;

  const std::string& name() const { return name_; }  // RA0, RB5, RC9, ...
  bool level() const { return level_; }
  bool contended() const;   // drivers push it both ways
  bool floating() const;    // nobody drives it and nothing pulls it

  // Drivers: who may drive the line; `who` names it in diagnostics.
  Driver add_driver(std::string who);
  void drive(Driver d, Drive how) {
    Drive& current = drivers_[d.index].how;
    const Drive was = current;
    if (was == how) return;
    current = how;
    lows_ += (how == Drive::Low) - (was == Drive::Low);
    highs_ += (how == Drive::High) - (was == Drive::High);
    settle();
  }
  Drive drive_of(Driver d) const { return drivers_[d.index].how; }
  // Who drives the line right now (names of drivers that are not off).
  std::vector<std::string> driven_by() const;

  // The chip's own pull resistors (CNPU/CNPD) and an external resistor on the line.
  void set_chip_pull(Pull p);
  void set_external_pull(Pull p);

  // Whether the chip's port drives the pin as an output (set by the port model), for
  // devices that check their line is an input.
  bool chip_output() const { return chip_output_; }
  void set_chip_output(bool output) { chip_output_ = output; }

  // Told of every level change, with the cycle it happened at.
  [[nodiscard]] Subscription subscribe(Listener listener);

  void drive_analog(AnalogDrive drive) { analog_ = std::move(drive); }
  void release_analog() { analog_ = nullptr; }
  // Whether a device presents a voltage already: a pin takes one source at a time.
  bool analog_driven() const { return analog_ != nullptr; }
  // The pin's voltage at a cycle; an undriven pin reads 0 V.
  double volts(uint64_t cycle) const { return analog_ ? analog_(cycle) : 0.0; }

 private:
  struct Driving {
    std::string who;
    Drive how = Drive::Off;
  };
  // The level its drivers and pulls make. Without branches: a line that toggles (a clock,
  // a wave) would mispredict one at every edge.
  bool settled_level() const {
    const bool pulled_up = (chip_pull_ == Pull::Up) | (external_pull_ == Pull::Up);
    return (lows_ == 0) & ((highs_ != 0) | pulled_up);
  }
  void settle() {
    if (notifying_) {  // a listener changed the line: tell everyone once this round is over
      resettle_ = true;
      return;
    }
    if (settled_level() != level_) notify();
  }
  // Takes the new level and tells the listeners, again while they change it.
  void notify();
  void unsubscribe(size_t slot) { listeners_[slot].reset(); }

  std::string name_;
  const Clock& clock_;
  bool level_ = false;
  bool chip_output_ = false;
  Pull chip_pull_ = Pull::None;
  Pull external_pull_ = Pull::None;
  std::vector<Driving> drivers_;
  // How many drivers pull low and push high, counted as they change (the level, contended
  // and floating follow from them).
  uint32_t lows_ = 0, highs_ = 0;
  // Each where it was put, while a listener subscribes another; an empty listener is
  // kept as none.
  std::vector<std::unique_ptr<Listener>> listeners_;
  bool notifying_ = false;
  bool resettle_ = false;
  AnalogDrive analog_;
};

}  // namespace mxr::bench
