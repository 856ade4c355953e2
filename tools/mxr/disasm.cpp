#include "tools/mxr/disasm.hpp"

#include <capstone/capstone.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace mxr::cli {

namespace {

// Instruction fields of the MIPS32 encoding, for following constant addresses.
uint32_t op(uint32_t w) { return w >> 26; }
uint32_t rs(uint32_t w) { return (w >> 21) & 31; }
uint32_t rt(uint32_t w) { return (w >> 16) & 31; }
uint32_t rd(uint32_t w) { return (w >> 11) & 31; }
uint32_t funct(uint32_t w) { return w & 63; }
int32_t simm(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }

constexpr uint32_t kLui = 0x0F, kAddiu = 0x09, kOri = 0x0D, kSpecial = 0, kJalr = 0x09;

bool is_load(uint32_t w) { return (op(w) >= 0x20 && op(w) <= 0x26) || op(w) == 0x30; }
bool is_store(uint32_t w) { return (op(w) >= 0x28 && op(w) <= 0x2B) || op(w) == 0x2E || op(w) == 0x38; }

// Conditional branches (REGIMM, beq, bne, blez, bgtz and their likely forms) and their
// targets as offsets.
std::optional<uint32_t> branch_target(uint32_t w, uint32_t offset) {
  const uint32_t o = op(w);
  if (o == 1 || (o >= 4 && o <= 7) || (o >= 0x14 && o <= 0x17))
    return offset + 4 + static_cast<uint32_t>(simm(w) * 4);
  return std::nullopt;
}

// The register an instruction writes, when it writes one of the 32.
std::optional<uint32_t> written_register(uint32_t w) {
  const uint32_t o = op(w);
  if (o == kSpecial) {
    const uint32_t f = funct(w);
    if (f == 0x08 || (f >= 0x18 && f <= 0x1B) || f == 0x11 || f == 0x13) return std::nullopt;
    return rd(w);
  }
  if (o == 0x03) return 31;                            // jal
  if (o == 0x1C) return funct(w) == 2 ? std::optional<uint32_t>(rd(w)) : std::nullopt;  // mul
  if (o == 0x1F) return funct(w) == 0x20 ? rd(w) : rt(w);  // seb/seh/wsbh : ext/ins
  if ((o >= 0x08 && o <= 0x0F) || is_load(w)) return rt(w);
  return std::nullopt;
}

// What the listing knows of a register: a constant, or the word loaded from a host slot.
struct Known {
  enum class What { Nothing, Constant, SlotWord } what = What::Nothing;
  uint32_t value = 0;
  bool operator==(const Known&) const = default;
};
using Registers = std::array<Known, 32>;

void set(Registers& regs, uint32_t r, Known k) {
  if (r != 0) regs[r] = k;
}
void forget(Registers& regs, std::optional<uint32_t> r) {
  if (r && *r != 0) regs[*r] = {};
}

bool is_jalr(uint32_t w) { return op(w) == kSpecial && funct(w) == kJalr; }
bool is_jr(uint32_t w) { return op(w) == kSpecial && funct(w) == 0x08; }
bool is_unconditional_branch(uint32_t w) { return op(w) == 4 && rs(w) == 0 && rt(w) == 0; }  // b

// The instruction's note, and the registers as it leaves them.
std::string step(uint32_t w, Registers& regs, const AddressNamer& name) {
  std::string note;
  const Known base = regs[rs(w)];
  if ((is_load(w) || is_store(w)) && base.what == Known::What::Constant) {
    const uint32_t address = base.value + static_cast<uint32_t>(simm(w));
    if (auto n = name(address)) note = *n;
    forget(regs, written_register(w));
    if (is_load(w) && note.rfind("slot ", 0) == 0) set(regs, rt(w), {Known::What::SlotWord, address});
    return note;
  }
  if (is_jalr(w) && base.what == Known::What::SlotWord)
    if (auto n = name(base.value)) note = "calls " + *n;
  if (op(w) == kLui) {
    set(regs, rt(w), {Known::What::Constant, (w & 0xFFFF) << 16});
  } else if (op(w) == kAddiu && base.what == Known::What::Constant) {
    set(regs, rt(w), {Known::What::Constant, base.value + static_cast<uint32_t>(simm(w))});
  } else if (op(w) == kOri && base.what == Known::What::Constant) {
    set(regs, rt(w), {Known::What::Constant, base.value | (w & 0xFFFF)});
  } else {
    forget(regs, written_register(w));
  }
  // A host call may change v0-v1, a0-a3, t0-t9 and ra; s0-s7, sp and fp survive it.
  if (is_jalr(w))
    for (uint32_t r : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 24u, 25u, 31u})
      regs[r] = {};
  return note;
}

// Where control goes after the instruction at offset (a branch's delay slot runs first).
std::vector<uint32_t> successors(const std::vector<uint32_t>& words, uint32_t offset) {
  const bool delay_slot = offset >= 4;
  const uint32_t before = delay_slot ? words[offset / 4 - 1] : 0;
  if (delay_slot) {
    if (auto t = branch_target(before, offset - 4)) {
      std::vector<uint32_t> next{*t};
      if (!is_unconditional_branch(before)) next.push_back(offset + 4);
      return next;
    }
    if (is_jr(before)) return {};
  }
  return {offset + 4};
}

// What every register holds at each instruction, whichever way control reached it: a
// register keeps a value only where all the ways in agree on it.
std::vector<Registers> registers_at(const std::vector<uint32_t>& words, const AddressNamer& name) {
  std::vector<std::optional<Registers>> in(words.size());
  in[0] = Registers{};
  std::vector<uint32_t> work{0};
  while (!work.empty()) {
    const uint32_t offset = work.back();
    work.pop_back();
    Registers out = *in[offset / 4];
    step(words[offset / 4], out, name);
    for (uint32_t next : successors(words, offset)) {
      if (next % 4 != 0 || next / 4 >= words.size()) continue;
      auto& target = in[next / 4];
      Registers merged = out;
      if (target)
        for (size_t r = 0; r < merged.size(); ++r)
          if (!(merged[r] == (*target)[r])) merged[r] = {};
      if (!target || merged != *target) {
        target = merged;
        work.push_back(next);
      }
    }
  }
  std::vector<Registers> known;
  for (const auto& r : in) known.push_back(r.value_or(Registers{}));
  return known;
}

struct Capstone {
  csh handle = 0;
  Capstone() {
    if (cs_open(CS_ARCH_MIPS, static_cast<cs_mode>(CS_MODE_MIPS32 | CS_MODE_LITTLE_ENDIAN), &handle) !=
        CS_ERR_OK)
      throw std::runtime_error("the disassembler cannot start");
  }
  ~Capstone() { cs_close(&handle); }
  std::string text(uint32_t word, uint32_t offset) const {
    cs_insn* insn = nullptr;
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);  // the chip and this computer are both little-endian
    const size_t n = cs_disasm(handle, bytes, 4, offset, 1, &insn);
    std::string t;
    if (n == 1) {
      t = insn->mnemonic;
      if (insn->op_str[0] != '\0') t += std::string(" ") + insn->op_str;
    } else {
      char hex[24];
      std::snprintf(hex, sizeof hex, ".word 0x%08x", word);
      t = hex;
    }
    cs_free(insn, n);
    return t;
  }
};

uint32_t word_at(const std::vector<uint8_t>& code, uint32_t offset) {
  uint32_t w;
  std::memcpy(&w, code.data() + offset, 4);
  return w;
}

}  // namespace

std::vector<Instruction> disassemble(const std::vector<uint8_t>& code, const AddressNamer& name) {
  const Capstone cs;
  std::vector<uint32_t> words;
  for (uint32_t offset = 0; offset + 4 <= code.size(); offset += 4) words.push_back(word_at(code, offset));
  if (words.empty()) return {};
  const auto known = registers_at(words, name);
  std::vector<Instruction> listing;
  for (uint32_t i = 0; i < words.size(); ++i) {
    Registers regs = known[i];
    const std::string note = step(words[i], regs, name);
    listing.push_back({4 * i, words[i], cs.text(words[i], 4 * i), note});
  }
  return listing;
}

std::optional<Instruction> instruction_at(const std::vector<uint8_t>& code, uint32_t offset,
                                          const AddressNamer& name) {
  if (offset % 4 != 0 || offset + 4 > code.size()) return std::nullopt;
  const auto listing = disassemble(code, name);
  return listing[offset / 4];
}

}  // namespace mxr::cli
