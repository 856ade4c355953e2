#include "bench/engines/native_fence.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "bench/core/memory.hpp"

namespace mxr::bench {

namespace {

size_t page_size() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

HostValueFence::HostValueFence(Memory& memory, std::span<const HostValue> values) : memory_(memory) {
  const size_t page = page_size();
  for (const HostValue& v : values) {
    Fenced f{v};
    if (v.address != 0) {
      const size_t data_pages = (v.size + page - 1) / page;
      f.mapping_size = (data_pages + 2) * page;
      void* m = mmap(nullptr, f.mapping_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) throw std::bad_alloc();
      f.mapping = static_cast<uint8_t*>(m);
      if (data_pages != 0 && mprotect(f.mapping + page, data_pages * page, PROT_READ | PROT_WRITE) != 0) {
        munmap(m, f.mapping_size);
        throw std::bad_alloc();
      }
      f.data = f.mapping + (data_pages + 1) * page - v.size;
    }
    fenced_.push_back(f);
  }
  from_chip();
}

HostValueFence::~HostValueFence() {
  to_chip();
  for (const Fenced& f : fenced_)
    if (f.mapping != nullptr) munmap(f.mapping, f.mapping_size);
}

void* HostValueFence::pointer(size_t i) const { return fenced_[i].data; }

std::optional<uint32_t> HostValueFence::chip_address(const void* p) const {
  const auto* byte = static_cast<const uint8_t*>(p);
  for (const Fenced& f : fenced_)
    if (f.data != nullptr && byte >= f.data && byte < f.data + f.value.size)
      return f.value.address + static_cast<uint32_t>(byte - f.data);
  return std::nullopt;
}

void* HostValueFence::copy_of(uint32_t address) const {
  for (const Fenced& f : fenced_)
    if (f.data != nullptr && address >= f.value.address && address - f.value.address < f.value.size)
      return f.data + (address - f.value.address);
  return nullptr;
}

std::optional<uint32_t> HostValueFence::breach(const void* p) const {
  const auto* byte = static_cast<const uint8_t*>(p);
  const size_t page = page_size();
  for (const Fenced& f : fenced_) {
    if (f.mapping == nullptr) continue;
    const uint8_t* end = f.mapping + f.mapping_size;
    if (byte >= f.mapping && byte < f.mapping + page)  // before the value
      return f.value.address - static_cast<uint32_t>(f.data - byte);
    if (byte >= end - page && byte < end)  // past it
      return f.value.address + static_cast<uint32_t>(byte - f.data);
  }
  return std::nullopt;
}

void HostValueFence::to_chip() {
  for (const Fenced& f : fenced_)
    if (f.data != nullptr && f.value.size != 0)
      std::memcpy(memory_.bytes(f.value.address, f.value.size).data(), f.data, f.value.size);
}

void HostValueFence::from_chip() {
  for (const Fenced& f : fenced_)
    if (f.data != nullptr && f.value.size != 0)
      std::memcpy(f.data, memory_.bytes(f.value.address, f.value.size).data(), f.value.size);
}

}  // namespace mxr::bench
