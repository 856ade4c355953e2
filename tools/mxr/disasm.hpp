// A routine's machine code as instructions (decoded by Capstone), with what the listing
// can name: the host slots the code reads (a call goes through the word it loaded) and
// the SFRs it reaches through a register holding an address formed by lui.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mxr::cli {

struct Instruction {
  uint32_t offset;
  uint32_t word;
  std::string text;  // mnemonic and operands
  std::string note;  // what the instruction reaches, by name ("slot 11 PrintText", "SFR AD1CON1SET")
};

// Names an absolute address the code reaches: a host slot or an SFR (and its companion),
// or nothing when the address is neither.
using AddressNamer = std::function<std::optional<std::string>(uint32_t address)>;

// The code's instructions from offset 0; a word that decodes to nothing is listed as
// ".word". Constant addresses are tracked through lui, addiu and ori within straight
// lines of code (a branch target forgets them).
std::vector<Instruction> disassemble(const std::vector<uint8_t>& code, const AddressNamer& name);

// The one instruction at offset, or nothing past the code.
std::optional<Instruction> instruction_at(const std::vector<uint8_t>& code, uint32_t offset,
                                          const AddressNamer& name);

}  // namespace mxr::cli
