// What every external device on the bench is: a model wired to pins by role ("clk",
// "data", ...), told of every level change on them with its cycle time (those it makes
// itself included; none of a pin it only drives, wired by wire_output), and driving them
// (high, low or let go) at cycles it schedules on the clock's event queue. A device knows
// pins and the clock, never the chip's registers.
//
// A device that answers an edge later (a sensor's response, a clock half period) calls
// at(); one that answers at once calls drive() from on_change(). Scheduled work of a
// device that is gone never runs, and a device that is gone lets go of its pins.
//
// A new kind derives from Device, wires its pins in its constructor and defines its kind
// beside itself (device_kind.hpp), listed by one line in the catalog
// (bench/setup/device_catalog.cpp), so that tests and `mxr call --device` can attach it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/core/clock.hpp"
#include "bench/core/pin.hpp"

namespace mxr::bench {

// One thing a device made of its pins' levels, over the cycles it took: a bit, a byte, a
// command, a colour. Items of one layer ("bits", "bytes", ...) do not overlap; a timing
// diagram draws each layer as a row of labelled spans under the pins.
struct DecodedItem {
  std::string layer;
  uint64_t begin, end;  // cycles
  std::string text;
  bool operator==(const DecodedItem&) const = default;
};

class Camera;
class LedChain;
class Surface;

class Device {
 public:
  struct Wire {
    std::string role;
    Pin* pin;
  };

  explicit Device(Clock& clock) : clock_(clock) {}
  virtual ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The kind, as the device catalog names it ("level", "pattern", "analog", ...).
  virtual std::string_view kind() const = 0;
  // The pins it is wired to, in the order it wired them.
  const std::vector<Wire>& wires() const { return wires_; }

  // For a device the host waits for before its call (a sensor after the start signal, a
  // frame already under way): the cycle the call starts at; 0 for at once.
  virtual uint64_t call_from() const { return 0; }
  // How long the line must then stay quiet for the device to finish (an LED chain's
  // latch), in cycles after the call.
  virtual uint64_t settle_cycles() const { return 0; }
  // What the device did or saw, one line each, for `mxr call` to print after the call.
  virtual std::vector<std::string> report() const { return {}; }
  // What it decoded so far, in time order within each layer; none for a device that
  // decodes nothing.
  virtual std::vector<DecodedItem> decoded() const { return {}; }
  // What a display device shows on its panel; nullptr for a device without one.
  virtual const Surface* panel() const { return nullptr; }
  // An LED chain, whose latched colours `--png` draws; nullptr for other devices.
  virtual const LedChain* led_chain() const { return nullptr; }
  // A camera, whose frames and a capture of them `--png` draws; nullptr for other devices.
  virtual const Camera* camera() const { return nullptr; }

 protected:
  // Wires the device to a pin in a role: it hears the pin's changes and may drive it.
  void wire(std::string role, Pin& pin) { connect(std::move(role), pin, true); }
  // Wires a pin the device only drives (a sender's line, a wave it makes): it hears none
  // of its changes, and its edges cost no call into the device.
  void wire_output(std::string role, Pin& pin) { connect(std::move(role), pin, false); }
  // Told of every level change of one of its pins, at the cycle it happened.
  virtual void on_change(const Pin& pin, bool level, uint64_t cycle);
  // Drives one of its wired pins: high, low or let go.
  void drive(Pin& pin, Drive how);
  // Runs `work` at a cycle (now at the earliest); work that returns a cycle runs again then.
  // Work still pending when the device goes is cancelled.
  template <class Work>
  Clock::Handle at(uint64_t cycle, Work work) {
    return keep(clock_.schedule(cycle, std::move(work)));
  }

  Clock& clock() { return clock_; }
  uint64_t now() const { return clock_.now(); }

 private:
  struct Wiring {
    Pin* pin;
    Pin::Driver driver;
    Pin::Subscription subscription;
    bool heard;
  };
  Wiring& wiring(const Pin& pin) {
    for (auto& w : wirings_)
      if (w.pin == &pin) return w;
    not_wired(pin);
  }
  [[noreturn]] void not_wired(const Pin& pin) const;
  // Keeps the handle of work it scheduled, so that the work ends with the device.
  Clock::Handle keep(Clock::Handle handle);
  void connect(std::string role, Pin& pin, bool hears);

  Clock& clock_;
  std::vector<Wire> wires_;
  std::vector<Wiring> wirings_;
  std::vector<Clock::Handle> scheduled_;  // its work that may still be pending
};

// Inline: every edge a device makes goes through it.
inline void Device::drive(Pin& pin, Drive how) { pin.drive(wiring(pin).driver, how); }

}  // namespace mxr::bench
