#include "bench/engines/emulated.hpp"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <utility>

#include "bench/devices/machine.hpp"
#include "bench/core/fault.hpp"
#include "bench/host/layout.hpp"
#include "bench/engines/debugger.hpp"
#include "bench/engines/emulated_fence.hpp"
#include "bench/engines/m4k_timing.hpp"

namespace mxr::bench {

namespace {

void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK)
    throw std::runtime_error(std::string("emulator: ") + what + ": " + uc_strerror(err));
}

uint32_t reg(uc_engine* uc, int id) {
  uint32_t v = 0;
  uc_reg_read(uc, id, &v);
  return v;
}

void set_reg(uc_engine* uc, int id, uint32_t v) { uc_reg_write(uc, id, &v); }

// Registers read or written in one go: one entry into the emulator for them all.
template <size_t N>
void read_regs(uc_engine* uc, const std::array<int, N>& ids, std::array<uint32_t, N>& values) {
  void* at[N];
  for (size_t i = 0; i < N; ++i) at[i] = &values[i];
  uc_reg_read_batch(uc, const_cast<int*>(ids.data()), at, static_cast<int>(N));
}
template <size_t N>
void write_regs(uc_engine* uc, const std::array<int, N>& ids, const std::array<uint32_t, N>& values) {
  void* at[N];
  for (size_t i = 0; i < N; ++i) at[i] = const_cast<uint32_t*>(&values[i]);
  uc_reg_write_batch(uc, const_cast<int*>(ids.data()), at, static_cast<int>(N));
}

constexpr int kArgRegs[] = {UC_MIPS_REG_A0, UC_MIPS_REG_A1, UC_MIPS_REG_A2, UC_MIPS_REG_A3};
// What a host service reads: its register arguments, and sp for the rest.
constexpr std::array<int, 5> kServiceInputs = {UC_MIPS_REG_A0, UC_MIPS_REG_A1, UC_MIPS_REG_A2, UC_MIPS_REG_A3,
                                               UC_MIPS_REG_SP};
constexpr std::array<int, 2> kResultRegs = {UC_MIPS_REG_V0, UC_MIPS_REG_V1};

// O32: what a callee may change (v0 and v1 beyond its result aside) and what it keeps.
constexpr int kCallerSaved[] = {
    UC_MIPS_REG_AT, UC_MIPS_REG_A0, UC_MIPS_REG_A1, UC_MIPS_REG_A2, UC_MIPS_REG_A3,
    UC_MIPS_REG_T0, UC_MIPS_REG_T1, UC_MIPS_REG_T2, UC_MIPS_REG_T3, UC_MIPS_REG_T4,
    UC_MIPS_REG_T5, UC_MIPS_REG_T6, UC_MIPS_REG_T7, UC_MIPS_REG_T8, UC_MIPS_REG_T9,
    UC_MIPS_REG_HI, UC_MIPS_REG_LO};
// The registers a service leaves behind under the hostile host: those, then v0 and v1.
constexpr auto kClobbered = [] {
  std::array<int, std::size(kCallerSaved) + 2> ids{};
  std::copy(std::begin(kCallerSaved), std::end(kCallerSaved), ids.begin());
  ids[std::size(kCallerSaved)] = UC_MIPS_REG_V0;
  ids[std::size(kCallerSaved) + 1] = UC_MIPS_REG_V1;
  return ids;
}();
struct Preserved {
  int id;
  const char* name;
};
constexpr Preserved kCalleeSaved[] = {
    {UC_MIPS_REG_S0, "s0"}, {UC_MIPS_REG_S1, "s1"}, {UC_MIPS_REG_S2, "s2"},
    {UC_MIPS_REG_S3, "s3"}, {UC_MIPS_REG_S4, "s4"}, {UC_MIPS_REG_S5, "s5"},
    {UC_MIPS_REG_S6, "s6"}, {UC_MIPS_REG_S7, "s7"}, {UC_MIPS_REG_S8, "s8"},
    {UC_MIPS_REG_GP, "gp"}, {UC_MIPS_REG_SP, "sp"}};
constexpr uint32_t kArgumentSaveArea = 16;

// MIPS32 loads and stores by major opcode: lb lh lwl lw lbu lhu lwr, sb sh swl sw swr, ll sc.
constexpr uint32_t kSwl = 0x2A, kSwr = 0x2E;
bool is_load_or_store(uint32_t word) {
  const uint32_t op = word >> 26;
  return (op >= 0x20 && op <= 0x26) || (op >= 0x28 && op <= 0x2B) || op == 0x2E || op == 0x30 ||
         op == 0x38;
}

// The address a load or store instruction reaches with the current registers.
uint32_t effective_address(uc_engine* uc, uint32_t word) {
  const uint32_t base = reg(uc, UC_MIPS_REG_0 + static_cast<int>((word >> 21) & 31));
  return base + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFF)));
}

// The CPU exception numbers of the emulator's MIPS core that a routine can raise.
constexpr uint32_t kAddressErrorLoad = 12;
constexpr uint32_t kAddressErrorStore = 13;
FaultKind exception_kind(uint32_t intno) {
  switch (intno) {
    case kAddressErrorLoad: return FaultKind::AddressErrorOnLoad;  // an unaligned address
    case kAddressErrorStore: return FaultKind::AddressErrorOnStore;
    case 17: return FaultKind::Syscall;
    case 18: return FaultKind::Break;
    case 19: return FaultKind::CoprocessorUnusable;
    case 20: return FaultKind::InvalidInstruction;
    case 21: return FaultKind::IntegerOverflow;
    case 22: return FaultKind::Trap;
    default: return FaultKind::CpuException;
  }
}

// The words of an exception's fault: its kind's, or its code's for another exception.
std::string exception_words(uint32_t intno) {
  const FaultKind kind = exception_kind(intno);
  return kind == FaultKind::CpuException ? "cpu exception " + std::to_string(intno)
                                         : std::string(fault_kind_name(kind));
}

}  // namespace

// The placed routine's loads and stores, for the pc of a block's n-th data access: per
// word, the loads and stores before it, and each one's address. Listed when a call first
// needs it and kept while the bytes stay in place, so that a routine polling the SFRs
// over many calls lists them once.
struct EmulatedEngine::AccessTable {
  std::vector<uint32_t> before;  // one more than the routine's words: empty until listed
  std::vector<uint32_t> pcs;

  void list(std::span<const uint8_t> words, uint32_t base) {
    before.reserve(words.size() / 4 + 1);
    for (uint32_t i = 0; 4 * i + 4 <= words.size(); ++i) {
      before.push_back(static_cast<uint32_t>(pcs.size()));
      uint32_t word;
      std::memcpy(&word, words.data() + 4 * i, 4);
      if (is_load_or_store(word)) pcs.push_back(base + 4 * i);
    }
    before.push_back(static_cast<uint32_t>(pcs.size()));
  }
  void clear() {
    before.clear();
    pcs.clear();
  }
  // The n-th load or store from the block at this word on, or the block's start when the
  // block has fewer.
  uint32_t pc(uint32_t word, uint32_t n, uint32_t block_address, uint32_t block_end) const {
    const size_t k = before[word] + size_t{n};
    if (k < pcs.size() && pcs[k] < block_end) return pcs[k];
    return block_address;
  }
};

struct EmulatedEngine::Run {
  Run(Machine& b, const EmulatedOptions& o, RandomWords& g, const RamGrants& ram, AccessTable& a,
      m4k::RoutineCosts& costs, std::string name, uint32_t base, std::span<const uint8_t> code)
      : machine(b), options(o), random(g), ram_grants(ram), routine(std::move(name)), code_base(base),
        code_end(base + static_cast<uint32_t>(code.size())),
        service_blocks_before(b.host().service_blocks().size()),
        ram_wait(b.chip().timing().ram_wait),
        flash_wait(b.chip().timing().flash_wait),
        timing(b.clock(), b.chip().timing(), costs), accesses(a) {}

  Machine& machine;
  const EmulatedOptions& options;
  RandomWords& random;  // the engine's: clobber patterns follow the seed
  const RamGrants& ram_grants;  // the RAM bytes granted, looked up first
  std::string routine;
  uint32_t code_base, code_end;
  std::vector<Grant> grants;  // everything granted, walked when the look-up fails
  size_t service_blocks_before;
  uint32_t ram_wait, flash_wait;  // the wait states of a data access, by what it reaches
  m4k::CycleModel timing;  // the chip time of the routine's instructions

  uint64_t retired = 0;       // instructions through the end of the current block
  uint64_t block_start = 0;   // instructions retired before the current block
  uint32_t block_address = 0;
  uint32_t block_end = 0;
  uint32_t accesses_in_block = 0;  // data accesses the current block has made so far
  // The one-byte stores of the block that started after byte_stores_block instructions,
  // by access number: a partial-word store makes one per byte, as many as its first
  // byte's address says. Dropped by the next block's first one-byte store, so that a
  // block without any costs nothing.
  struct ByteStore {
    uint32_t access, address;
  };
  std::vector<ByteStore> byte_stores;
  uint64_t byte_stores_block = ~uint64_t{0};
  uint32_t stack_low = layout::kStackTop;  // the lowest stack byte the call touched
  // The bytes each refused store overwrote (the emulator reports a store before making it
  // and cannot cancel it; a partial-word store goes on with its other bytes), put back in
  // reverse order when the call has stopped.
  struct Overwritten {
    uint32_t address;
    std::vector<uint8_t> bytes;
  };
  std::vector<Overwritten> undo;
  std::exception_ptr error;   // the first failure seen inside a callback
  uint32_t stop_pc = 0;       // where it was seen
  uint8_t* sfr_window = nullptr;  // the emulator's bytes of the SFR window

  std::string where() const {
    char text[96];
    std::snprintf(text, sizeof text, "seed %llu, loaded at 0x%08X",
                  static_cast<unsigned long long>(options.seed), code_base);
    return text;
  }

  // The instructions retired before the one at pc: the blocks before the current one,
  // and the current block's words before pc when pc lies in it.
  uint64_t retired_before(uint32_t pc) const {
    const bool in_block = pc >= block_address && pc < block_end && in_code(pc, 4);
    return block_start + (in_block ? (pc - block_address) / 4 : 0);
  }

  // Records the fault (the first one wins) and asks the emulator to stop.
  void stop(uc_engine* uc, FaultKind kind, uint32_t address, uint32_t pc, std::string detail = {},
            std::string what = {}) {
    if (!error) {
      Fault f = make_fault(kind, address, detail.empty() ? where() : detail + "; " + where(), std::move(what));
      f.pc = pc;
      f.routine = routine;
      f.instructions = retired_before(pc);
      stop_pc = pc;
      error = std::make_exception_ptr(FaultError(std::move(f)));
    }
    uc_emu_stop(uc);
  }

  // A failure thrown by the machine (a host service, a peripheral): keep it, add the place.
  void stop_with_current_exception(uc_engine* uc, uint32_t pc) {
    if (!error) {
      try {
        throw;
      } catch (FaultError& e) {
        Fault f = e.fault();
        if (f.routine.empty()) f.routine = routine;
        if (f.pc == 0) f.pc = pc;
        f.detail = f.detail.empty() ? where() : f.detail + "; " + where();
        f.instructions = retired_before(pc);
        error = std::make_exception_ptr(FaultError(std::move(f)));
      } catch (...) {
        error = std::current_exception();
      }
      stop_pc = pc;
    }
    uc_emu_stop(uc);
  }

  // The emulator's program counter is only exact at block starts. Blocks are straight
  // line code, so the n-th data access of a block (from 0) is made by its n-th load or
  // store: two look-ups in the placed routine's table of loads and stores. A block that
  // stored single bytes is counted through, since a partial-word store among them may
  // have made an access per byte; a block outside the routine has no other pc to give.
  uint32_t access_pc(uint32_t n) const {
    if (byte_stores_block != block_start) {
      if (n < recent.size() && recent[n].block == block_address && recent[n].end == block_end) return recent[n].pc;
      const uint32_t word = (block_address - code_base) / 4;
      if (word < accesses.before.size() && block_end <= code_end) {
        const uint32_t pc = accesses.pc(word, n, block_address, block_end);
        if (n < recent.size()) recent[n] = {block_address, block_end, pc};
        return pc;
      }
    }
    return access_pc_elsewhere(n);
  }
  // The pcs of the first accesses of the blocks that asked last, by access number: the
  // block of a polling loop asks for the same ones on every turn, and finds them here
  // without going out to the table.
  struct RecentPc {
    uint32_t block = 0, end = 0, pc = 0;
  };
  mutable std::array<RecentPc, 4> recent{};
  // The cases the look-up above leaves, and the table's listing at the first need.
  [[gnu::noinline]] uint32_t access_pc_elsewhere(uint32_t n) const {
    if (!in_code(block_address, block_end - block_address)) return block_address;
    if (byte_stores_block == block_start) return counted_access_pc(n);
    if (accesses.before.empty()) accesses.list(machine.memory().bytes(code_base, code_end - code_base), code_base);
    return accesses.pc((block_address - code_base) / 4, n, block_address, block_end);
  }
  AccessTable& accesses;  // the placement's, kept from call to call
  // The load or store whose accesses, counted in order through the block, reach n.
  uint32_t counted_access_pc(uint32_t n) const {
    auto words = machine.memory().bytes(block_address, block_end - block_address);
    uint32_t first = 0;  // the number of the next load or store's first access
    for (uint32_t offset = 0; offset + 4 <= words.size(); offset += 4) {
      uint32_t word;
      std::memcpy(&word, words.data() + offset, 4);
      if (!is_load_or_store(word)) continue;
      const uint32_t accesses = accesses_of(word, first);
      if (n < first + accesses) return block_address + offset;
      first += accesses;
    }
    return block_address;
  }
  // The data accesses of one load or store whose first access has this number: one, or
  // for swl and swr one for each byte stored, from the word's byte its address names.
  uint32_t accesses_of(uint32_t word, uint32_t first) const {
    const uint32_t op = word >> 26;
    if (op != kSwl && op != kSwr) return 1;
    for (const ByteStore& b : byte_stores)
      if (b.access == first) return op == kSwl ? (b.address & 3) + 1 : 4 - (b.address & 3);
    return 1;  // not made yet
  }
  void note_byte_store(uint32_t access, uint32_t address) {
    if (byte_stores_block != block_start) {
      byte_stores.clear();
      byte_stores_block = block_start;
    }
    byte_stores.push_back({access, address});
  }
  // The pc of the access being made now.
  uint32_t access_pc() const { return access_pc(accesses_in_block); }
  // The pc of the access being made now; counts it.
  uint32_t next_access_pc() { return access_pc(accesses_in_block++); }

  // The jump that leaves the current block: the word before its delay slot.
  uint32_t jump_pc() const { return block_end >= 8 ? block_end - 8 : 0; }

  // The block at address is the current one now: its place in the count of instructions.
  void begin_block(uint32_t address, uint32_t size) {
    block_start = retired;
    block_address = address;
    block_end = address + size;
    retired += size / 4;
    accesses_in_block = 0;
  }

  bool granted(uint32_t address, uint32_t size, bool write) const {
    return ram_grants.cover(address, size) || granted_by_walk(address, size, write);
  }
  [[gnu::noinline]] bool granted_by_walk(uint32_t address, uint32_t size, bool write) const {
    const uint64_t end = uint64_t{address} + size;
    for (const Grant& g : grants)
      if (address >= g.base && end <= g.end && (g.write || !write)) return true;
    const auto& blocks = machine.host().service_blocks();
    for (size_t i = service_blocks_before; i < blocks.size(); ++i)
      if (address >= blocks[i].address && end <= uint64_t{blocks[i].address} + blocks[i].size)
        return true;
    return false;
  }
  bool in_code(uint32_t address, uint32_t size) const {
    return address >= code_base && uint64_t{address} + size <= code_end;
  }

  // A service's O32 argument words: a0-a3 as the routine left them, then its stack's.
  struct ServiceArguments {
    std::array<uint32_t, kServiceInputs.size()> inputs;  // a0-a3, sp
    Memory& memory;
    uint32_t sp() const { return inputs[4]; }
    uint32_t operator()(unsigned i) const { return i < 4 ? inputs[i] : memory.read32(sp() + 16 + 4 * (i - 4)); }
  };

  void serve_host_call(uc_engine* uc, uint32_t trampoline) {
    timing.sync_to(trampoline);
    ServiceArguments words{{}, machine.memory()};
    read_regs(uc, kServiceInputs, words.inputs);
    // One reference captured: the words reach the service without an allocation.
    const CallArgs args([&words](unsigned i) { return words(i); });
    const uint64_t result = machine.host().call(trampoline, args);
    const std::array<uint32_t, 2> results = {static_cast<uint32_t>(result), static_cast<uint32_t>(result >> 32)};
    if (options.abi_stress)
      clobber_after_service(uc, trampoline, words.sp(), results);
    else
      write_regs(uc, kResultRegs, results);
  }

  // What a real host may leave behind: every register and stack word O32 gives the callee,
  // with the service's result words in v0 and v1.
  void clobber_after_service(uc_engine* uc, uint32_t trampoline, uint32_t sp, const std::array<uint32_t, 2>& results) {
    const ServiceShape shape = machine.host().shape(trampoline);
    auto junk = [this] { return static_cast<uint32_t>(random()); };
    std::array<uint32_t, kClobbered.size()> values;
    for (size_t i = 0; i < std::size(kCallerSaved); ++i) values[i] = junk();
    values[std::size(kCallerSaved)] = shape.result_words < 1 ? junk() : results[0];
    values[std::size(kCallerSaved) + 1] = shape.result_words < 2 ? junk() : results[1];
    write_regs(uc, kClobbered, values);
    const uint32_t stack_args = shape.arg_words > 4 ? shape.arg_words - 4 : 0;
    for (uint32_t a = sp; a < sp + kArgumentSaveArea + 4 * stack_args; a += 4)
      if (a >= layout::kStackBase && a + 4 <= layout::kStackTop) machine.memory().write32(a, junk());
  }
};

namespace {

using Run = EmulatedEngine::Run;

// Every callback catches everything: no exception may unwind through the emulator.

// A block outside the routine (a host trampoline, or a fetch the fence refuses), or the
// instruction limit reached: apart, so that the routine's own blocks stay cheap to enter.
[[gnu::noinline]] void leave_routine(uc_engine* uc, Run& r, uint32_t address, uint32_t size, uint32_t from) {
  if (r.retired > r.options.instruction_limit) {
    r.stop(uc, FaultKind::Hang, address, address,
           "instruction limit " + std::to_string(r.options.instruction_limit) + " reached");
    return;
  }
  try {
    if (r.machine.host().is_trampoline(address) && size <= layout::kTrampolineSize) {
      r.serve_host_call(uc, address);
      return;
    }
  } catch (...) {
    r.stop_with_current_exception(uc, address);
    return;
  }
  r.stop(uc, FaultKind::FetchOutsideRoutine, address, from);
}

// Any block but the common one (below): the cycle model's general entry, and leaving the
// routine. Apart, so that on_block's own path has no call to keep registers across.
[[gnu::noinline]] void enter_other_block(uc_engine* uc, Run& r, uint32_t address, uint32_t size) {
  r.timing.enter_block(address, size);
  const uint32_t from = r.jump_pc();
  r.begin_block(address, size);
  if (r.retired <= r.options.instruction_limit && r.in_code(address, size)) return;
  leave_routine(uc, r, address, size, from);
}

void on_block(uc_engine* uc, uint64_t address64, uint32_t size, void* user) {
  Run& r = **static_cast<Run**>(user);
  const auto address = static_cast<uint32_t>(address64);
  // The routine returned: the call ends before the sentinel's block runs (see call()).
  if (address == layout::kReturnSentinel) {
    uc_emu_stop(uc);
    return;
  }
  // The common case: a block of the routine (the cycle model knows it as one), within the
  // instruction limit, that the cycle model has seen and enters in a few steps.
  if (r.retired + size / 4 > r.options.instruction_limit || !r.timing.enter_known_block(address, size))
    return enter_other_block(uc, r, address, size);
  r.begin_block(address, size);
}

// An access the grants do not cover: the fault, and the bytes a refused store overwrites
// kept for putting back. Out of line, so the hook's common path stays short.
[[gnu::noinline]] void refuse(uc_engine* uc, Run& r, uint32_t address, uint32_t size, bool write,
                              uint32_t access) {
  const uint32_t pc = r.access_pc(access);
  if (const uint32_t at = landing(address, size); write && at != 0) {
    const auto old = r.machine.memory().bytes(at, size);
    r.undo.push_back({at, {old.begin(), old.end()}});
  }
  r.stop(uc, write ? FaultKind::WriteOutsideFence : FaultKind::ReadOutsideFence, address, pc,
         std::to_string(size) + "-byte access");
}

[[gnu::noinline]] void add_data_wait(Run& r, uint32_t address) {
  r.timing.add_wait(Memory::kRam.contains(address)     ? r.ram_wait
                    : Memory::kFlash.contains(address) ? r.flash_wait
                                                       : 0);
}

// A routine's SFR access at the cycle its instruction issues.
uint32_t sfr_read(uc_engine* uc, Run& r, uint32_t address, unsigned size) {
  const uint32_t pc = r.next_access_pc();
  try {
    r.timing.sync_to(pc);
    return r.machine.chip().routine_sfr_read(address, size);
  } catch (...) {
    r.stop_with_current_exception(uc, pc);
    return 0;
  }
}

void sfr_write(uc_engine* uc, Run& r, uint32_t address, unsigned size, uint32_t value) {
  const uint32_t pc = r.next_access_pc();
  try {
    r.timing.sync_to(pc);
    r.machine.chip().routine_sfr_write(address, size, value);
  } catch (...) {
    r.stop_with_current_exception(uc, pc);
  }
}

// The SFR window is memory the emulator reads and writes directly, served by the access
// hook: before a load, the register's value is put where the load then finds it (a fault
// leaves 0 there); a store is handed to the register. The hook costs the emulator far
// less per access than a memory-mapped I/O region's dispatch. The window's aliases in
// kseg0 and useg reach the same bytes, but the fence refuses them before they get here.
void serve_sfr(uc_engine* uc, Run& r, uc_mem_type type, uint32_t address, int size, int64_t value) {
  const uint32_t offset = address - Memory::kSfr.base;
  const auto bytes = static_cast<unsigned>(size);
  // An access's size is a power of two, so a mask finds a misaligned one without a division.
  if ((offset & (bytes - 1)) != 0) return;  // the address error the processor raises next
  if (type == UC_MEM_WRITE) {
    if (bytes == 1) r.note_byte_store(r.accesses_in_block, address);
    return sfr_write(uc, r, address, bytes, static_cast<uint32_t>(value));
  }
  const uint32_t v = sfr_read(uc, r, address, bytes);
  if (bytes == sizeof v)
    std::memcpy(r.sfr_window + offset, &v, sizeof v);
  else
    std::memcpy(r.sfr_window + offset, &v, std::min<size_t>(bytes, sizeof v));
}

void on_access(uc_engine* uc, uc_mem_type type, uint64_t address64, int size, int64_t value, void* user) {
  Run& r = **static_cast<Run**>(user);
  const auto address = static_cast<uint32_t>(address64);
  if (Memory::kSfr.contains(address)) return serve_sfr(uc, r, type, address, size, value);
  const bool write = type == UC_MEM_WRITE;
  if (r.ram_wait | r.flash_wait) add_data_wait(r, address);
  const uint32_t access = r.accesses_in_block++;
  if (size == 1 && write) r.note_byte_store(access, address);
  if (address >= layout::kStackBase && address < r.stack_low) r.stack_low = address;
  if (r.granted(address, static_cast<uint32_t>(size), write)) return;
  refuse(uc, r, address, static_cast<uint32_t>(size), write, access);
}

bool on_invalid(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t, void* user) {
  Run& r = **static_cast<Run**>(user);
  const auto a = static_cast<uint32_t>(address);
  switch (type) {
    case UC_MEM_FETCH_UNMAPPED:
    case UC_MEM_FETCH_PROT:
      r.stop(uc, FaultKind::FetchOutsideRoutine, a, r.jump_pc());
      break;
    case UC_MEM_WRITE_UNMAPPED:
    case UC_MEM_WRITE_PROT:
      r.stop(uc, FaultKind::WriteOutsideFence, a, r.next_access_pc(),
             std::to_string(size) + "-byte access to unmapped memory");
      break;
    default:
      r.stop(uc, FaultKind::ReadOutsideFence, a, r.next_access_pc(),
             std::to_string(size) + "-byte access to unmapped memory");
  }
  return false;
}

// An address error is raised by the block's next load or store, at the address it
// reaches; other exceptions end their block, so they come from its last instruction.
void on_interrupt(uc_engine* uc, uint32_t intno, void* user) {
  Run& r = **static_cast<Run**>(user);
  if (intno == kAddressErrorLoad || intno == kAddressErrorStore) {
    const uint32_t pc = r.access_pc();
    r.stop(uc, exception_kind(intno), effective_address(uc, r.machine.memory().read32(pc)), pc, {},
           exception_words(intno));
    return;
  }
  const uint32_t pc = r.block_end - 4;
  r.stop(uc, exception_kind(intno), pc, pc, {}, exception_words(intno));
}

// An instruction that issues into the multiply/divide unit, before it runs.
void on_mdu(uc_engine* uc, uint64_t address, uint32_t, void* user) {
  Run& r = **static_cast<Run**>(user);
  const auto pc = static_cast<uint32_t>(address);
  r.timing.issue_mdu(pc, reg(uc, UC_MIPS_REG_0 + r.timing.instruction(pc).sized));
}

// The processor as a debugger sees it while a call waits in a hook or after it ended.
class EmulatedCpu : public PausedCpu {
 public:
  EmulatedCpu(uc_engine* uc, uint32_t pc, uint32_t bad_vaddr = 0) : uc_(uc), pc_(pc), bad_vaddr_(bad_vaddr) {}
  uint32_t reg(unsigned n) const override {
    if (n < 32) return mxr::bench::reg(uc_, UC_MIPS_REG_0 + static_cast<int>(n));
    switch (n) {
      case kStatus: return mxr::bench::reg(uc_, UC_MIPS_REG_CP0_STATUS);
      case kLo: return mxr::bench::reg(uc_, UC_MIPS_REG_LO);
      case kHi: return mxr::bench::reg(uc_, UC_MIPS_REG_HI);
      case kBadVaddr: return bad_vaddr_;
      case kPc: return pc_;
      default: return 0;
    }
  }
  bool set_reg(unsigned n, uint32_t value) override {
    if (n == 0 || n > kHi) return n == 0;  // r0 stays 0; pc and coprocessor 0 are read only
    const int id = n < 32 ? UC_MIPS_REG_0 + static_cast<int>(n) : n == kLo ? UC_MIPS_REG_LO
                                                                : n == kHi ? UC_MIPS_REG_HI
                                                                           : UC_MIPS_REG_CP0_STATUS;
    if (n == kStatus) return false;
    set_reg_of(id, value);
    return true;
  }

 private:
  void set_reg_of(int id, uint32_t v) { uc_reg_write(uc_, id, &v); }
  uc_engine* uc_;
  uint32_t pc_, bad_vaddr_;
};

struct DebugHook {
  Debugger* debugger;
  Run** run;
};

// Before every instruction of the routine while a debugger watches the call.
void on_debug_step(uc_engine* uc, uint64_t address, uint32_t, void* user) {
  auto& hook = *static_cast<DebugHook*>(user);
  EmulatedCpu cpu(uc, static_cast<uint32_t>(address));
  try {
    hook.debugger->before(static_cast<uint32_t>(address), cpu);
  } catch (...) {
    (*hook.run)->stop_with_current_exception(uc, static_cast<uint32_t>(address));
  }
}

}  // namespace

// One Unicorn instance with the engine's hooks, which find the running call through
// `run`. Opening one maps a translation buffer of a gigabyte, which costs more than most
// calls, so a closed engine leaves its emulator to the next engine of its thread (spare()).
struct EmulatedEngine::Emulator {
  Emulator() {
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN), &uc),
          "open");
    check(uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_4KEC), "cpu model");  // a MIPS32r2 core
    // No exit addresses: a call ends in the block hook when the routine returns to the
    // sentinel. Unicorn drops the translations at its exits after every start, so an exit
    // at the sentinel would be translated anew on each call and the dead copies would
    // fill the translation buffer.
    check(uc_ctl_exits_enable(uc), "exits");
    void* user = &run;
    check(uc_mem_map_ptr(uc, Memory::kSfr.base, Memory::kSfr.size, UC_PROT_READ | UC_PROT_WRITE,
                         sfr_window.data()),
          "map SFRs");
    // Unicorn finds an access's region by a one-entry cache that only ever names the lowest
    // region (RAM), then by a binary search of the regions in address order. A page past
    // the 32-bit space, which no access can reach, makes the SFR window the search's first
    // probe, as RAM, flash, the window and this page are four.
    check(uc_mem_map_ptr(uc, kPastAddressSpace, beyond_reach.size(), UC_PROT_READ, beyond_reach.data()),
          "map a page past the address space");
    uc_hook h;
    check(uc_hook_add(uc, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), user, 1, 0), "hook");
    // Every address: one outside kseg0 and kseg1 would otherwise reach RAM or flash unseen.
    check(uc_hook_add(uc, &h, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_access),
                      user, 1, 0),
          "hook");
    check(uc_hook_add(uc, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_invalid), user, 1, 0),
          "hook");
    check(uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), user, 1, 0), "hook");
    check(uc_context_alloc(uc, &opened), "context");
    check(uc_context_save(uc, opened), "context");
  }
  ~Emulator() {
    uc_context_free(opened);
    uc_close(uc);
  }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Flash and RAM as the memory's own buffers, so that what the host writes the routine
  // sees and the other way round. An emulator that mapped another memory first drops
  // every translation of it (a flush of the whole translation buffer would touch all of
  // its gigabyte) and takes back the CPU as it was opened. A memory whose buffers lie
  // where the last one's did (the next bench of a thread often gets the freed ones back)
  // keeps the mapping, which is then the same.
  void map(Memory& memory) {
    const bool same = mapped_flash == memory.flash().data() && mapped_ram == memory.ram().data();
    if (mapped_flash != nullptr) {
      for (const Region& m : {Memory::kFlash, Memory::kRam}) {
        uc_ctl_remove_cache(uc, m.base, uint64_t{m.base} + m.size);
        if (!same) check(uc_mem_unmap(uc, m.base, m.size), "unmap");
      }
      check(uc_context_restore(uc, opened), "context");
      unhook_placement();
    }
    if (same) return;
    check(uc_mem_map_ptr(uc, Memory::kFlash.base, memory.flash().size(), UC_PROT_ALL, memory.flash().data()),
          "map flash");
    check(uc_mem_map_ptr(uc, Memory::kRam.base, memory.ram().size(), UC_PROT_READ | UC_PROT_WRITE,
                         memory.ram().data()),
          "map RAM");
    mapped_flash = memory.flash().data();
    mapped_ram = memory.ram().data();
  }
  // The code hooks of the placed routine's MDU instructions (a hook on every instruction
  // would slow every instruction down).
  void hook_placement(const std::vector<uint32_t>& mdu_addresses) {
    for (uint32_t pc : mdu_addresses) {
      uc_hook h;
      check(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(on_mdu), &run, uint64_t{pc},
                        uint64_t{pc}),
            "hook");
      placement_hooks.push_back(h);
    }
    placement_hooked = true;
  }
  void unhook_placement() {
    for (uc_hook h : placement_hooks) uc_hook_del(uc, h);
    placement_hooks.clear();
    placement_hooked = false;
  }

  // The one emulator of this thread that no engine holds, if any.
  static std::unique_ptr<Emulator>& spare() {
    thread_local std::unique_ptr<Emulator> emulator;
    return emulator;
  }

  // What a load from the SFR window finds: the value its hook put there.
  std::vector<uint8_t> sfr_window = std::vector<uint8_t>(Memory::kSfr.size);
  static constexpr uint64_t kPastAddressSpace = uint64_t{1} << 32;
  std::vector<uint8_t> beyond_reach = std::vector<uint8_t>(4096);
  uc_engine* uc = nullptr;
  Run* run = nullptr;
  const uint8_t* mapped_flash = nullptr;  // the buffers mapped: none at first
  const uint8_t* mapped_ram = nullptr;
  uint64_t calls = 0;
  uc_context* opened = nullptr;  // the CPU as uc_open left it
  std::vector<uc_hook> placement_hooks;
  bool placement_hooked = false;
};

namespace {

// The RAM every call may touch, as a table each engine starts from: a copy of one costs
// less than granting the stack byte by byte.
const RamGrants& every_call_grants() {
  static const RamGrants grants = [] {
    RamGrants g;
    for (const auto& [base, end] : kRamGrantedToEveryCall) g.add(base, end);
    return g;
  }();
  return grants;
}

}  // namespace

EmulatedEngine::EmulatedEngine(EmulatedOptions options)
    : options_(std::move(options)), random_(options_.seed),
      ram_grants_(std::make_unique<RamGrants>(every_call_grants())), accesses_(std::make_unique<AccessTable>()),
      seeded_(options_.seed) {}

EmulatedEngine::~EmulatedEngine() { close(); }

// Leaves the emulator to the thread's next engine while it has calls left in it.
void EmulatedEngine::close() {
  if (emulator_ && emulator_->calls < kCallsPerEmulator) Emulator::spare() = std::move(emulator_);
  emulator_.reset();
  attached_ = nullptr;
  last_size_ = 0;
}

// One emulator per machine memory, the thread's spare one when there is one.
void EmulatedEngine::attach(Memory& memory) {
  if (emulator_ && attached_ == &memory) return;
  if (!emulator_) emulator_ = std::move(Emulator::spare());
  if (!emulator_) emulator_ = std::make_unique<Emulator>();
  emulator_->map(memory);
  attached_ = &memory;
  last_size_ = 0;
}

// The routine's bytes alone in the code area, placed once and kept, with their
// translations, while they are what the call runs; a new seed or another load address
// places them anew.
uint32_t EmulatedEngine::place(Memory& memory, const std::vector<uint8_t>& code) {
  const auto size = static_cast<uint32_t>(code.size());
  const bool reseeded = options_.seed != seeded_;
  if (reseeded) {
    random_.seed(options_.seed);
    seeded_ = options_.seed;
  }
  const bool moved = options_.load_address && *options_.load_address != last_load_;
  if (last_size_ == size && !reseeded && !moved &&
      std::memcmp(memory.bytes(last_load_, size).data(), code.data(), size) == 0)
    return last_load_;
  uc_engine* const uc = emulator_->uc;
  if (last_size_ != 0) {
    std::memset(memory.bytes(last_load_, last_size_).data(), 0, last_size_);
    uc_ctl_remove_cache(uc, uint64_t{last_load_}, uint64_t{last_load_} + last_size_);
    emulator_->unhook_placement();
    last_size_ = 0;
  }
  const uint32_t base = pick_address(size);
  std::memcpy(memory.bytes(base, size).data(), code.data(), size);
  accesses_->clear();
  costs_.reset();
  uc_ctl_remove_cache(uc, uint64_t{base}, uint64_t{base} + size);
  last_load_ = base;
  last_size_ = size;
  return base;
}

uint32_t EmulatedEngine::pick_address(uint32_t size) {
  const uint32_t span = layout::kCodeEnd - layout::kCodeBase;
  if (size > span) throw std::runtime_error("routine larger than the code area");
  if (const auto at = options_.load_address) {
    if (*at % 4 != 0 || *at < layout::kCodeBase || uint64_t{*at} + size > layout::kCodeEnd) {
      char range[128];
      std::snprintf(range, sizeof range,
                    "load address 0x%08X: a word-aligned address from 0x%08X to 0x%08X for %u bytes",
                    *at, layout::kCodeBase, layout::kCodeEnd - size, size);
      throw std::invalid_argument(range);
    }
    return *at;
  }
  std::uniform_int_distribution<uint32_t> word(0, (span - size) / 4);
  return layout::kCodeBase + 4 * word(random_);
}

const package::RoutinePackage& EmulatedEngine::routines() {
  using package::RoutinePackage;
  if (!package_)
    package_ = RoutinePackage::load(options_.package_dir.empty() ? RoutinePackage::default_dir()
                                                                 : options_.package_dir);
  return *package_;
}

const package::Signature* EmulatedEngine::find(const std::string& routine) {
  return routines().find(routine);
}

RunResult EmulatedEngine::run(Machine& machine, const std::string& routine,
                              std::span<const HostValue> args) {
  const package::Routine* r = routines().find(routine);
  if (r == nullptr) throw std::invalid_argument("no routine " + routine + " in " + routines().dir());
  return execute(machine, routine, routines().code(*r), r->entry, args);
}

RunResult EmulatedEngine::run_code(Machine& machine, const std::string& name,
                                   const std::vector<uint8_t>& code, std::span<const HostValue> args) {
  return execute(machine, name, code, 0, args);
}

RunResult EmulatedEngine::execute(Machine& machine, const std::string& name,
                                  const std::vector<uint8_t>& code, uint32_t entry,
                                  std::span<const HostValue> args) {
  if (code.empty() || code.size() % 4 != 0 || entry >= code.size())
    throw std::invalid_argument(name + ": code is not a whole number of instructions");
  if (args.size() > package::kMaxParams)
    throw std::invalid_argument(name + ": " + std::to_string(args.size()) +
                                " arguments, more than a call can pass");
  Memory& memory = machine.memory();
  attach(memory);
  if (emulator_->calls++ == kCallsPerEmulator) {  // a fresh one; the bytes stay in place
    const uint32_t placed = last_size_;
    emulator_.reset();
    attach(memory);
    emulator_->calls = 1;
    last_size_ = placed;
  }
  const uint32_t base = place(memory, code);
  const auto size = static_cast<uint32_t>(code.size());
  uc_engine* const uc = emulator_->uc;

  const TimingProfile& timing = machine.chip().timing();
  if (!costs_ || !costs_->suits(timing)) costs_ = std::make_unique<m4k::RoutineCosts>(timing, base, code);
  Run r(machine, options_, random_, *ram_grants_, *accesses_, *costs_, name, base, code);
  r.grants = {{base, base + size, false}, {layout::kHostTable, layout::kTrampolinesEnd, false}};
  for (const auto& [from, to] : kRamGrantedToEveryCall) r.grants.push_back({from, to, true});
  for (const HostValue& v : args) r.grants.push_back({v.address, v.address + v.size, true});
  const ValueGrants value_grants(*ram_grants_, args);
  if (!emulator_->placement_hooked) emulator_->hook_placement(costs_->mdu_addresses());

  // O32: the first four argument words in a0-a3, the rest on the caller's stack above the
  // 16-byte save area the callee may use.
  const auto stack_words = static_cast<uint32_t>(args.size() > 4 ? args.size() - 4 : 0);
  const uint32_t sp = layout::kStackTop - ((16 + 4 * stack_words + 7) & ~7u);
  for (uint32_t i = 0; i < 4; ++i)
    set_reg(uc, kArgRegs[i], i < args.size() ? args[i].address : 0);
  for (uint32_t i = 0; i < stack_words; ++i) memory.write32(sp + 16 + 4 * i, args[4 + i].address);
  set_reg(uc, UC_MIPS_REG_SP, sp);
  set_reg(uc, UC_MIPS_REG_RA, layout::kReturnSentinel);
  set_reg(uc, UC_MIPS_REG_V0, 0);
  set_reg(uc, UC_MIPS_REG_V1, 0);
  uint32_t preserved[std::size(kCalleeSaved)];
  for (size_t i = 0; i < std::size(kCalleeSaved); ++i) {
    if (options_.abi_stress && kCalleeSaved[i].id != UC_MIPS_REG_SP)
      set_reg(uc, kCalleeSaved[i].id, static_cast<uint32_t>(random_()));
    preserved[i] = reg(uc, kCalleeSaved[i].id);
  }

  // A debugger pauses the call before each of the routine's instructions: the hook is the
  // call's own, and the routine's translated code is dropped before and after it so that
  // every block reaches the hook and no later call keeps it.
  DebugHook debug{debugger_, &emulator_->run};
  struct Unhook {
    uc_engine* uc;
    uint32_t base, size;
    uc_hook hook = 0;
    ~Unhook() {
      if (hook == 0) return;
      uc_hook_del(uc, hook);
      uc_ctl_remove_cache(uc, uint64_t{base}, uint64_t{base} + size);
    }
  } debug_hook{uc, base, size};
  if (debugger_ != nullptr) {
    uc_ctl_remove_cache(uc, uint64_t{base}, uint64_t{base} + size);
    check(uc_hook_add(uc, &debug_hook.hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_debug_step), &debug,
                      uint64_t{base}, uint64_t{base} + size - 1),
          "hook");
    debugger_->started({name, base, size, entry});
  }

  r.sfr_window = emulator_->sfr_window.data();
  emulator_->run = &r;
  const uc_err err = uc_emu_start(uc, uint64_t{base} + entry, 0, 0, 0);  // no `until`: see Emulator()
  emulator_->run = nullptr;
  // The debugger sees the processor as the call left it, before the end is reported.
  if (debugger_ != nullptr) {
    const Fault* fault = nullptr;
    std::optional<FaultError> stopped;
    if (r.error) {
      try {
        std::rethrow_exception(r.error);
      } catch (const FaultError& e) {
        stopped = e;
        fault = &stopped->fault();
      } catch (...) {
      }
    }
    EmulatedCpu cpu(uc, fault ? fault->pc : reg(uc, UC_MIPS_REG_PC), fault ? fault->address : 0);
    debugger_->ended(fault, cpu);
  }
  last_stack_bytes_ = r.stack_low < sp ? sp - r.stack_low : 0;
  for (auto o = r.undo.rbegin(); o != r.undo.rend(); ++o)
    std::memcpy(memory.bytes(o->address, static_cast<uint32_t>(o->bytes.size())).data(),
                o->bytes.data(), o->bytes.size());
  if (r.error) {
    // The chip's time up to the instruction that stopped, so that the stopped call's
    // cycles say how far it got.
    try {
      r.timing.sync_to(r.stop_pc);
    } catch (...) {
    }
    std::rethrow_exception(r.error);
  }
  const uint32_t pc = reg(uc, UC_MIPS_REG_PC);
  if (err != UC_ERR_OK) {
    r.stop(uc, FaultKind::EmulatorError, pc, pc, {}, std::string("emulator stopped: ") + uc_strerror(err));
    std::rethrow_exception(r.error);
  }
  if (pc != layout::kReturnSentinel) {
    r.stop(uc, FaultKind::StoppedBeforeReturning, pc, pc);
    std::rethrow_exception(r.error);
  }
  for (size_t i = 0; options_.abi_stress && i < std::size(kCalleeSaved); ++i) {
    const uint32_t now = reg(uc, kCalleeSaved[i].id);
    if (now == preserved[i]) continue;
    char detail[80];
    std::snprintf(detail, sizeof detail, "%s was 0x%08X at the call, 0x%08X on return",
                  kCalleeSaved[i].name, preserved[i], now);
    r.stop(uc, FaultKind::CalleeSavedChanged, pc, pc, detail);
    std::rethrow_exception(r.error);
  }
  r.timing.leave_block(layout::kReturnSentinel);
  r.timing.sync();
  const uint64_t value = reg(uc, UC_MIPS_REG_V0) | (uint64_t{reg(uc, UC_MIPS_REG_V1)} << 32);
  return RunResult{value, r.retired};
}

}  // namespace mxr::bench
