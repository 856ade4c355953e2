#include "bench/engines/m4k_timing.hpp"

#include <algorithm>
#include <bit>
#include <cstring>


namespace mxr::bench::m4k {

namespace {

// The M4K core's high-performance MDU (its software user's manual, table of MDU
// latencies and repeat rates; the same figures in the PIC32 reference manual's M4K CPU
// section). Multiplies by the size of rt, 16 or 32 bits; divides by the size of the
// dividend rs, 8, 16, 24 or 32 bits.
constexpr MduCost kMultiply[2] = {{1, 1}, {2, 2}};  // MULT(U), MADD(U), MSUB(U)
constexpr MduCost kMul[2] = {{2, 1}, {3, 2}};
constexpr MduCost kDivide[4] = {{12, 11}, {19, 18}, {26, 25}, {33, 32}};
// The 4K family's divide figures (its core manual, as GCC's 4K scheduling model gives
// them): one more cycle for a signed divide. Repeat rates one below, as in the table above.
constexpr MduCost kDivide4kUnsigned[4] = {{9, 8}, {17, 16}, {25, 24}, {33, 32}};
constexpr MduCost kDivide4kSigned[4] = {{10, 9}, {18, 17}, {26, 25}, {34, 33}};
// MTHI and MTLO are not in the table: the bench gives them one cycle of the unit.
constexpr MduCost kMoveToHiLo = {1, 1};

// Whether the value is the sign extension (signed) or zero extension of its low bits.
bool fits(uint32_t value, unsigned bits, bool is_signed) {
  if (!is_signed) return (value >> bits) == 0;
  const auto v = static_cast<int32_t>(value);
  return v >= -(int32_t{1} << (bits - 1)) && v < (int32_t{1} << (bits - 1));
}

constexpr uint32_t bit(uint32_t r) { return r == 0 ? 0 : uint32_t{1} << r; }

}  // namespace

Instruction decode(uint32_t word) {
  const uint32_t op = word >> 26, rs = (word >> 21) & 31, rt = (word >> 16) & 31;
  const uint32_t rd = (word >> 11) & 31, funct = word & 63;
  Instruction in;
  in.reads = bit(rs) | bit(rt);  // most instructions; the others below
  switch (op) {
    case 0x00:  // SPECIAL
      switch (funct) {
        case 0x00: case 0x02: case 0x03: in.reads = bit(rt); break;   // sll, srl/rotr, sra
        case 0x08: case 0x09: in.reads = bit(rs); in.jumps = true; break;  // jr, jalr
        case 0x0A: case 0x0B: in.reads |= bit(rd); break;             // movz, movn keep rd
        case 0x0C: case 0x0D: case 0x0F: in.reads = 0; break;         // syscall, break, sync
        case 0x10: case 0x12:
          in.reads = 0;
          in.op = Op::MoveFromHiLo;
          in.result = static_cast<uint8_t>(rd);
          break;
        case 0x11: case 0x13: in.reads = bit(rs); in.op = Op::MoveToHiLo; break;
        case 0x18: in.op = Op::Multiply; break;
        case 0x19: in.op = Op::MultiplyUnsigned; break;
        case 0x1A: in.op = Op::Divide; break;
        case 0x1B: in.op = Op::DivideUnsigned; break;
        default: break;
      }
      break;
    case 0x01:  // REGIMM: bltz, bgez and their likely and linking forms
      in.reads = bit(rs);
      in.jumps = true;
      in.branch_likely = rt == 0x02 || rt == 0x03 || rt == 0x12 || rt == 0x13;
      break;
    case 0x02: case 0x03: in.reads = 0; in.jumps = true; break;                  // j, jal
    case 0x04: case 0x05: case 0x14: case 0x15: in.jumps = true; break;         // beq, bne
    case 0x06: case 0x07: case 0x16: case 0x17: in.reads = bit(rs); in.jumps = true; break;
    case 0x0F: in.reads = 0; break;                                     // lui
    case 0x10: in.reads = bit(rt); break;                               // COP0: mtc0 reads rt
    case 0x1C:  // SPECIAL2
      switch (funct) {
        case 0x00: case 0x04: in.op = Op::Multiply; break;          // madd, msub
        case 0x01: case 0x05: in.op = Op::MultiplyUnsigned; break;  // maddu, msubu
        case 0x02: in.op = Op::Mul; in.destination = static_cast<uint8_t>(rd); break;
        case 0x20: case 0x21: in.reads = bit(rs); break;            // clz, clo
        default: break;
      }
      break;
    case 0x1F:  // SPECIAL3
      if (funct == 0x00) in.reads = bit(rs);        // ext
      else if (funct == 0x20) in.reads = bit(rt);   // seb, seh, wsbh
      else if (funct == 0x3B) in.reads = 0;         // rdhwr
      break;
    case 0x20: case 0x21: case 0x23: case 0x24: case 0x25: case 0x30:  // loads but lwl, lwr
      in.reads = bit(rs);
      in.load = true;
      in.result = static_cast<uint8_t>(rt);
      break;
    case 0x22: case 0x26:  // lwl, lwr merge into rt
      in.load = true;
      in.result = static_cast<uint8_t>(rt);
      break;
    case 0x2F: case 0x33:  // cache, pref
      in.reads = bit(rs);
      break;
    default:
      if (op >= 0x08 && op <= 0x0E) in.reads = bit(rs);  // immediate arithmetic and logic
      break;
  }
  if (op >= 0x14 && op <= 0x17) in.branch_likely = true;  // beql, bnel, blezl, bgtzl
  if (in.branch_likely)
    in.branch_offset = 4 + static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFF)) * 4;
  const bool divide = in.op == Op::Divide || in.op == Op::DivideUnsigned;
  if (issues_to_mdu(in.op)) in.sized = static_cast<uint8_t>(divide ? rs : rt);
  return in;
}

MduCost mdu_cost(Op op, uint32_t value, TimingProfile::DivideTable divide) {
  switch (op) {
    case Op::Multiply: return kMultiply[fits(value, 16, true) ? 0 : 1];
    case Op::MultiplyUnsigned: return kMultiply[fits(value, 16, false) ? 0 : 1];
    case Op::Mul: return kMul[fits(value, 16, true) ? 0 : 1];
    case Op::Divide:
    case Op::DivideUnsigned: {
      const bool is_signed = op == Op::Divide;
      unsigned size = 0;
      while (size < 3 && !fits(value, 8 * (size + 1), is_signed)) ++size;
      if (divide == TimingProfile::DivideTable::M4k) return kDivide[size];
      return is_signed ? kDivide4kSigned[size] : kDivide4kUnsigned[size];
    }
    case Op::MoveToHiLo: return kMoveToHiLo;
    default: return {1, 1};
  }
}

RoutineCosts::RoutineCosts(const TimingProfile& timing, uint32_t base, std::span<const uint8_t> bytes)
    : fetch_wait(timing.flash_wait),
      load_use(timing.load_use),
      hilo_wait(timing.hilo_latency - 1),
      code_base(base),
      code_words(static_cast<uint32_t>(bytes.size() / 4)) {
  code.resize(code_words);
  quiet_words.resize(code_words);
  for (uint32_t i = code_words; i-- > 0;) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + 4 * i, 4);
    code[i] = decode(word);
    const uint32_t after = i + 1 < code_words ? quiet_words[i + 1] : 0;
    quiet_words[i] = uses_mdu(code[i].op) ? 0 : after + 1;
  }
  interlock.resize(code_words);
  cost_before.resize(code_words + 1);
  for (uint32_t i = 0; i < code_words; ++i) {
    interlock[i] = i == 0 ? 0 : interlock_of(code[i - 1], code[i]);
    cost_before[i + 1] = cost_before[i] + 1 + fetch_wait + interlock[i];
  }
  blocks.resize(code_words);
}

uint32_t RoutineCosts::interlock_of(const Instruction& before, const Instruction& in) const {
  if (before.result == 0 || (in.reads & bit(before.result)) == 0) return 0;
  return before.load ? load_use : hilo_wait;
}

std::vector<uint32_t> RoutineCosts::mdu_addresses() const {
  std::vector<uint32_t> addresses;
  for (size_t i = 0; i < code.size(); ++i)
    if (issues_to_mdu(code[i].op)) addresses.push_back(code_base + 4 * static_cast<uint32_t>(i));
  return addresses;
}

BlockCost RoutineCosts::block_cost(uint32_t address, uint32_t size) {
  const uint32_t offset = address - code_base;
  if (offset >= 4 * code_words) {  // outside the routine: plain code
    BlockCost outside;
    outside.size = size;
    outside.cost = size / 4 * (1 + fetch_wait);
    return outside;
  }
  BlockCost& block = blocks[offset / 4];
  if (block.size != size) work_out(block, offset / 4, size);
  return block;
}

// The block of size bytes at word index of the routine. Its entry wait counts only where
// its first word is charged as the routine's (a block with words); one that runs past the
// routine's end is charged as plain code.
void RoutineCosts::work_out(BlockCost& block, uint32_t index, uint32_t size) const {
  const uint32_t words = size / 4;
  block = BlockCost{};
  block.size = size;
  block.whole = 4 * uint64_t{index} + size <= 4 * uint64_t{code_words};
  block.quiet = words <= quiet_words[index];
  block.in_code = block.quiet || block.whole;
  if (!block.in_code) {
    block.cost = words * (1 + fetch_wait);
    return;
  }
  if (words == 0) return;
  block.cost = static_cast<uint32_t>(cost_before[index + words] - cost_before[index] - interlock[index]);
  block.head_reads = code[index].reads;
  const Instruction& last = code[index + words - 1];
  block.tail_result = bit(last.result);
  block.tail_wait = last.load ? load_use : hilo_wait;
}

CycleModel::CycleModel(Clock& clock, const TimingProfile& timing, RoutineCosts& routine)
    : clock_(clock),
      routine_(routine),
      mul_(timing.mul),
      divide_(timing.divide),
      fetch_wait_(timing.flash_wait),
      code_base_(routine.code_base),
      code_words_(routine.code_words),
      code_(routine.code.data()),
      interlock_(routine.interlock.data()),
      cost_before_(routine.cost_before.data()),
      blocks_(routine.blocks.data()),
      t_(clock.now()) {}

void CycleModel::leave_block(uint32_t next) {
  if (cursor_ >= words_) return;
  // A likely branch that fell through annuls its delay slot, the block's last word: it
  // still takes its cycle, but issues nothing and waits for nothing.
  const uint32_t end = block_address_ + 4 * words_;
  const bool annulled = in_code_ && in_likely_delay_slot(words_ - 1) &&
                        !(issued_ && cursor_ == words_ - 1) && next == end &&
                        end - 8 + static_cast<uint32_t>(at(words_ - 2).branch_offset) != end;
  if (delayed_.pending) {
    delayed_.pending = false;
    if (!annulled) issue_at(words_ - 1, delayed_.sized_value);
  }
  charge_through(words_, annulled);
}

bool CycleModel::in_likely_delay_slot(uint32_t index) const {
  return index >= 1 && index + 1 == words_ && at(index - 1).branch_likely;
}

// The cycle an instruction ready to issue at t issues at, once the registers it reads are.
uint64_t CycleModel::registers_ready(uint32_t reads, uint64_t t) {
  for (uint32_t pending = reads & registers_pending_; pending != 0; pending &= pending - 1) {
    const int r = std::countr_zero(pending);
    if (registers_ready_[r] > t) t = registers_ready_[r];
    else registers_pending_ &= ~(uint32_t{1} << r);
  }
  return t;
}

// The same for all an instruction that does not issue into the MDU waits for.
uint64_t CycleModel::inputs_ready(const Instruction& in, uint64_t t) {
  t = registers_ready(in.reads, t);
  return in.op == Op::MoveFromHiLo ? std::max(t, hilo_ready_) : t;
}

// Charges the words from the cursor up to (not including) index.
void CycleModel::charge_through(uint32_t index, bool annul_delay_slot) {
  index = std::min(index, words_);
  catch_up();
  if (cursor_ < index && issued_) finish_issue();
  if (cursor_ >= index) return;
  if (plain_) {
    charge_plain(index);
    return;
  }
  // Nothing else moves the clock while these words run, and t_ is past it.
  uint64_t t = t_;
  const Instruction* words = &at(0);
  for (uint32_t i = cursor_; i < index; ++i) {
    t += fetch_wait_ + interlock_at(i);
    // An MDU operation reached here did not issue (the engine reports those that do).
    if (!(annul_delay_slot && i == words_ - 1)) t = inputs_ready(words[i], t);
    t += 1;
  }
  t_ = t;
  cursor_ = index;
}

void CycleModel::issue_mdu(uint32_t pc, uint32_t sized_value) {
  if (!in_code_ || pc < block_address_ || index_of(pc) >= words_) return;
  const uint32_t index = index_of(pc);
  // The emulator reports the delay slot of a likely branch before it knows whether the
  // slot is annulled: where the block goes next tells.
  if (in_likely_delay_slot(index)) {
    delayed_ = {true, sized_value};
    return;
  }
  issue_at(index, sized_value);
}

void CycleModel::issue_at(uint32_t index, uint32_t sized_value) {
  charge_through(index);
  if (cursor_ != index) return;  // already charged: cannot happen for straight-line code
  const Instruction& in = at(index);
  start_issue();
  t_ += interlock_at(index);
  t_ = std::max(registers_ready(in.reads, t_), mdu_free_);
  const MduCost cost = mdu_cost(in.op, sized_value, divide_);
  mdu_free_ = t_ + cost.repeat;
  if (in.op != Op::Mul) {
    hilo_ready_ = t_ + cost.latency;
    finish_issue();
    return;
  }
  uint64_t ready = t_ + cost.latency;
  if (mul_ == TimingProfile::MulStall::EveryInstruction) {
    // The pipeline stops latency - 1 cycles after the MUL (1 for rt of 16 bits, 2 for 32);
    // an instruction that then reads the result waits one more.
    finish_issue();
    t_ += cost.latency - 1;
    ready = t_ + 1;
  }
  if (in.destination != 0) {
    registers_ready_[in.destination] = ready;
    registers_ready_max_ = std::max(registers_ready_max_, ready);
    registers_pending_ |= uint32_t{1} << in.destination;
  }
  if (mul_ == TimingProfile::MulStall::Dependents) finish_issue();
}

void CycleModel::sync_to_walk(uint32_t pc) {
  if (pc < block_address_ || index_of(pc) >= words_) return sync();
  const uint32_t index = index_of(pc);
  charge_through(index);
  catch_up();
  if (cursor_ == index && !issued_) {
    start_issue();
    if (in_code_) t_ += interlock_at(index);
    if (!plain_) t_ = inputs_ready(at(index), t_);
    issued_ = true;
  }
  if (t_ > clock_.now()) clock_.advance_to(t_);
}

void CycleModel::sync() {
  catch_up();
  if (t_ > clock_.now()) clock_.advance_to(t_);
}

}  // namespace mxr::bench::m4k
