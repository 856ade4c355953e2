// The peripheral register bus. Each peripheral model declares its registers in a table;
// the bus dispatches 32-bit accesses and turns writes to the CLR/SET/INV companions
// (+4, +8, +0xC) into whole-register writes, once for every model. An access to an
// address no model declared is a fault, never a silent 0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "routines/platform/contract/registers.hpp"
#include "bench/core/memory.hpp"

namespace mxr::bench {

struct Register {
  std::string name;
  uint32_t address = 0;
  bool companions = true;                 // has CLR/SET/INV twins
  std::function<uint32_t()> read;         // the value a read returns
  std::function<void(uint32_t)> write;    // a whole-register write; empty: read-only
};

// The register as an address names it: TRISB, or a companion such as TRISBSET.
std::string register_name(const Register& r, uint32_t address);

class SfrBus : public RegisterWindow {
 public:
  void add(Register r);

  uint32_t read32(uint32_t address) override;
  void write32(uint32_t address, uint32_t value) override;
  // A routine's read of an aligned word of the window, as read32: inline for a declared
  // register that no observer listens to, which is every read of a polling loop.
  uint32_t read_word(uint32_t address) {
    const Register* r = in_window(address - sfr::kSfrBase);
    return r != nullptr && read_observers_ == 0 ? r->read() : read32(address);
  }

  // The register declared at an address, if any.
  const Register* find(uint32_t address) const {
    const uint32_t offset = address - sfr::kSfrBase;
    if (offset < sfr::kSfrSize && offset % 4 == 0) return in_window(offset);
    return find_elsewhere(address);
  }
  // The register of a datasheet name (TRISB, TMR1), if declared (for tests and tools).
  const Register* named(std::string_view name) const;
  // Every declared register, by address.
  const std::map<uint32_t, Register>& registers() const { return registers_; }
  // Told after every register write: the register, the address written (the register's
  // own or one of its CLR/SET/INV companions), the value written there, and the
  // whole-register value that write came to.
  using WriteObserver =
      std::function<void(const Register&, uint32_t address, uint32_t written, uint32_t value)>;
  // Told after every register read: the register, the address read (a companion reads as
  // 0) and the value the read returned.
  using ReadObserver = std::function<void(const Register&, uint32_t address, uint32_t value)>;

  // An observer's place on the bus; it leaves the bus when the subscription ends (is
  // destroyed, reset or moved from). A subscription must not outlive its bus.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        reset();
        bus_ = std::exchange(other.bus_, nullptr);
        id_ = other.id_;
      }
      return *this;
    }
    ~Subscription() { reset(); }
    void reset() {
      if (bus_) bus_->leave(id_);
      bus_ = nullptr;
    }

   private:
    friend class SfrBus;
    Subscription(SfrBus* bus, uint64_t id) : bus_(bus), id_(id) {}
    SfrBus* bus_ = nullptr;
    uint64_t id_ = 0;
  };

  // Adds an observer of register writes; observers are told in the order they subscribed,
  // and may subscribe or unsubscribe others (or themselves) while being told.
  [[nodiscard]] Subscription subscribe(WriteObserver observer);
  // Adds an observer of register reads, on the same list and with the same rules.
  [[nodiscard]] Subscription subscribe_reads(ReadObserver observer);

 private:
  enum class Op { Write, Clear, Set, Invert };
  struct Observer {
    WriteObserver write;  // one of the two is set
    ReadObserver read;
  };
  // Calls the observers of one kind (&Observer::write or &Observer::read) in subscription order.
  template <class Kind, class... Args>
  void notify(Kind Observer::*kind, const Args&... args);
  Subscription add_observer(Observer observer);
  const Register* find_elsewhere(uint32_t address) const;  // outside the window, or unaligned
  // The register at a word offset in the window.
  const Register* in_window(uint32_t offset) const {
    const auto& page = pages_[offset / kPageBytes];
    return page ? (*page)[offset % kPageBytes / 4] : nullptr;
  }
  void leave(uint64_t id);

  std::map<uint32_t, Register> registers_;
  // The same registers by word offset in the window, 4 KB to a page, a page made when a
  // register is declared in it: a routine's every access is a look-up, not a search.
  static constexpr uint32_t kPageBytes = 0x1000;
  using Page = std::array<const Register*, kPageBytes / 4>;
  std::array<std::unique_ptr<Page>, sfr::kSfrSize / kPageBytes> pages_;  // in the bus: one hop fewer
  std::map<uint64_t, Observer> observers_;  // by subscription order
  size_t read_observers_ = 0;
  uint64_t next_observer_ = 0;
};

// A register that simply holds what is written, within a mask of writable bits.
Register plain_register(std::string name, uint32_t address, uint32_t& storage,
                        uint32_t writable = 0xFFFFFFFF, bool companions = true);

// Register R of the register map (its name, address and companions), with its behaviour.
template <class R>
Register sfr_register(std::function<uint32_t()> read, std::function<void(uint32_t)> write = {}) {
  return Register{R::kName, R::address, R::has_companions, std::move(read), std::move(write)};
}
// Register R holding what is written to its read-write bits.
template <class R>
Register plain_register(uint32_t& storage) {
  return plain_register(R::kName, R::address, storage, R::kReadWrite, R::has_companions);
}

}  // namespace mxr::bench
