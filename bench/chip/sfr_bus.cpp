/*
 * Keeps the declared registers in a map, routes reads and writes to their handlers and then tells
 * the subscribed observers. Aligned registers inside the window are also reachable through page
 * tables that point into the map. A write to a companion address is resolved to its base register
 * and becomes one whole-register write. Observers sit in a second map under rising ids, so walking
 * that map follows the order of subscription.
 */
#include "bench/chip/sfr_bus.hpp"

#include "bench/core/fault.hpp"

namespace mxr::bench {

void SfrBus::add(Register r) {
  const uint32_t a = r.address;
  // Declaring an address again overwrites the element in place, so a page entry made earlier still
  // points at the current register.
  Register& placed = registers_[a] = std::move(r);  // a map's elements stay where they are
  const uint32_t offset = a - sfr::kSfrBase;
  // An address below the base wraps round to a large unsigned offset, so one comparison rejects
  // both sides of the window.
  if (offset >= sfr::kSfrSize || offset % 4 != 0) return;  // found by the map alone
  auto& page = pages_[offset / kPageBytes];
  if (!page) page = std::make_unique<Page>();
  (*page)[offset % kPageBytes / 4] = &placed;
}

const Register* SfrBus::find_elsewhere(uint32_t address) const {
  auto it = registers_.find(address);
  return it == registers_.end() ? nullptr : &it->second;
}

std::string register_name(const Register& r, uint32_t address) {
  switch (address - r.address) {
    case sfr::kClrOffset: return r.name + "CLR";
    case sfr::kSetOffset: return r.name + "SET";
    case sfr::kInvOffset: return r.name + "INV";
    default: return r.name;
  }
}

const Register* SfrBus::named(std::string_view name) const {
  for (const auto& [address, r] : registers_)
    if (r.name == name) return &r;
  return nullptr;
}

template <class Kind, class... Args>
void SfrBus::notify(Kind Observer::*kind, const Args&... args) {
  // Walk by id, so that observers leaving or joining meanwhile do not upset the walk; one
  // that joins now hears from the next access on.
  const uint64_t end = next_observer_;
  for (auto it = observers_.begin(); it != observers_.end() && it->first < end;) {
    const uint64_t id = it->first;
    const Kind observer = it->second.*kind;  // a copy: the observer may unsubscribe itself
    if (observer) observer(args...);
    // Searching afresh for the next id works even if the observer erased itself or its neighbours:
    // with ids 0, 1 and 2, if 0 removes 1, the walk goes on at 2.
    it = observers_.upper_bound(id);
  }
}

uint32_t SfrBus::read32(uint32_t address) {
  if (const Register* r = find(address)) {
    const uint32_t v = r->read();
    if (read_observers_ != 0) notify(&Observer::read, *r, address, v);
    return v;
  }
  // The companions are write-only; reading one returns 0 on the chip.
  if (const Register* r = find(address & ~0xFu); r != nullptr && r->companions) {
    if (read_observers_ != 0) notify(&Observer::read, *r, address, uint32_t{0});
    return 0;
  }
  raise_fault(FaultKind::UnmodelledSfrRead, address);
}

void SfrBus::write32(uint32_t address, uint32_t value) {
  const Register* r = find(address);
  Op op = Op::Write;
  if (r == nullptr) {
    r = find(address & ~0xFu);
    if (r == nullptr || !r->companions) raise_fault(FaultKind::UnmodelledSfrWrite, address);
    // A companion's offset over 4 is its operation.
    static_assert(sfr::kClrOffset / 4 == static_cast<uint32_t>(Op::Clear) &&
                  sfr::kSetOffset / 4 == static_cast<uint32_t>(Op::Set) &&
                  sfr::kInvOffset / 4 == static_cast<uint32_t>(Op::Invert));
    op = static_cast<Op>((address & 0xF) / 4);
  }
  if (!r->write) raise_fault(FaultKind::ReadOnlySfrWrite, "write to read-only SFR " + r->name, address);
  uint32_t v = value;
  // The companion cases read through the register's own handler, so any side effect of that read
  // happens here too, but read observers are not told. A SET of 0x30 on a register that reads 0x0F
  // writes 0x3F.
  switch (op) {
    case Op::Write: break;
    case Op::Clear: v = r->read() & ~value; break;
    case Op::Set: v = r->read() | value; break;
    case Op::Invert: v = r->read() ^ value; break;
  }
  r->write(v);
  if (!observers_.empty()) notify(&Observer::write, *r, address, value, v);
}

SfrBus::Subscription SfrBus::subscribe(WriteObserver observer) {
  return add_observer({std::move(observer), {}});
}

SfrBus::Subscription SfrBus::subscribe_reads(ReadObserver observer) {
  // While this count is zero, read_word can call a register's handler directly; leave() lowers it
  // again.
  ++read_observers_;
  return add_observer({{}, std::move(observer)});
}

SfrBus::Subscription SfrBus::add_observer(Observer observer) {
  const uint64_t id = next_observer_++;
  observers_.emplace(id, std::move(observer));
  return Subscription(this, id);
}

void SfrBus::leave(uint64_t id) {
  auto it = observers_.find(id);
  if (it == observers_.end()) return;
  if (it->second.read) --read_observers_;
  observers_.erase(it);
}

Register plain_register(std::string name, uint32_t address, uint32_t& storage, uint32_t writable,
                        bool companions) {
  return Register{std::move(name), address, companions, [&storage] { return storage; },
                  [&storage, writable](uint32_t v) {
                    // Bits outside the mask keep their stored value: storage 0xF0, mask 0x0F and v
                    // = 0x35 leave 0xF5.
                    storage = (storage & ~writable) | (v & writable);
                  }};
}

}  // namespace mxr::bench
