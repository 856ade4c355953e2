// The host firmware model: the service table (contract/host.hpp) with a trampoline per
// service, the host's variables (option record, resolution words, memory word, the
// current fill-rectangle routine), its heap, console, pin requests and drawing surface.
// Both engines call services through the same entry: the trampoline address and the
// O32 argument words.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/chip/chip.hpp"
#include "bench/host/layout.hpp"
#include "routines/platform/option_s.hpp"
#include "bench/host/surface.hpp"
#include "bench/host/tick.hpp"

namespace mxr::bench {

// The arguments of a host call as O32 argument words: a0-a3, then the caller's stack
// above its 16-byte save area. A 64-bit argument takes an aligned pair.
class CallArgs {
 public:
  explicit CallArgs(std::function<uint32_t(unsigned)> word) : word_(std::move(word)) {}
  uint32_t word(unsigned i) const { return word_(i); }
  int32_t int32(unsigned i) const { return static_cast<int32_t>(word(i)); }
  uint64_t dword(unsigned i) const { return word(i) | (uint64_t{word(i + 1)} << 32); }

 private:
  std::function<uint32_t(unsigned)> word_;
};

struct ServiceCall {
  uint32_t id;
  std::string name;
  std::vector<uint32_t> args;
  uint64_t result;
  uint64_t cycle;
};

struct PinRequest {
  int32_t pin, mode, option;
  uint64_t cycle;
};

struct Block {
  uint32_t address, size;
};

// How many O32 argument words a host service takes and how many result words (v0, v1)
// it gives back: 0 for a service that returns nothing, 2 for a 64-bit result. The words
// in `unread_words` (bit i for word i) are no argument: O32 skips a register to align a
// 64-bit value to a pair, and whatever the routine left there is recorded as 0.
struct ServiceShape {
  unsigned arg_words = 0;
  unsigned result_words = 1;
  uint32_t unread_words = 0;
};

class Host {
 public:
  using Handler = std::function<uint64_t(const CallArgs&)>;

  // Service ids: the table slot for table services; extra ids for routines reached
  // otherwise (the fill-rectangle routine behind DrawRectangleHook).
  static constexpr uint32_t kFillRectangle = 40;

  explicit Host(Chip& chip);
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static constexpr uint32_t trampoline(uint32_t id) {
    return layout::kTrampolines + layout::kTrampolineSize * id;
  }
  bool is_trampoline(uint32_t address) const;
  // What a table slot holds by name: its service or host variable; nothing when unused.
  std::optional<std::string> slot_name(uint32_t slot) const;
  // Serves a call that reached a trampoline; a fault if the address is not one.
  uint64_t call(uint32_t address, const CallArgs& args);
  // Installs a service of the test's or CLI's own; returns its trampoline address.
  uint32_t add_service(std::string name, unsigned arg_words, Handler handler);
  // The shape of the service behind a trampoline; a fault if the address is not one.
  ServiceShape shape(uint32_t address) const;

  // Host memory.
  uint32_t allocate(uint32_t size);  // 0 when the heap is exhausted
  // The heap as it stands, and a return to it that frees every block allocated since:
  // for a caller's own temporaries, such as the host values of one call among many.
  struct HeapMark {
    uint32_t next;
    size_t blocks, service_blocks;
  };
  HeapMark heap_mark() const { return {heap_next_, blocks_.size(), service_blocks_.size()}; }
  void release_to(const HeapMark& mark);
  const std::vector<Block>& heap_blocks() const { return blocks_; }
  // The blocks the AllocateMemory service handed to routines (a subset of heap_blocks,
  // which also holds the bench's own host values).
  const std::vector<Block>& service_blocks() const { return service_blocks_; }

  // Host variables, living in chip RAM.
  option_s& options();
  void set_resolution(uint32_t h, uint32_t v);
  uint32_t hres();
  uint32_t vres();
  void set_mem_word(uint32_t v);
  void set_fill_routine(uint32_t address);

  std::string& console() { return console_; }
  const std::vector<PinRequest>& pin_requests() const { return pin_requests_; }
  std::map<int32_t, int32_t> pin_modes() const;
  std::vector<ServiceCall>& calls() { return calls_; }
  Surface& surface() { return surface_; }
  HostTick& tick() { return tick_; }

  // SPI1 as the host runs it for a display: master, 8-bit words, enhanced buffer mode,
  // SPI mode 0 (CKP 0, CKE 1), SCK = PBCLK / (2 x (brg + 1)), SDO1 on RB13 and SDI1 on
  // RB5 (the host's peripheral pin select), the three pins digital.
  static constexpr char kSdo1Port = 'B';
  static constexpr unsigned kSdo1Bit = 13;
  static constexpr char kSdi1Port = 'B';
  static constexpr unsigned kSdi1Bit = 5;
  void open_spi(uint32_t brg);
  // A port pin set up as the host firmware does before a call: digital and an input, or
  // digital and an output, its latch set to `level` first when one is given.
  void make_input(const Pin& pin);
  void make_output(const Pin& pin);
  void make_output(const Pin& pin, bool level);

 private:
  struct Service {
    std::string name;
    ServiceShape shape;
    Handler handler;
  };
  void install(uint32_t id, std::string name, ServiceShape shape, Handler handler);
  void install(host::Slot slot, std::string name, ServiceShape shape, Handler handler);
  void install_services();
  void install_data_slot(host::Slot slot, std::string name, uint32_t address);
  // The service behind a trampoline address; nullptr when the address is no trampoline.
  const Service* service_at(uint32_t address) const;
  std::string read_text(uint32_t address);
  void format_integer(uint32_t buffer, int64_t value, int32_t base);
  uint32_t pin_port_register(int32_t pin, int32_t selector) const;
  int32_t pin_bit_number(int32_t pin) const;

  Chip& chip_;
  Memory& memory_;
  std::array<std::optional<Service>, layout::kMaxServices> services_;  // by id
  std::map<uint32_t, std::string> data_slots_;  // by slot
  uint32_t next_custom_id_ = kFillRectangle + 1;
  uint32_t heap_next_ = layout::kHeapBase;
  std::vector<Block> blocks_;
  std::vector<Block> service_blocks_;
  std::string console_;
  std::vector<PinRequest> pin_requests_;
  std::vector<ServiceCall> calls_;
  Surface surface_{320, 240};
  HostTick tick_{chip_};
};

}  // namespace mxr::bench
