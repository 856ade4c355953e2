// The M4K core's cycle model for the emulated engine: one cycle per instruction, plus the
// flash fetch wait states before each instruction, plus the stalls of the
// multiply/divide unit (MDU), plus the pipeline's interlocks and the data wait states,
// all as the chip's timing profile (bench/core/timing_profile.hpp) sets them.
//
// Interlocks: an instruction that reads the register a load right before it wrote waits
// load_use cycles; one that reads the register an MFHI or MFLO right before it wrote waits
// hilo_latency - 1. "Right before" is the word before it, unless that word is a delay slot,
// and for a block's first word, the delay slot that led to it. Under the 4Kc MUL rule a MUL
// holds every next instruction 1 cycle (rt 16 bits) or 2 (32 bits), and one more if that
// instruction reads its result. Data accesses to RAM and flash wait as the engine reports
// them (add_wait).
//
// The MDU runs beside the pipeline. An operation issued at cycle T has its result ready
// for an instruction issuing at T + latency and takes the next MDU operation at
// T + repeat rate; both depend on the operand size the core detects (rt for multiplies,
// the dividend rs for divides). MFHI and MFLO wait for the HI/LO result, an instruction
// that reads MUL's destination waits for it, and an MDU operation waits for the unit.
// The unit keeps running while the pipeline waits for anything else (fetch, a
// peripheral bus wait, a host service), so ready times are kept in chip cycles.
//
// The model is charged block by block: the engine names each translated block as it
// starts and each MDU operation as it issues (with its operand values, the one thing the
// instruction words cannot tell). A block without MDU instructions, entered with no
// result pending, costs its length times (1 + wait states) in one step; what it costs
// whole, and what its first and last words mean for the entry interlock, is worked out
// at its first entry and kept for the call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "bench/core/clock.hpp"
#include "bench/core/timing_profile.hpp"

namespace mxr::bench::m4k {

// What the cycle model needs to know of an instruction.
enum class Op : uint8_t {
  Plain,
  Multiply,          // MULT, MADD, MSUB: HI/LO from signed operands
  MultiplyUnsigned,  // MULTU, MADDU, MSUBU
  Mul,               // MUL: the product in a general register
  Divide,            // DIV
  DivideUnsigned,    // DIVU
  MoveFromHiLo,      // MFHI, MFLO
  MoveToHiLo,        // MTHI, MTLO
};

struct Instruction {
  uint32_t reads = 0;  // the general registers it reads, one bit each ($0 never)
  uint8_t sized = 0;   // of an MDU operation: the register whose size sets its cost
  Op op = Op::Plain;
  uint8_t destination = 0;     // MUL's rd
  bool branch_likely = false;  // its delay slot runs only when the branch is taken
  int32_t branch_offset = 0;   // of a likely branch: target minus the branch's address
  bool jumps = false;          // a branch or jump: the next word is its delay slot
  bool load = false;           // a load: `result` is the register it loads
  uint8_t result = 0;          // what a load, MFHI or MFLO writes (0: none)
};

Instruction decode(uint32_t word);

// True for the instructions that issue into the MDU (they need their operand values).
constexpr bool issues_to_mdu(Op op) { return op != Op::Plain && op != Op::MoveFromHiLo; }
constexpr bool uses_mdu(Op op) { return op != Op::Plain; }

struct MduCost {
  uint32_t latency;  // cycles from issue until the result can be used
  uint32_t repeat;   // cycles from issue until the next MDU operation can issue
};

// The cost of an MDU operation whose sized register (rt of a multiply, rs of a divide)
// holds this value, with divides from the table named.
MduCost mdu_cost(Op op, uint32_t sized_value,
                 TimingProfile::DivideTable divide = TimingProfile::DivideTable::M4k);

// What the cycle model needs of a block: worked out at its first entry and kept. Unicorn
// names a block by its address and size; another size at the same address (a block
// translated anew) is worked out again.
struct BlockCost {
  uint32_t size = ~uint32_t{0};  // none yet
  uint32_t cost = 0;         // its words charged whole, the first word's entry wait aside
  uint32_t head_reads = 0;   // the registers its first word reads, where an entry wait counts
  uint32_t tail_result = 0;  // the register its last word loads or moves from HI/LO, one bit
  uint32_t tail_wait = 0;    // what a next word that reads that register waits
  bool whole = false;        // all its bytes are the routine's
  bool in_code = false;      // its words are charged as the routine's
  bool quiet = false;        // none of them uses the MDU
};

// What the cycle model works out from a placed routine's words alone, under a timing
// profile's fetch wait and interlocks: the engine keeps it with the placement from call
// to call, and each block's costs are added as the block is first entered.
struct RoutineCosts {
  // code: the routine's bytes at code_base.
  RoutineCosts(const TimingProfile& timing, uint32_t code_base, std::span<const uint8_t> code);
  // Whether these are the costs under this profile.
  bool suits(const TimingProfile& timing) const {
    return timing.flash_wait == fetch_wait && timing.load_use == load_use &&
           timing.hilo_latency - 1 == hilo_wait;
  }
  // The addresses of the routine's instructions that issue into the MDU: the engine
  // reports each as it runs with CycleModel::issue_mdu.
  std::vector<uint32_t> mdu_addresses() const;
  // The block's costs, worked out now if it was not entered before.
  BlockCost block_cost(uint32_t address, uint32_t size);

  uint32_t fetch_wait, load_use, hilo_wait;
  uint32_t code_base;
  uint32_t code_words;
  std::vector<Instruction> code;
  // Per word: the interlock it waits for when the word before it ran right before it;
  // and the cycles of the words before it (each 1 + fetch wait + interlock).
  std::vector<uint32_t> interlock;
  std::vector<uint64_t> cost_before;
  // Per word: how many words from it on use no MDU (up to the end of the code).
  std::vector<uint32_t> quiet_words;
  // Per word: the block that starts there, once entered.
  std::vector<BlockCost> blocks;

 private:
  void work_out(BlockCost& block, uint32_t index, uint32_t size) const;
  // What `in` waits for when `before` ran right before it.
  uint32_t interlock_of(const Instruction& before, const Instruction& in) const;
};

// The pipeline time of one call's routine. It owns the advance of the chip clock for the
// routine's instructions; others (peripheral waits, host services) advance the clock
// themselves, and the model picks that time up as time passed.
class CycleModel {
 public:
  // routine: its costs under this timing profile (they suit it); blocks outside it are
  // charged as plain code.
  CycleModel(Clock& clock, const TimingProfile& timing, RoutineCosts& routine);

  // A new block starts at address: the block before is charged through its end (its
  // likely branch's delay slot counts as annulled when control fell through to address).
  void enter_block(uint32_t address, uint32_t size) {
    const BlockCost* known = known_block(address, size);
    if (plain_)  // no delay slot to annul and nothing in the MDU: the words' sum
      leave_plain_block();
    else
      leave_block(address);
    if (known != nullptr)
      start_block(address, *known);
    else
      start_block(address, routine_.block_cost(address, size));
  }
  // The same for the common case, inline and a few additions: a plain block left for a
  // block wholly of the routine that was entered before. False, with nothing done, in any
  // other case.
  bool enter_known_block(uint32_t address, uint32_t size) {
    if (!plain_) return false;
    const BlockCost* known = known_block(address, size);
    if (known == nullptr) return false;
    leave_plain_block();
    start_block(address, *known);
    return true;
  }
  // Control left the current block for an address that holds no block (the return).
  void leave_block(uint32_t next);
  // The routine's instruction at pc; a plain one outside the routine.
  Instruction instruction(uint32_t pc) const {
    const uint32_t index = (pc - code_base_) / 4;
    return pc >= code_base_ && index < code_words_ ? code_[index] : Instruction{};
  }
  // A data access the engine saw waited this many cycles (a RAM or flash wait state).
  void add_wait(uint32_t cycles) { plain_cycles_ += cycles; }
  // The MDU instruction at pc issues now, with this value in its sized register.
  void issue_mdu(uint32_t pc, uint32_t sized_value);
  // Brings the clock to the cycle the instruction at pc of the current block issues at
  // (it makes an access or a host call there). Inline for a plain block, where the words
  // before pc cost their sum.
  void sync_to(uint32_t pc) {
    const uint32_t index = index_of(pc);
    if (!plain_ || pc < block_address_ || index >= words_) return sync_to_walk(pc);
    // The steps of catch_up, finish_issue, charge_plain and start_issue: the clock does
    // not move while they run, and once t_ has caught up with it, it stays ahead.
    const uint64_t now = clock_.now();
    uint64_t t = std::max(t_, now) + plain_cycles_;
    plain_cycles_ = 0;
    if (cursor_ < index && issued_) {
      t += 1;
      issued_ = false;
      ++cursor_;
    }
    if (cursor_ < index) {
      t += plain_cost(index);
      cursor_ = index;
    }
    if (cursor_ == index && !issued_) {
      t += fetch_wait_;
      if (in_code_) t += interlock_at(index);
      issued_ = true;
    }
    t_ = t;
    if (t > now) clock_.advance_to(t);
  }
  // Brings the clock to the end of what has been charged.
  void sync();

 private:
  uint32_t index_of(uint32_t pc) const { return (pc - block_address_) / 4; }
  // The cycles of the plain words from the cursor up to index, their interlocks included.
  uint64_t plain_cost(uint32_t index) const {
    if (!in_code_) return uint64_t{index - cursor_} * (1 + fetch_wait_);
    uint64_t cycles = cost_before_[base_ + index] - cost_before_[base_ + cursor_];
    if (cursor_ == 0) {  // the first word waits as it was entered, not as it follows
      cycles += entry_wait_;
      cycles -= interlock_[base_];
    }
    return cycles;
  }
  // Charges the plain words from the cursor up to index.
  void charge_plain(uint32_t index) {
    if (index <= cursor_) return;
    plain_cycles_ += plain_cost(index);
    cursor_ = index;
  }
  // Charges what is left of a plain block as control leaves it.
  void leave_plain_block() {
    if (issued_) {  // a word that made an access has issued; its own cycle is still due
      catch_up();
      finish_issue();
    }
    if (cursor_ == 0)
      plain_cycles_ += block_cost_ + entry_wait_;  // the whole block, as plain_cost has it
    else
      charge_plain(words_);
  }
  // The block at address, when it was entered before with this size and lies wholly in
  // the routine.
  const BlockCost* known_block(uint32_t address, uint32_t size) const {
    const uint32_t offset = address - code_base_;
    if (offset >= 4 * code_words_) return nullptr;
    const BlockCost& block = blocks_[offset / 4];
    return block.size == size && block.whole ? &block : nullptr;
  }
  // Makes the block the current one, entered right after the current one.
  void start_block(uint32_t address, const BlockCost& block) {
    entry_wait_ = (tail_result_ & block.head_reads) != 0 ? tail_wait_ : 0;
    block_cost_ = block.cost;
    tail_result_ = block.tail_result;
    tail_wait_ = block.tail_wait;
    block_address_ = address;
    base_ = (address - code_base_) / 4;
    words_ = block.size / 4;
    cursor_ = 0;
    in_code_ = block.in_code;
    // A pending MUL destination can stall only the block's first words; t_ lags behind
    // the pipeline here, so the test errs on the side of the exact walk.
    plain_ = block.quiet ? registers_ready_max_ <= t_ + fetch_wait_ : !in_code_;
  }
  // The interlock the word at index of the current block waits for.
  uint32_t interlock_at(uint32_t index) const {
    return index == 0 ? entry_wait_ : interlock_[base_ + index];
  }
  void sync_to_walk(uint32_t pc);
  const Instruction& at(uint32_t index) const { return code_[base_ + index]; }
  bool in_likely_delay_slot(uint32_t index) const;
  void issue_at(uint32_t index, uint32_t sized_value);
  // Brings t_ up to the pipeline: the plain words charged since, and time others added.
  void catch_up() {
    t_ = std::max(t_, clock_.now()) + plain_cycles_;
    plain_cycles_ = 0;
  }
  void charge_through(uint32_t index, bool annul_delay_slot = false);
  void start_issue() { t_ = std::max(t_, clock_.now()) + fetch_wait_; }
  uint64_t registers_ready(uint32_t reads, uint64_t t);
  uint64_t inputs_ready(const Instruction& in, uint64_t t);
  void finish_issue() {
    t_ = std::max(t_, clock_.now()) + 1;
    issued_ = false;
    ++cursor_;
  }

  Clock& clock_;
  RoutineCosts& routine_;
  TimingProfile::MulStall mul_;
  TimingProfile::DivideTable divide_;
  uint32_t fetch_wait_;
  // The routine's, as RoutineCosts has them.
  uint32_t code_base_, code_words_;
  const Instruction* code_;
  const uint32_t* interlock_;
  const uint64_t* cost_before_;
  const BlockCost* blocks_;

  // The current block: words [cursor_, words_) are not charged yet; when issued_ is set
  // the word at cursor_ has issued at t_ but its own cycle is not charged.
  uint32_t block_address_ = 0;
  uint32_t base_ = 0;  // the index of its first word in the routine, when it lies there
  uint32_t words_ = 0;
  uint32_t cursor_ = 0;
  bool in_code_ = false;
  bool plain_ = true;  // no instruction of the block can stall
  bool issued_ = false;
  struct {
    bool pending = false;
    uint32_t sized_value = 0;
  } delayed_;  // an MDU operation in a likely delay slot, issued once the slot is known to run

  uint64_t t_ = 0;  // the chip cycle the pipeline had reached, before plain_cycles_
  uint64_t plain_cycles_ = 0;  // cycles charged since
  uint32_t entry_wait_ = 0;    // the current block's first word's interlock, as entered
  uint32_t block_cost_ = 0;    // and the current block's BlockCost::cost, tail_result, tail_wait
  uint32_t tail_result_ = 0, tail_wait_ = 0;
  uint64_t hilo_ready_ = 0;
  uint64_t mdu_free_ = 0;
  uint64_t registers_ready_[32] = {};  // when MUL's destination can be read
  uint32_t registers_pending_ = 0;     // the registers whose ready time may lie ahead
  uint64_t registers_ready_max_ = 0;
};

}  // namespace mxr::bench::m4k
