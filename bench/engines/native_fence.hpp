// The native engine's fence for host values. The routines compiled for this computer
// reach their host values through plain pointers, so the fence is this computer's own:
// each value a call is handed is copied into a mapping of its own whose last byte lies
// against an inaccessible page (and whose first page follows one). A read or write past
// the value faults in the processor; the engine turns that fault into a stopped call, as
// the emulated engine's fence does. The windows are kept for the thread's next calls.
// Host services keep working on
// chip memory: the copies go there before each host call and come back after it, and
// once more when the call ends, however it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bench/engines/engine.hpp"

namespace mxr::bench {

class Memory;

class HostValueFence {
 public:
  HostValueFence(Memory& memory, std::span<const HostValue> values);
  ~HostValueFence();
  HostValueFence(const HostValueFence&) = delete;
  HostValueFence& operator=(const HostValueFence&) = delete;

  // The routine's pointer to value i (nullptr for address 0, as on the chip).
  void* pointer(size_t i) const;
  // The chip address a pointer into a copy stands for, if it points into one.
  std::optional<uint32_t> chip_address(const void* p) const;
  // The copy behind a chip address inside a fenced value, if there is one.
  void* copy_of(uint32_t address) const;
  // The chip address an access to p meant when p lies in a guard page, if it does.
  std::optional<uint32_t> breach(const void* p) const;

  void to_chip();    // the copies into chip memory
  void from_chip();  // chip memory into the copies

 private:
  struct Fenced {
    HostValue value;
    uint8_t* mapping = nullptr;  // guard page, data pages, guard page
    size_t mapping_size = 0;
    uint8_t* data = nullptr;     // the copy, ending where the last guard page starts
  };
  void release();  // the windows back to the thread's pool

  Memory& memory_;
  std::vector<Fenced> fenced_;
};

}  // namespace mxr::bench
