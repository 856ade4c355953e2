/*
 * Plays the host firmware towards routines: it writes a service table and trampolines into chip
 * memory, then answers calls by trampoline address. A call is decoded to a service id, its handler
 * runs on the argument words, and the call is logged with its result. Variables that routines read
 * by address live in chip memory, while the heap's bookkeeping, the console, the logs and the
 * drawing surface are kept in the object. The remaining methods prepare pins and SPI1 as a routine
 * expects to find them.
 */
#include "bench/host/host.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "bench/core/fault.hpp"

namespace mxr::bench {

namespace {

constexpr uint32_t kJrRa = 0x03E00008;  // jr ra
constexpr uint32_t kNop = 0x00000000;

float as_float(uint32_t bits) { return std::bit_cast<float>(bits); }
// Passing through uint32_t leaves the upper result word zero.
uint64_t as_bits(float f) { return std::bit_cast<uint32_t>(f); }

// The host's float-to-integer conversion: round half away from zero, saturating at the
// ends of the 64-bit range; NaN gives 0.
int64_t round_to_int(float f) {
  const double r = std::round(static_cast<double>(f));
  // NaN fails both range comparisons below, so it has to be caught before the cast.
  if (std::isnan(r)) return 0;
  // As a double this literal is exactly 2^63, the first value that no longer fits. Casting it
  // would be undefined, hence the inclusive comparison.
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace

Host::Host(Chip& chip) : chip_(chip), memory_(chip.memory()) {
  install_services();
  // The surface already has this size; the call is needed to put the same numbers into the
  // resolution words in chip memory.
  set_resolution(320, 240);
  set_fill_routine(trampoline(kFillRectangle));
  options() = option_s{};
}

void Host::install(uint32_t id, std::string name, ServiceShape shape, Handler handler) {
  // An id of kMaxServices or more throws from at(); an id already in use has its service replaced.
  services_.at(id) = Service{std::move(name), shape, std::move(handler)};
  const uint32_t t = trampoline(id);
  memory_.write32(t, kJrRa);
  // On MIPS the instruction after a jump still executes, so the delay slot needs a harmless one.
  memory_.write32(t + 4, kNop);
  // Ids beyond the table get a trampoline but no slot, and are reached only by that address.
  if (id < layout::kHostTableSlots) memory_.write32(host::slot_address(static_cast<host::Slot>(id)), t);
}

void Host::install(host::Slot slot, std::string name, ServiceShape shape, Handler handler) {
  install(static_cast<uint32_t>(slot), std::move(name), shape, std::move(handler));
}

// The slot receives the address of a variable, not a trampoline, so there is no handler behind it.
void Host::install_data_slot(host::Slot slot, std::string name, uint32_t address) {
  data_slots_[static_cast<uint32_t>(slot)] = std::move(name);
  memory_.write32(host::slot_address(slot), address);
}

uint32_t Host::add_service(std::string name, unsigned arg_words, Handler handler) {
  // Custom ids run from 41 to 63, which leaves room for 23 services.
  if (next_custom_id_ >= layout::kMaxServices) throw std::runtime_error("too many host services");
  const uint32_t id = next_custom_id_++;
  install(id, std::move(name), {arg_words}, std::move(handler));
  return trampoline(id);
}

const Host::Service* Host::service_at(uint32_t address) const {
  // The lower bound is tested first because the unsigned subtraction would wrap. Only the start of
  // a trampoline counts: an offset of 16 is id 2, while 20 is refused.
  if (address < layout::kTrampolines || (address - layout::kTrampolines) % layout::kTrampolineSize) return nullptr;
  const uint32_t id = (address - layout::kTrampolines) / layout::kTrampolineSize;
  return id < services_.size() && services_[id] ? &*services_[id] : nullptr;
}

ServiceShape Host::shape(uint32_t address) const {
  const Service* s = service_at(address);
  if (s == nullptr) raise_fault(FaultKind::NoHostService, address);
  return s->shape;
}

// The handlers hold this object's address, so they depend on Host staying where it was built; its
// deleted copy operations keep that true.
void Host::install_services() {
  using host::Slot;
  Clock& clock = chip_.clock();
  install(Slot::DelayUs, "DelayUs", {1, 0}, [&clock](const CallArgs& a) {
    // count x SYSCLK / 1 MHz to the nearest cycle: a fractional MHz counts too
    clock.advance((uint64_t{a.word(0)} * clock.sysclk_hz() + 500'000) / 1'000'000);
    return 0;
  });
  // The request is only logged with its time; no port changes mode here.
  install(Slot::ConfigurePin, "ConfigurePin", {3, 0}, [this](const CallArgs& a) {
    pin_requests_.push_back({a.int32(0), a.int32(1), a.int32(2), chip_.clock().now()});
    return 0;
  });
  install(Slot::PinPortRegister, "PinPortRegister", {2},
          [this](const CallArgs& a) { return pin_port_register(a.int32(0), a.int32(1)); });
  install(Slot::PinBitNumber, "PinBitNumber", {1}, [this](const CallArgs& a) {
    // The cast keeps -1 to one word, 0xFFFFFFFF, instead of sign-extending it into the upper half
    // of the result.
    return static_cast<uint32_t>(pin_bit_number(a.int32(0)));
  });
  install(Slot::PrintText, "PrintText", {1, 0}, [this](const CallArgs& a) {
    console_ += read_text(a.word(0));
    return 0;
  });
  // Word 0 is the buffer, words 2 and 3 the 64-bit value and word 4 the base; word 1 is the
  // register skipped for alignment.
  install(Slot::FormatInteger, "FormatInteger", {5, 0, 1u << 1}, [this](const CallArgs& a) {
    format_integer(a.word(0), static_cast<int64_t>(a.dword(2)), a.int32(4));
    return 0;
  });
  install(Slot::AllocateMemory, "AllocateMemory", {1}, [this](const CallArgs& a) {
    const uint32_t address = allocate(a.word(0));
    // A failed allocation returns 0 and adds no block.
    if (address != 0) service_blocks_.push_back({address, a.word(0)});
    return address;
  });
  // This is a double indirection: the slot points at a variable that holds the routine's address,
  // so set_fill_routine() can redirect drawing without touching the table.
  install_data_slot(Slot::DrawRectangleHook, "DrawRectangleHook", layout::kFillRoutineVar);
  install(Slot::DrawLine, "DrawLine", {6, 0}, [this](const CallArgs& a) {
    const DrawCall c{DrawCall::Kind::Line, a.int32(0), a.int32(1), a.int32(2), a.int32(3),
                     a.int32(4), a.word(5)};
    surface_.log().push_back(c);
    surface_.line(c.x1, c.y1, c.x2, c.y2, c.width, c.colour);
    return 0;
  });
  install(Slot::FloatMul, "FloatMul", {2}, [](const CallArgs& a) {
    return as_bits(as_float(a.word(0)) * as_float(a.word(1)));
  });
  install(Slot::FloatAdd, "FloatAdd", {2}, [](const CallArgs& a) {
    return as_bits(as_float(a.word(0)) + as_float(a.word(1)));
  });
  install(Slot::FloatSub, "FloatSub", {2}, [](const CallArgs& a) {
    return as_bits(as_float(a.word(0)) - as_float(a.word(1)));
  });
  install(Slot::FloatDiv, "FloatDiv", {2}, [](const CallArgs& a) {
    return as_bits(as_float(a.word(0)) / as_float(a.word(1)));
  });
  install(Slot::FloatCompare, "FloatCompare", {2}, [](const CallArgs& a) -> uint64_t {
    const float x = as_float(a.word(0)), y = as_float(a.word(1));
    // If either operand is NaN, both comparisons are false and the result is 1.
    const int32_t r = x < y ? -1 : (x == y ? 0 : 1);
    return static_cast<uint32_t>(r);
  });
  // The 64-bit result takes two words, hence the 2 in the shape.
  install(Slot::FloatToInt, "FloatToInt", {1, 2}, [](const CallArgs& a) {
    return static_cast<uint64_t>(round_to_int(as_float(a.word(0))));
  });
  install(Slot::IntToFloat, "IntToFloat", {2}, [](const CallArgs& a) {
    return as_bits(static_cast<float>(static_cast<int64_t>(a.dword(0))));
  });
  install_data_slot(Slot::MemWordPtr, "MemWordPtr", layout::kMemWord);
  install_data_slot(Slot::OptionsPtr, "OptionsPtr", layout::kOptions);
  install_data_slot(Slot::HResPtr, "HResPtr", layout::kHRes);
  install_data_slot(Slot::VResPtr, "VResPtr", layout::kVRes);
  install(Slot::FloatFromBits, "FloatFromBits", {1}, [](const CallArgs& a) { return uint64_t{a.word(0)}; });
  install(kFillRectangle, "FillRectangle", {5, 0}, [this](const CallArgs& a) {
    const DrawCall c{DrawCall::Kind::Fill, a.int32(0), a.int32(1), a.int32(2), a.int32(3), 0,
                     a.word(4)};
    surface_.log().push_back(c);
    surface_.fill(c.x1, c.y1, c.x2, c.y2, c.colour);
    return 0;
  });
}

std::optional<std::string> Host::slot_name(uint32_t slot) const {
  if (auto it = data_slots_.find(slot); it != data_slots_.end()) return it->second;
  // A service whose id lies past the table has no slot, so its name is not given here.
  if (slot >= layout::kHostTableSlots) return std::nullopt;
  if (slot < services_.size() && services_[slot]) return services_[slot]->name;
  return std::nullopt;
}

bool Host::is_trampoline(uint32_t address) const { return service_at(address) != nullptr; }

uint64_t Host::call(uint32_t address, const CallArgs& args) {
  const Service* service = service_at(address);
  if (service == nullptr) raise_fault(FaultKind::NoHostService, "call to an address that is no host service", address);
  const Service& s = *service;
  const uint32_t id = (address - layout::kTrampolines) / layout::kTrampolineSize;
  // The time is taken before the handler runs, so a DelayUs call is logged at its start.
  ServiceCall record{id, s.name, {}, 0, chip_.clock().now()};
  record.args.reserve(s.shape.arg_words);
  for (unsigned i = 0; i < s.shape.arg_words; ++i)
    record.args.push_back(s.shape.unread_words >> i & 1 ? 0 : args.word(i));
  // The record is stored only after the handler returns; a handler that throws leaves no entry in
  // the log.
  record.result = s.handler(args);
  calls_.push_back(std::move(record));
  return calls_.back().result;
}

uint32_t Host::allocate(uint32_t size) {
  // Blocks are 8-byte aligned with an 8-byte gap after each, so that running past the
  // end of a host value lands on memory nobody was given.
  const uint64_t start = heap_next_;
  // The sum is 64 bits wide so that a huge size cannot wrap past the limit check. A size of 10
  // rounds to 16 and moves the next block 24 bytes on; a size of 0 still gets an address of its
  // own.
  const uint64_t end = start + ((uint64_t{size} + 7) & ~uint64_t{7});
  if (end + 8 > layout::kHeapEnd) return 0;
  heap_next_ = static_cast<uint32_t>(end + 8);
  // Memory freed by release_to() keeps its old contents until this line zeroes it for the next
  // owner.
  std::fill_n(memory_.bytes(static_cast<uint32_t>(start), size).begin(), size, 0);
  blocks_.push_back({static_cast<uint32_t>(start), size});
  return static_cast<uint32_t>(start);
}

void Host::release_to(const HeapMark& mark) {
  // Marks are meant to nest: after returning to an earlier mark, a later one that counts more
  // blocks than now exist is refused.
  if (mark.blocks > blocks_.size() || mark.service_blocks > service_blocks_.size())
    throw std::logic_error("a heap mark from after the heap's present state");
  heap_next_ = mark.next;
  blocks_.resize(mark.blocks);
  service_blocks_.resize(mark.service_blocks);
}

option_s& Host::options() {
  // The reference points into chip memory itself, so assigning through it changes what routines
  // read.
  return *reinterpret_cast<option_s*>(memory_.bytes(layout::kOptions, sizeof(option_s)).data());
}

void Host::set_resolution(uint32_t h, uint32_t v) {
  memory_.write32(layout::kHRes, h);
  memory_.write32(layout::kVRes, v);
  surface_.resize(h, v);
}

uint32_t Host::hres() { return memory_.read32(layout::kHRes); }
uint32_t Host::vres() { return memory_.read32(layout::kVRes); }
void Host::set_mem_word(uint32_t v) { memory_.write32(layout::kMemWord, v); }
void Host::set_fill_routine(uint32_t address) { memory_.write32(layout::kFillRoutineVar, address); }

std::map<int32_t, int32_t> Host::pin_modes() const {
  std::map<int32_t, int32_t> modes;
  // Requests are walked in order, so the last mode asked for a pin wins.
  for (const auto& r : pin_requests_) modes[r.pin] = r.mode;
  return modes;
}

std::string Host::read_text(uint32_t address) {
  std::string text;
  for (uint32_t a = address;; ++a) {
    const char c = static_cast<char>(memory_.read8(a));
    if (c == 0) return text;
    text += c;
    // Up to 4096 characters are accepted; one more raises the fault. PrintText appends only after
    // this returns, so the console then gets nothing of the text.
    if (text.size() > 4096) raise_fault(FaultKind::UnterminatedText, "PrintText: text without terminator", address);
  }
}

void Host::format_integer(uint32_t buffer, int64_t value, int32_t base) {
  // An unusable base falls back to decimal instead of failing.
  if (base < 2 || base > 36) base = 10;
  // Negating as unsigned also works for the smallest int64_t, whose magnitude 2^63 has no signed
  // counterpart.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  // The body runs at least once, so zero gives "0". For -255 in base 16 it yields F twice, and the
  // sign makes "-FF".
  do {
    const uint32_t d = static_cast<uint32_t>(magnitude % static_cast<uint32_t>(base));
    digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
    magnitude /= static_cast<uint32_t>(base);
  } while (magnitude != 0);
  if (value < 0) digits.insert(digits.begin(), '-');
  // The loop runs one step past the digits to write the terminator. The longest result, the
  // smallest value in base 2, takes 66 bytes including it.
  for (size_t i = 0; i <= digits.size(); ++i)
    memory_.write8(buffer + static_cast<uint32_t>(i), i < digits.size() ? digits[i] : 0);
}

uint32_t Host::pin_port_register(int32_t pin, int32_t selector) const {
  const auto p = port_pin_at(chip_.pinout(), pin);
  // A pin without a port and an unknown selector both give address 0.
  if (!p) return 0;
  const uint32_t lat = sfr::port_register(p->port, sfr::PortRegister::LAT);
  if (selector == host::kPortClearRegister) return lat + sfr::kClrOffset;
  if (selector == host::kPortSetRegister) return lat + sfr::kSetOffset;
  return 0;
}

void Host::open_spi(uint32_t brg) {
  using sfr::SPI1CON;
  SfrBus& bus = chip_.sfr();
  // The module is switched off before its rate and mode are set. ON goes in last, through the set
  // register, which leaves the mode bits just written alone.
  bus.write32(SPI1CON::address, 0);
  bus.write32(sfr::SPI1BRG::address, brg);
  bus.write32(SPI1CON::address, (SPI1CON::ENHBUF | SPI1CON::MSTEN | SPI1CON::CKE).value);
  bus.write32(SPI1CON::address + sfr::kSetOffset, SPI1CON::ON.mask);
  // The module drives SCK and SDO itself: the port lets go of them.
  for (const auto& [port, bit] : {std::pair{sfr::kSck1Port, sfr::kSck1Bit}, std::pair{kSdo1Port, kSdo1Bit},
                                  std::pair{kSdi1Port, kSdi1Bit}})
    chip_.port(port)->set_digital(bit, Port::Mode::Input);
  chip_.spi1().route_data(chip_.ports().pin(kSdo1Port, kSdo1Bit), chip_.ports().pin(kSdi1Port, kSdi1Bit));
}

namespace {

// A port pin's port and bit, from its name: R, the port's letter, the bit.
std::pair<char, unsigned> port_and_bit(const Pin& pin) {
  // RB13 gives port B and bit 13. The name must have this form, as stoi throws when no digits
  // follow the letter.
  const std::string& name = pin.name();
  return {name[1], static_cast<unsigned>(std::stoi(name.substr(2)))};
}

}  // namespace

void Host::make_input(const Pin& pin) {
  const auto [port, bit] = port_and_bit(pin);
  chip_.port(port)->set_digital(bit, Port::Mode::Input);
}

void Host::make_output(const Pin& pin) {
  const auto [port, bit] = port_and_bit(pin);
  chip_.port(port)->set_digital(bit, Port::Mode::Output);
}

void Host::make_output(const Pin& pin, bool level) {
  const auto [port, bit] = port_and_bit(pin);
  const uint32_t lat = sfr::port_register(port, sfr::PortRegister::LAT);
  // The latch is set before the pin becomes an output, so the pin never drives a stale level. The
  // set and clear registers change this one bit and leave the port's other latches alone.
  chip_.sfr().write32(lat + (level ? sfr::kSetOffset : sfr::kClrOffset), 1u << bit);
  make_output(pin);
}

int32_t Host::pin_bit_number(int32_t pin) const {
  const auto p = port_pin_at(chip_.pinout(), pin);
  // Bit 0 is a valid answer, so a pin without a port is reported as -1.
  return p ? p->bit : -1;
}

}  // namespace mxr::bench
