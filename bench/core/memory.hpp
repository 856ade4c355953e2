// The chip's memory map as the routines see it: program flash (with the host table),
// data RAM, and the SFR window, which goes to the chip's register bus.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "routines/platform/contract/memory_map.hpp"
#include "routines/platform/contract/registers.hpp"

namespace mxr::bench {

// Something that answers 32-bit accesses in the SFR window.
class RegisterWindow {
 public:
  virtual ~RegisterWindow() = default;
  virtual uint32_t read32(uint32_t address) = 0;
  virtual void write32(uint32_t address, uint32_t value) = 0;
};

struct Region {
  uint32_t base;
  uint32_t size;
  bool contains(uint32_t a, uint32_t n = 1) const {
    return a >= base && n <= size && a - base <= size - n;
  }
};

class Memory {
 public:
  static constexpr Region kFlash{memory_map::kFlashBase, memory_map::kFlashSize};
  static constexpr Region kRam{memory_map::kRamBase, memory_map::kRamSize};
  static constexpr Region kSfr{sfr::kSfrBase, sfr::kSfrSize};

  explicit Memory(RegisterWindow& sfr);

  uint32_t read(uint32_t address, unsigned size);
  void write(uint32_t address, unsigned size, uint32_t value);
  uint32_t read32(uint32_t a) { return read(a, 4); }
  void write32(uint32_t a, uint32_t v) { write(a, 4, v); }
  uint8_t read8(uint32_t a) { return static_cast<uint8_t>(read(a, 1)); }
  void write8(uint32_t a, uint8_t v) { write(a, 1, v); }

  // The backing bytes of flash or RAM; a fault if [address, address+size) is not inside one.
  std::span<uint8_t> bytes(uint32_t address, uint32_t size);
  std::span<uint8_t> flash() { return flash_; }
  std::span<uint8_t> ram() { return ram_; }

  // Reaches memory outside the chip (a native routine's stack buffer) under a chip
  // address, for host services that take a buffer. Windows last until cleared.
  uint32_t open_window(uint8_t* p);
  void clear_windows() { windows_.clear(); }

 private:
  static constexpr uint32_t kWindowBase = 0xE0000000;
  static constexpr uint32_t kWindowSpan = 0x00100000;
  static constexpr size_t kWindows = (0x100000000 - kWindowBase) / kWindowSpan;
  uint8_t* backing(uint32_t address, unsigned size);

  RegisterWindow& sfr_;
  std::vector<uint8_t> flash_;
  std::vector<uint8_t> ram_;
  std::vector<uint8_t*> windows_;
};

}  // namespace mxr::bench
