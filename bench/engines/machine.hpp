// The machine a routine call runs on: the chip (its memory, clock, pins and peripherals),
// the host firmware's model, and the devices wired to the chip's pins. Engines run calls
// against it; the setup floor attaches devices to it; the bench is one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/chip/chip.hpp"
#include "bench/host/host.hpp"

namespace mxr::bench {

class Machine {
 public:
  explicit Machine(Pinout pinout) : chip_(pinout), host_(chip_) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Chip& chip() { return chip_; }
  Memory& memory() { return chip_.memory(); }
  Clock& clock() { return chip_.clock(); }
  Host& host() { return host_; }
  // The port pin of that name (RA0, RB5, RC9, ...); std::invalid_argument when the
  // pinout lacks it.
  Pin& pin(std::string_view name) { return chip_.pin(name); }

  // A device wired to the chip, living as long as the machine.
  template <class D, class... A>
  D& add_device(A&&... args) {
    auto device = std::make_shared<D>(std::forward<A>(args)...);
    devices_.push_back(device);
    if constexpr (requires(const D& d) {
                    d.call_from();
                    d.settle_cycles();
                    d.report();
                  }) {
      const D* d = device.get();
      attended_.push_back({[d] { return d->call_from(); }, [d] { return d->settle_cycles(); },
                           [d] { return d->report(); }});
    }
    return *device;
  }

  // What the host's call procedure asks of each device wired so far, in order (see
  // Device): the cycle it is ready for a call at, how long it needs after one to finish,
  // and what it did or saw.
  struct Attended {
    std::function<uint64_t()> call_from;
    std::function<uint64_t()> settle_cycles;
    std::function<std::vector<std::string>()> report;
  };
  const std::vector<Attended>& attended() const { return attended_; }

 private:
  Chip chip_;
  Host host_;
  std::vector<std::shared_ptr<void>> devices_;  // after the chip and host: they go first
  std::vector<Attended> attended_;
};

}  // namespace mxr::bench
