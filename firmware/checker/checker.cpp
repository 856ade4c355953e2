/*
 * Checks that the routines in a MIPS object file can be copied out and run without a linker.
 * load_object copies sections, relocations and symbols out of libelf, and check_object then sorts
 * the sections: routine sections go to check_routine, while data and stray code are reported
 * directly. check_routine collects the relocations against a section, then the instruction
 * findings word by word, then the ending rule, and orders them by offset. An unreadable or
 * unsuitable file throws, whereas a broken rule becomes a Violation in the returned list, so one
 * run shows all findings.
 */
#include "firmware/checker/checker.hpp"

#include <capstone/capstone.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace mxr::checker {
namespace {

// ---------------------------------------------------------------------------
// Object model: the parts of the ELF file the rules look at, copied out of
// libelf so the rules never deal with its handles or error reporting.

struct Section {
  std::string name;
  uint32_t type = 0;
  uint64_t flags = 0;
  uint64_t size = 0;
  uint32_t info = 0;           // for REL/RELA: index of the section patched
  std::vector<uint8_t> bytes;  // empty for SHT_NOBITS
};

struct Symbol {
  std::string name;
  unsigned char type = STT_NOTYPE;
  // Reserved indices such as SHN_ABS are stored as they come, so a value must be checked against
  // the section table before it is used as an index.
  uint32_t section = SHN_UNDEF;
  uint64_t value = 0;
};

struct Relocation {
  uint64_t offset;
  uint32_t type;
  uint32_t symbol;
};

struct Object {
  std::vector<Section> sections;                     // indexed like the ELF table
  std::vector<std::vector<Relocation>> relocations;  // entries of each REL/RELA section
  std::vector<Symbol> symbols;                       // a relocatable has one symbol table
};

// The argument -1 asks libelf for the text of its most recent error, so this must run before
// another libelf call can replace that error.
[[noreturn]] void throw_elf_error() { throw std::runtime_error(elf_errmsg(-1)); }

class ElfFile {
 public:
  explicit ElfFile(const std::string& path) {
    // libelf requires the version handshake before its other calls.
    if (elf_version(EV_CURRENT) == EV_NONE) throw_elf_error();
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::strerror(errno));
    elf_ = elf_begin(fd_, ELF_C_READ, nullptr);
    if (elf_ == nullptr) {
      // A destructor does not run for an object whose constructor throws, so the descriptor is
      // closed by hand.
      close(fd_);
      throw_elf_error();
    }
  }
  ~ElfFile() {
    // The handle goes first because libelf may still use the descriptor until elf_end.
    elf_end(elf_);
    close(fd_);
  }
  // A copy would end the same handle and close the same descriptor twice.
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  Elf* get() const { return elf_; }

 private:
  int fd_ = -1;
  Elf* elf_ = nullptr;
};

// libelf reports no sections at all, rather than an error, when the section
// header table lies beyond the end of the file; a truncated object would
// then look clean.
void require_section_headers(Elf* elf, const GElf_Ehdr& eh) {
  size_t file_size = 0;
  elf_rawfile(elf, &file_size);
  const uint64_t headers = eh.e_shnum != 0 ? eh.e_shnum : 1;  // 0: real count is in header 0
  // With 20 headers of 40 bytes at offset 1000, the file must hold at least 1800 bytes. The ELF32
  // fields are widened to 64 bits, so the sum cannot wrap.
  if (eh.e_shoff == 0 || eh.e_shoff + headers * eh.e_shentsize > file_size)
    throw std::runtime_error("section header table missing or truncated");
}

void require_mips_relocatable(Elf* elf) {
  if (elf_kind(elf) != ELF_K_ELF) throw std::runtime_error("not an ELF file");
  GElf_Ehdr eh;
  if (gelf_getehdr(elf, &eh) == nullptr) throw_elf_error();
  if (eh.e_ident[EI_CLASS] != ELFCLASS32 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
      eh.e_machine != EM_MIPS || eh.e_type != ET_REL)
    throw std::runtime_error("not a little-endian ELF32 MIPS relocatable object");
  require_section_headers(elf, eh);
}

std::vector<uint8_t> read_bytes(Elf_Scn* scn, const GElf_Shdr& sh) {
  std::vector<uint8_t> bytes;
  // A NOBITS section such as .bss has a size but no bytes in the file, so callers that need its
  // extent must use size.
  if (sh.sh_type == SHT_NOBITS || sh.sh_size == 0) return bytes;
  Elf_Data* data = elf_getdata(scn, nullptr);
  if (data == nullptr) throw_elf_error();
  // libelf may hand out a section in several pieces, which are joined in order.
  for (; data != nullptr; data = elf_getdata(scn, data)) {
    const auto* p = static_cast<const uint8_t*>(data->d_buf);
    if (p != nullptr) bytes.insert(bytes.end(), p, p + data->d_size);
  }
  return bytes;
}

std::vector<Relocation> read_relocations(Elf_Scn* scn, uint32_t type) {
  std::vector<Relocation> out;
  for (Elf_Data* data = elf_getdata(scn, nullptr); data != nullptr; data = elf_getdata(scn, data)) {
    // The getters return null past the last entry, which ends the loop. Addends are not kept,
    // because the rules need only the place, type and symbol.
    for (int i = 0;; ++i) {
      GElf_Rel rel;
      GElf_Rela rela;
      if (type == SHT_REL && gelf_getrel(data, i, &rel) != nullptr)
        out.push_back({rel.r_offset, static_cast<uint32_t>(GELF_R_TYPE(rel.r_info)),
                       static_cast<uint32_t>(GELF_R_SYM(rel.r_info))});
      else if (type == SHT_RELA && gelf_getrela(data, i, &rela) != nullptr)
        out.push_back({rela.r_offset, static_cast<uint32_t>(GELF_R_TYPE(rela.r_info)),
                       static_cast<uint32_t>(GELF_R_SYM(rela.r_info))});
      else
        break;
    }
  }
  return out;
}

std::vector<Symbol> read_symbols(Elf* elf, Elf_Scn* scn, size_t strtab) {
  std::vector<Symbol> out;
  for (Elf_Data* data = elf_getdata(scn, nullptr); data != nullptr; data = elf_getdata(scn, data)) {
    GElf_Sym sym;
    // Entries keep their table order, the null symbol at index 0 included, so a relocation's
    // symbol number indexes the result directly.
    for (int i = 0; gelf_getsym(data, i, &sym) != nullptr; ++i) {
      const char* name = elf_strptr(elf, strtab, sym.st_name);
      out.push_back({name ? name : "", static_cast<unsigned char>(GELF_ST_TYPE(sym.st_info)),
                     sym.st_shndx, sym.st_value});
    }
  }
  return out;
}

Object load_object(const std::string& path) {
  ElfFile file(path);
  Elf* elf = file.get();
  require_mips_relocatable(elf);

  size_t count = 0;
  size_t shstrndx = 0;
  if (elf_getshdrnum(elf, &count) != 0 || elf_getshdrstrndx(elf, &shstrndx) != 0) throw_elf_error();

  Object obj;
  obj.sections.resize(count);
  obj.relocations.resize(count);
  // elf_nextscn starts after section 0, so that entry keeps its default values and matches none of
  // the section classes below.
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn != nullptr; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr sh;
    if (gelf_getshdr(scn, &sh) == nullptr) throw_elf_error();
    const size_t index = elf_ndxscn(scn);
    const char* name = elf_strptr(elf, shstrndx, sh.sh_name);
    obj.sections[index] = {name ? name : "", sh.sh_type, sh.sh_flags,
                           sh.sh_size,       sh.sh_info, read_bytes(scn, sh)};
    if (sh.sh_type == SHT_REL || sh.sh_type == SHT_RELA)
      obj.relocations[index] = read_relocations(scn, sh.sh_type);
    else if (sh.sh_type == SHT_SYMTAB)
      obj.symbols = read_symbols(elf, scn, sh.sh_link);
  }
  return obj;
}

// ---------------------------------------------------------------------------
// Formatting helpers.

std::string hex(uint64_t value) {
  // The longest result is "0x", 16 digits and the terminator, 19 bytes in all.
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(value));
  return buf;
}

std::string signed_hex(int64_t value) {
  // Negating after the conversion to unsigned stays defined even for the smallest int64_t. For
  // example, -8 gives "-0x8".
  return value < 0 ? "-" + hex(-static_cast<uint64_t>(value)) : hex(static_cast<uint64_t>(value));
}

std::string relocation_type_name(uint32_t type) {
  switch (type) {
// Each use expands to a case that returns the constant's own spelling, so the name and the value
// cannot drift apart.
#define MXR_RELOC(name) \
  case name:            \
    return #name;
    MXR_RELOC(R_MIPS_NONE)
    MXR_RELOC(R_MIPS_16)
    MXR_RELOC(R_MIPS_32)
    MXR_RELOC(R_MIPS_REL32)
    MXR_RELOC(R_MIPS_26)
    MXR_RELOC(R_MIPS_HI16)
    MXR_RELOC(R_MIPS_LO16)
    MXR_RELOC(R_MIPS_GPREL16)
    MXR_RELOC(R_MIPS_LITERAL)
    MXR_RELOC(R_MIPS_GOT16)
    MXR_RELOC(R_MIPS_PC16)
    MXR_RELOC(R_MIPS_CALL16)
    MXR_RELOC(R_MIPS_GPREL32)
    MXR_RELOC(R_MIPS_GOT_DISP)
    MXR_RELOC(R_MIPS_GOT_PAGE)
    MXR_RELOC(R_MIPS_GOT_OFST)
    MXR_RELOC(R_MIPS_GOT_HI16)
    MXR_RELOC(R_MIPS_GOT_LO16)
    MXR_RELOC(R_MIPS_CALL_HI16)
    MXR_RELOC(R_MIPS_CALL_LO16)
    MXR_RELOC(R_MIPS_JALR)
    MXR_RELOC(R_MIPS_TLS_GD)
    MXR_RELOC(R_MIPS_TLS_LDM)
    MXR_RELOC(R_MIPS_TLS_DTPREL_HI16)
    MXR_RELOC(R_MIPS_TLS_DTPREL_LO16)
    MXR_RELOC(R_MIPS_TLS_GOTTPREL)
    MXR_RELOC(R_MIPS_TLS_TPREL_HI16)
    MXR_RELOC(R_MIPS_TLS_TPREL_LO16)
#undef MXR_RELOC
  }
  // A type not listed above is still reported, by number.
  return "relocation type " + std::to_string(type);
}

// ---------------------------------------------------------------------------
// Section classification.

constexpr std::string_view kRoutinePrefix = ".text.";

bool is_routine_section(const Section& s) {
  // The size test rejects a bare ".text." with no name after it. Plain ".text" fails the prefix
  // test, so non-empty code there counts as stray.
  return s.name.size() > kRoutinePrefix.size() && s.name.starts_with(kRoutinePrefix);
}

// .reginfo, .MIPS.abiflags and notes are allocatable but only describe the
// object to the linker; nothing in them is ever copied with a routine.
bool is_metadata(const Section& s) {
  return s.type == SHT_NOTE || (s.type >= SHT_LOPROC && s.type <= SHT_HIPROC);
}

bool is_data_section(const Section& s) {
  // The test uses size rather than bytes, so a non-empty .bss counts as data although it has no
  // file contents. Empty sections are let through.
  return (s.flags & SHF_ALLOC) != 0 && (s.flags & SHF_EXECINSTR) == 0 && s.size > 0 &&
         !is_routine_section(s) && !is_metadata(s);
}

bool is_stray_code(const Section& s) {
  return (s.flags & SHF_EXECINSTR) != 0 && s.size > 0 && !is_routine_section(s);
}

// The function symbol is the true name: the section may carry a prefix such
// as ".text.unlikely." or have been renamed by a section attribute.
std::string routine_name(const Object& obj, size_t index) {
  // With several functions in one section, the one with the lowest value names it; on a tie the
  // first in the symbol table stays. With none, the section name supplies it: ".text.foo" gives
  // "foo".
  const Symbol* best = nullptr;
  for (const Symbol& sym : obj.symbols)
    if (sym.type == STT_FUNC && sym.section == index && !sym.name.empty() &&
        (best == nullptr || sym.value < best->value))
      best = &sym;
  return best ? best->name : obj.sections[index].name.substr(kRoutinePrefix.size());
}

// Data emitted for a routine carries its name: ".rodata.f", ".rodata.f.str1.4",
// or a function-local static such as ".bss._ZZ1fE5count". The longest match
// wins so that "f" does not claim the data of "f.part".
std::string data_owner(const std::string& section, const std::vector<std::string>& routines) {
  // Searching from index 1 skips the leading dot: ".rodata.f.str1.4" leaves "f.str1.4". A name
  // with no second dot, such as ".data", has no owner.
  const size_t dot = section.find('.', 1);
  if (dot == std::string::npos) return "";
  const std::string_view rest = std::string_view(section).substr(dot + 1);
  std::string owner;
  for (const std::string& r : routines) {
    // This builds the mangled prefix of a function's local statics. A plain name gets its length,
    // so "f" gives "_ZZ1fE"; a mangled name loses its "_Z", so "_Z1fv" gives "_ZZ1fvE".
    const std::string local =
        "_ZZ" + (r.starts_with("_Z") ? r.substr(2) : std::to_string(r.size()) + r) + "E";
    const bool match = rest == r || rest.starts_with(r + ".") || rest.starts_with(local);
    if (match && r.size() > owner.size()) owner = r;
  }
  return owner;
}

// ---------------------------------------------------------------------------
// Relocations.

bool patches(const Object& obj, size_t rel_index, size_t target) {
  const Section& rel = obj.sections[rel_index];
  if (rel.type != SHT_REL && rel.type != SHT_RELA) return false;
  const std::string& name = obj.sections[target].name;
  // Either sign is enough: the section index in info, or the conventional name, such as
  // ".rel.text.f" for ".text.f".
  return rel.info == target || rel.name == ".rel" + name || rel.name == ".rela" + name;
}

std::string relocation_rule(const Object& obj, const Relocation& r) {
  std::string rule = "relocation " + relocation_type_name(r.type);
  // Symbol 0 means that the relocation has no symbol. An index beyond the table also yields the
  // type alone instead of reading past the end.
  if (r.symbol == 0 || r.symbol >= obj.symbols.size()) return rule;
  const Symbol& sym = obj.symbols[r.symbol];
  // Section symbols are unnamed; the section they stand for says what is referenced.
  const bool section_symbol = sym.type == STT_SECTION && sym.section < obj.sections.size();
  return rule + " against '" + (section_symbol ? obj.sections[sym.section].name : sym.name) + "'";
}

// ---------------------------------------------------------------------------
// Instructions.

class Disassembler {
 public:
  Disassembler() {
    const auto mode = static_cast<cs_mode>(CS_MODE_MIPS32 | CS_MODE_LITTLE_ENDIAN);
    if (cs_open(CS_ARCH_MIPS, mode, &handle_) != CS_ERR_OK)
      throw std::runtime_error("cannot initialise the disassembler");
    // Operands, groups and implicit registers are filled in only with detail on, and the rules
    // below read all three.
    cs_option(handle_, CS_OPT_DETAIL, CS_OPT_ON);
    // This single instruction is reused by each decode, so a returned pointer holds its contents
    // only until the next call.
    insn_ = cs_malloc(handle_);
  }
  ~Disassembler() {
    cs_free(insn_, 1);
    cs_close(&handle_);
  }
  Disassembler(const Disassembler&) = delete;
  Disassembler& operator=(const Disassembler&) = delete;

  // Decodes the one instruction word at `offset`. Passing the offset as the
  // address makes Capstone's branch targets routine-relative.
  const cs_insn* decode(std::span<const uint8_t> code, size_t offset) {
    const uint8_t* p = code.data() + offset;
    // The offset must not exceed the code size, or the subtraction would wrap. Fewer than 4 bytes
    // at the end do not form a word, so decoding them gives null.
    size_t n = std::min<size_t>(4, code.size() - offset);
    uint64_t address = offset;
    return cs_disasm_iter(handle_, &p, &n, &address, insn_) ? insn_ : nullptr;
  }

 private:
  csh handle_ = 0;
  cs_insn* insn_ = nullptr;
};

bool is_one_of(unsigned id, std::initializer_list<mips_insn> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool is_absolute_jump(unsigned id) {
  // These encode a target within the current 256 MB region rather than a distance, so the target
  // would not move along with a copied routine.
  return is_one_of(id, {MIPS_INS_J, MIPS_INS_JAL, MIPS_INS_JALX});
}

bool is_trap(unsigned id) {
  // A trap whose condition holds raises an exception, which is handled outside the routine.
  // Compilers may emit teq after a division to catch a zero divisor, so ordinary source code can
  // lead here.
  return is_one_of(id, {MIPS_INS_TEQ, MIPS_INS_TEQI, MIPS_INS_TNE, MIPS_INS_TNEI, MIPS_INS_TGE,
                        MIPS_INS_TGEI, MIPS_INS_TGEU, MIPS_INS_TGEIU, MIPS_INS_TLT, MIPS_INS_TLTI,
                        MIPS_INS_TLTU, MIPS_INS_TLTIU});
}

// Exceptions and exception returns hand control to code outside the routine.
bool is_forbidden(unsigned id) {
  return is_one_of(
      id, {MIPS_INS_SYSCALL, MIPS_INS_BREAK, MIPS_INS_SDBBP, MIPS_INS_ERET, MIPS_INS_DERET});
}

bool is_branch_and_link(unsigned id) {
  // This affects only the wording of the report; the range test is the same for calls and
  // branches.
  return is_one_of(
      id, {MIPS_INS_BAL, MIPS_INS_BGEZAL, MIPS_INS_BLTZAL, MIPS_INS_BGEZALL, MIPS_INS_BLTZALL});
}

bool is_relative_branch(const cs_insn& insn) {
  const cs_detail& d = *insn.detail;
  return std::find(d.groups, d.groups + d.groups_count, MIPS_GRP_BRANCH_RELATIVE) !=
         d.groups + d.groups_count;
}

// Capstone reports the target as the last, immediate, operand.
std::optional<int64_t> branch_target(const cs_insn& insn) {
  const cs_mips& m = insn.detail->mips;
  if (m.op_count == 0 || m.operands[m.op_count - 1].type != MIPS_OP_IMM) return std::nullopt;
  return m.operands[m.op_count - 1].imm;
}

// Coprocessor moves name a coprocessor register after the GPR, and Capstone
// gives coprocessor register 28 the same id as $gp; only the GPR counts.
uint8_t gpr_operand_count(const cs_insn& insn) {
  if (is_one_of(insn.id, {MIPS_INS_MFC0, MIPS_INS_MTC0, MIPS_INS_MFC2, MIPS_INS_MTC2, MIPS_INS_CFC1,
                          MIPS_INS_CTC1, MIPS_INS_RDHWR}))
    return 1;
  return insn.detail->mips.op_count;
}

bool touches_gp(const cs_insn& insn) {
  const cs_detail& d = *insn.detail;
  // The minimum keeps the loop within the operands actually decoded when the count above is fixed
  // at 1.
  const uint8_t n = std::min(gpr_operand_count(insn), d.mips.op_count);
  for (uint8_t i = 0; i < n; ++i) {
    const cs_mips_op& op = d.mips.operands[i];
    // This catches $gp both as a plain register operand, as in "addiu $gp, $gp, 8", and as the
    // base of an address, as in "lw $t0, 16($gp)".
    if ((op.type == MIPS_OP_REG && op.reg == MIPS_REG_GP) ||
        (op.type == MIPS_OP_MEM && op.mem.base == MIPS_REG_GP))
      return true;
  }
  // Registers that an instruction uses without naming them as operands appear only in these lists.
  const auto implicit = [](const uint16_t* regs, uint8_t count) {
    return std::find(regs, regs + count, MIPS_REG_GP) != regs + count;
  };
  return implicit(d.regs_read, d.regs_read_count) || implicit(d.regs_write, d.regs_write_count);
}

std::string text_of(const cs_insn& insn) {
  return insn.op_str[0] ? std::string(insn.mnemonic) + " " + insn.op_str : insn.mnemonic;
}

std::optional<std::string> instruction_rule(const cs_insn& insn, uint64_t routine_size) {
  // The tests run in order and the first match returns, so an instruction yields at most one
  // finding here, even if it also touches $gp.
  const std::string text = text_of(insn);
  if (is_absolute_jump(insn.id)) return "absolute jump: " + text;
  if (is_trap(insn.id)) return "trap instruction: " + text;
  if (is_forbidden(insn.id)) return "forbidden instruction: " + text;
  if (is_relative_branch(insn)) {
    const std::optional<int64_t> target = branch_target(insn);
    // Valid targets run from 0 to size - 1. In a routine of 0x20 bytes the last word is at 0x1c,
    // so a branch to 0x20 is already outside.
    if (target && (*target < 0 || static_cast<uint64_t>(*target) >= routine_size)) {
      if (is_branch_and_link(insn.id))
        return "call to " + signed_hex(*target) + " outside the routine: " + text;
      return "branch to " + signed_hex(*target) + " outside the routine (size " +
             hex(routine_size) + "): " + text;
    }
  }
  if (touches_gp(insn)) return "$gp access: " + text;
  return std::nullopt;
}

bool is_jump_or_branch(const cs_insn& insn) {
  const cs_detail& d = *insn.detail;
  const auto in_group = [&d](uint8_t g) {
    return std::find(d.groups, d.groups + d.groups_count, g) != d.groups + d.groups_count;
  };
  // The register jumps are also listed by id, so the answer for them does not depend on how
  // Capstone groups them.
  return in_group(MIPS_GRP_JUMP) || in_group(MIPS_GRP_BRANCH_RELATIVE) ||
         is_one_of(insn.id, {MIPS_INS_JR, MIPS_INS_JALR, MIPS_INS_JR_HB, MIPS_INS_JALR_HB});
}

// A routine must leave through a jump or an unconditional branch whose delay slot is its
// last word; otherwise execution runs on into whatever the host placed after it.
std::optional<std::string> ending_rule(std::span<const uint8_t> code, Disassembler& dis) {
  if (code.size() % 4 != 0) return std::nullopt;  // reported as undecodable bytes
  // Eight bytes are the minimum: one jump and its delay slot.
  if (code.size() < 8) return "routine too short to return";
  // Both decodes share one instruction buffer, so last must be fully examined before exit is
  // decoded.
  const cs_insn* last = dis.decode(code, code.size() - 4);
  if (last != nullptr && is_jump_or_branch(*last))
    return "branch in the last word: its delay slot lies outside the routine";
  const cs_insn* exit = dis.decode(code, code.size() - 8);
  // In a 16-byte routine this is the word at offset 8, with its delay slot at 12. Calls are not
  // accepted because they come back, nor conditional branches because they can fall through.
  if (exit == nullptr || !is_one_of(exit->id, {MIPS_INS_JR, MIPS_INS_JR_HB, MIPS_INS_B}))
    return "runs past its end: the last word is not the delay slot of a return or branch";
  return std::nullopt;
}

std::string undecodable_rule(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4)
    return "undecodable instruction: " + std::to_string(bytes.size()) + " trailing bytes";
  // The bytes are little-endian: 78 56 34 12 gives 0x12345678. The top byte is widened first so
  // that its shift happens in unsigned arithmetic.
  const uint32_t word = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
  return "undecodable instruction " + hex(word);
}

// ---------------------------------------------------------------------------
// Per-routine and per-object checks.

std::vector<Violation> check_routine(const Object& obj, size_t index, Disassembler& dis) {
  const std::string name = routine_name(obj, index);
  std::vector<Violation> out;
  const auto report = [&](uint64_t offset, std::string rule) {
    // The object path is left empty here; check_object fills it in for the whole list.
    out.push_back({"", name, static_cast<uint32_t>(offset), std::move(rule)});
  };

  // The relocation sections are found by scanning the whole table, since more than one may patch
  // the same routine. Each entry is a finding whatever its type, as the copied bytes must need no
  // patching.
  for (size_t rel = 0; rel < obj.sections.size(); ++rel)
    if (patches(obj, rel, index))
      for (const Relocation& r : obj.relocations[rel]) report(r.offset, relocation_rule(obj, r));

  const std::span<const uint8_t> code(obj.sections[index].bytes);
  // The step is one word even after a failed decode, so a bad word does not hide findings behind
  // it.
  for (size_t offset = 0; offset < code.size(); offset += 4) {
    if (const cs_insn* insn = dis.decode(code, offset)) {
      if (std::optional<std::string> rule = instruction_rule(*insn, code.size()))
        report(offset, std::move(*rule));
    } else {
      report(offset,
             undecodable_rule(code.subspan(offset, std::min<size_t>(4, code.size() - offset))));
    }
  }

  if (std::optional<std::string> rule = ending_rule(code, dis))
    report(code.size() >= 4 ? code.size() - 4 : 0, std::move(*rule));

  // The stable sort keeps findings at the same offset in the order they were made: relocation,
  // instruction, ending.
  std::stable_sort(out.begin(), out.end(),
                   [](const Violation& a, const Violation& b) { return a.offset < b.offset; });
  return out;
}

std::vector<std::string> routine_names(const Object& obj) {
  std::vector<std::string> names;
  for (size_t i = 0; i < obj.sections.size(); ++i)
    if (is_routine_section(obj.sections[i])) names.push_back(routine_name(obj, i));
  return names;
}

}  // namespace

std::vector<Violation> check_object(const std::string& path) {
  Object obj;
  try {
    obj = load_object(path);
  } catch (const std::runtime_error& e) {
    // The errors raised while loading do not name the file, so the path is added here.
    throw std::runtime_error(path + ": " + e.what());
  }

  // The names are gathered before the walk because a data section may come before the routine that
  // owns it.
  const std::vector<std::string> routines = routine_names(obj);
  Disassembler dis;
  std::vector<Violation> out;
  for (size_t i = 0; i < obj.sections.size(); ++i) {
    const Section& s = obj.sections[i];
    const std::string size = " (" + std::to_string(s.size) + " bytes)";
    // The name decides first: a section called ".text.f" is checked as a routine whatever its
    // flags say.
    if (is_routine_section(s)) {
      std::vector<Violation> found = check_routine(obj, i, dis);
      out.insert(out.end(), found.begin(), found.end());
    } else if (is_data_section(s)) {
      out.push_back({"", data_owner(s.name, routines), 0, "data section '" + s.name + "'" + size});
    } else if (is_stray_code(s)) {
      out.push_back({"", "", 0, "code outside a .text.<routine> section: '" + s.name + "'" + size});
    }
  }
  for (Violation& v : out) v.object = path;
  return out;
}

std::string describe(const Violation& v) {
  // Without a routine, as for stray code or data with no owner, the offset means nothing and is
  // left out. Otherwise the text reads like "f+0xc: rule (in object)".
  if (v.routine.empty()) return v.object + ": " + v.rule;
  return v.routine + "+" + hex(v.offset) + ": " + v.rule + " (in " + v.object + ")";
}

}  // namespace mxr::checker
