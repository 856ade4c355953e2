#include "firmware/packager/elf_image.hpp"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace mxr::firmware {

namespace {

struct File {
  int fd;
  explicit File(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {
    if (fd < 0) throw std::runtime_error("cannot open " + path);
  }
  ~File() { close(fd); }
};

}  // namespace

std::map<std::string, Function> read_functions(const std::string& path) {
  // libelf requires this call before elf_begin.
  if (elf_version(EV_CURRENT) == EV_NONE) throw std::runtime_error("libelf unusable");
  File file(path);
  // Declared after file, so elf_end runs before the descriptor is closed.
  std::unique_ptr<Elf, decltype(&elf_end)> elf(elf_begin(file.fd, ELF_C_READ, nullptr), &elf_end);
  if (!elf || elf_kind(elf.get()) != ELF_K_ELF) throw std::runtime_error(path + " is no ELF file");

  std::map<std::string, Function> functions;
  Elf_Scn* scn = nullptr;
  while ((scn = elf_nextscn(elf.get(), scn)) != nullptr) {
    GElf_Shdr sh;
    gelf_getshdr(scn, &sh);
    if (sh.sh_type != SHT_SYMTAB) continue;
    Elf_Data* syms = elf_getdata(scn, nullptr);
    for (size_t i = 0; i < sh.sh_size / sh.sh_entsize; ++i) {
      GElf_Sym sym;
      gelf_getsym(syms, static_cast<int>(i), &sym);
      if (GELF_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF) continue;
      Elf_Scn* code = elf_getscn(elf.get(), sym.st_shndx);
      GElf_Shdr code_sh;
      gelf_getshdr(code, &code_sh);
      Elf_Data* data = elf_getdata(code, nullptr);
      // The symbol's value is an address, so the section's base comes off: 0x9D000120 in a section
      // at 0x9D000100 gives offset 0x20.
      const uint64_t offset = sym.st_value - code_sh.sh_addr;
      if (data == nullptr || offset + sym.st_size > data->d_size)
        throw std::runtime_error("function outside its section in " + path);
      const auto* start = static_cast<const uint8_t*>(data->d_buf) + offset;
      // A name met again, in this table or another, replaces the earlier entry.
      functions[elf_strptr(elf.get(), sh.sh_link, sym.st_name)] =
          Function{static_cast<uint32_t>(sym.st_value), {start, start + sym.st_size}};
    }
  }
  return functions;
}

}  // namespace mxr::firmware
