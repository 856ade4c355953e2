/*
 * Gives native routines host values they can reach through plain pointers, while chip addresses
 * stay the common language with the rest of the bench. Building a fence takes one window per value
 * from a per-thread pool and fills it from chip memory; destroying it writes the copies back and
 * returns the windows. In between, the lookups translate pointers to chip addresses and back by
 * searching the fenced values in order.
 */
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

// Windows (guard page, data pages, guard page) that earlier calls of this thread fenced
// values in, kept mapped and protected for the next calls: mapping, protecting and
// unmapping them took most of a small call's time.
class WindowPool {
 public:
  ~WindowPool() {
    for (const Window& w : free_) munmap(w.mapping, w.size);
  }
  // A window of that size, its data pages zero as a fresh mapping's.
  uint8_t* take(size_t size) {
    // Only an exact size matches, because the data position and the closing guard page are
    // computed from the size. Order in the list is irrelevant, so the last entry fills the hole.
    for (size_t i = 0; i < free_.size(); ++i) {
      if (free_[i].size != size) continue;
      uint8_t* mapping = free_[i].mapping;
      free_[i] = free_.back();
      free_.pop_back();
      std::memset(mapping + page_size(), 0, size - 2 * page_size());
      return mapping;
    }
    return map(size);
  }
  void give(uint8_t* mapping, size_t size) {
    // Beyond kKept idle windows, further ones are unmapped at once, which bounds what a thread
    // holds on to.
    if (free_.size() < kKept) free_.push_back({mapping, size});
    else munmap(mapping, size);
  }

 private:
  static constexpr size_t kKept = 64;
  static uint8_t* map(size_t size) {
    void* m = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    auto* mapping = static_cast<uint8_t*>(m);
    const size_t page = page_size();
    // The whole range starts inaccessible and only the middle is opened. An empty value's window
    // is two guard pages with nothing between them to open.
    if (size > 2 * page && mprotect(mapping + page, size - 2 * page, PROT_READ | PROT_WRITE) != 0) {
      munmap(m, size);
      throw std::bad_alloc();
    }
    return mapping;
  }
  struct Window {
    uint8_t* mapping;
    size_t size;
  };
  std::vector<Window> free_;
};

WindowPool& windows() {
  // One pool per thread needs no lock.
  thread_local WindowPool pool;
  return pool;
}

}  // namespace

HostValueFence::HostValueFence(Memory& memory, std::span<const HostValue> values) : memory_(memory) {
  const size_t page = page_size();
  for (const HostValue& v : values) {
    // With 4096-byte pages, a 10-byte value gets one data page, a 12288-byte window and data at
    // offset 8182, so byte 10 is the first of the closing guard page.
    Fenced f{v};
    if (v.address != 0) {
      const size_t data_pages = (v.size + page - 1) / page;
      f.mapping_size = (data_pages + 2) * page;
      try {
        f.mapping = windows().take(f.mapping_size);
      } catch (...) {
        // The destructor does not run when a constructor throws, so windows already taken go back
        // here.
        release();
        throw;
      }
      f.data = f.mapping + (data_pages + 1) * page - v.size;
    }
    // Null values are recorded too, keeping index i in step with the caller's list.
    fenced_.push_back(f);
  }
  from_chip();
}

HostValueFence::~HostValueFence() {
  // Copying back must come first: release() empties the list that to_chip() walks.
  to_chip();
  release();
}

void HostValueFence::release() {
  for (const Fenced& f : fenced_)
    if (f.mapping != nullptr) windows().give(f.mapping, f.mapping_size);
  fenced_.clear();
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
  // Comparing the offset with the size avoids adding address and size, which could wrap in 32
  // bits.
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
