/*
 * Routes each chip access by address: the SFR range goes to the register window as whole aligned
 * words, while RAM, flash and opened windows resolve through backing() to host bytes. read(),
 * write() and bytes() raise a fault where backing() finds nothing. open_window() gives a host
 * pointer a chip address, which later accesses resolve through the same table.
 */
#include "bench/core/memory.hpp"

#include <cstring>

#include "bench/core/fault.hpp"

namespace mxr::bench {

Memory::Memory(RegisterWindow& sfr) : sfr_(sfr), flash_(kFlash.size), ram_(kRam.size) {}

uint8_t* Memory::backing(uint32_t address, unsigned size) {
  if (kRam.contains(address, size)) return ram_.data() + (address - kRam.base);
  if (kFlash.contains(address, size)) return flash_.data() + (address - kFlash.base);
  if (address >= kWindowBase) {
    // Address 0xE0200010 gives index 2 and offset 0x10 in that window.
    const uint32_t index = (address - kWindowBase) / kWindowSpan;
    if (index < windows_.size()) return windows_[index] + (address - kWindowBase) % kWindowSpan;
  }
  return nullptr;
}

uint32_t Memory::read(uint32_t address, unsigned size) {
  if (kSfr.contains(address, size)) {
    if (size != 4 || address % 4 != 0) raise_fault(FaultKind::SubWordSfrRead, address);
    return sfr_.read32(address);
  }
  const uint8_t* p = backing(address, size);
  if (p == nullptr) raise_fault(FaultKind::UnmappedRead, address);
  // Starts at 0 because a shorter read fills just the low bytes: one byte 0xFF gives 0x000000FF.
  uint32_t v = 0;
  std::memcpy(&v, p, size);  // little-endian, as the chip
  return v;
}

void Memory::write(uint32_t address, unsigned size, uint32_t value) {
  if (kSfr.contains(address, size)) {
    if (size != 4 || address % 4 != 0) raise_fault(FaultKind::SubWordSfrWrite, address);
    sfr_.write32(address, value);
    return;
  }
  uint8_t* p = backing(address, size);
  if (p == nullptr) raise_fault(FaultKind::UnmappedWrite, address);
  std::memcpy(p, &value, size);
}

std::span<uint8_t> Memory::bytes(uint32_t address, uint32_t size) {
  // An empty range is accepted at any address, before the lookup.
  if (size == 0) return {};
  uint8_t* p = backing(address, size);
  if (p == nullptr) raise_fault(FaultKind::AccessOutsideMemory, address);
  return {p, size};
}

uint32_t Memory::open_window(uint8_t* p) {
  // A routine that hands the same buffer to the host again and again (a text per pixel)
  // reuses its window; there is room for 512 distinct ones.
  size_t index = 0;
  while (index < windows_.size() && windows_[index] != p) ++index;
  if (index == windows_.size()) {
    // Reached only for a new pointer, so a known buffer still gets its address when every window
    // is taken.
    if (index == kWindows) raise_fault(FaultKind::TooManyNativeBuffers, 0);
    windows_.push_back(p);
  }
  return kWindowBase + static_cast<uint32_t>(index) * kWindowSpan;
}

}  // namespace mxr::bench
