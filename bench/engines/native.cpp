#include "bench/engines/native.hpp"

#include <setjmp.h>
#include <signal.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "bench/devices/machine.hpp"
#include "routines/catalog.hpp"
#include "bench/core/fault.hpp"
#include "routines/families.hpp"
#include "bench/engines/native_fence.hpp"
#include "routines/platform/native/backend.hpp"

namespace mxr::bench {

namespace {

using Invoker = uint64_t (*)(void* const* args);

template <auto F, class Sig = decltype(F)>
struct Invoke;

template <auto F, class R, class... P>
struct Invoke<F, R (*)(P...)> {
  static uint64_t call(void* const* args) { return call(args, std::index_sequence_for<P...>{}); }
  template <size_t... I>
  static uint64_t call(void* const* args, std::index_sequence<I...>) {
    return static_cast<uint64_t>(F(static_cast<P>(args[I])...));
  }
};

#define MXR_ROUTINE(family, name, ...) {#name, &Invoke<&name>::call},
const std::map<std::string, Invoker> kInvokers{
#include "routines/catalog_entries.inc"
};
#undef MXR_ROUTINE

// The machine the running native call belongs to, and the SFR accesses the call has left.
thread_local Machine* current = nullptr;
thread_local uint64_t sfr_accesses_left = 0;
thread_local HostValueFence* fence = nullptr;

// A routine's access to a fence's guard page: where the processor stopped it and what
// the access meant in chip memory.
struct Breach {
  uint32_t address;
  bool write;
  bool known_direction;
};
thread_local sigjmp_buf breach_return;
thread_local Breach breach{};
struct sigaction outer_segv_action {};

void on_segv(int signal, siginfo_t* info, void* context) {
  const std::optional<uint32_t> meant = fence ? fence->breach(info->si_addr) : std::nullopt;
  if (!meant) {  // not the fence's: let whoever handled it before (or the default) have it
    sigaction(SIGSEGV, &outer_segv_action, nullptr);
    return;  // the access runs again and faults under that handling
  }
  breach = Breach{*meant, false, false};
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  breach.write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;  // the page fault's W/R bit
  breach.known_direction = true;
#else
  (void)context;
#endif
  (void)signal;
  siglongjmp(breach_return, 1);
}

Machine& active_machine() {
  if (current == nullptr) throw std::logic_error("platform access outside a native call");
  return *current;
}

// Brings the clock up to an SFR access with the stand-in for the code before it; a call
// past its access limit is a hang.
void before_sfr_access(HostAddr a) {
  if (sfr_accesses_left == 0) raise_fault(FaultKind::Hang, a, "SFR access limit reached");
  --sfr_accesses_left;
  active_machine().chip().clock().advance(NativeEngine::kCyclesBeforeSfrAccess);
}

template <class T>
T load(HostAddr a) {
  Chip& chip = active_machine().chip();
  if (!Memory::kSfr.contains(a)) return static_cast<T>(chip.memory().read(a, sizeof(T)));
  before_sfr_access(a);
  return static_cast<T>(chip.routine_sfr_read(a, sizeof(T)));
}

template <class T>
void store(HostAddr a, T v) {
  Chip& chip = active_machine().chip();
  if (!Memory::kSfr.contains(a)) return chip.memory().write(a, sizeof(T), v);
  before_sfr_access(a);
  chip.routine_sfr_write(a, sizeof(T), v);
}

}  // namespace

bool native_has(const std::string& routine) { return kInvokers.count(routine) != 0; }

const package::Signature* NativeEngine::find(const std::string& routine) {
  return catalog::find(routine);
}

RunResult NativeEngine::run(Machine& b, const std::string& routine, std::span<const HostValue> args) {
  auto it = kInvokers.find(routine);
  if (it == kInvokers.end()) throw std::invalid_argument("no native routine " + routine);
  HostValueFence values(b.memory(), args);
  std::vector<void*> pointers;
  for (size_t i = 0; i < args.size(); ++i) pointers.push_back(values.pointer(i));
  struct Scope {
    Machine* previous;
    uint64_t previous_left;
    HostValueFence* previous_fence;
    struct sigaction previous_action {};
    Scope(Machine* b, uint64_t limit, HostValueFence* f)
        : previous(std::exchange(current, b)), previous_left(std::exchange(sfr_accesses_left, limit)),
          previous_fence(std::exchange(fence, f)) {
      struct sigaction action {};
      action.sa_sigaction = on_segv;
      action.sa_flags = SA_SIGINFO | SA_NODEFER;
      sigemptyset(&action.sa_mask);
      sigaction(SIGSEGV, &action, &previous_action);
      outer_segv_action = previous_action;
    }
    ~Scope() {
      sigaction(SIGSEGV, &previous_action, nullptr);
      current->memory().clear_windows();
      current = previous;
      sfr_accesses_left = previous_left;
      fence = previous_fence;
    }
  } scope(&b, sfr_access_limit_, &values);
  // A breach returns here from the signal handler: the routine's own frames hold nothing
  // to unwind (they are freestanding code without destructors).
  if (sigsetjmp(breach_return, 1) != 0) {
    const FaultKind kind = !breach.known_direction ? FaultKind::AccessOutsideFence
                           : breach.write          ? FaultKind::WriteOutsideFence
                                                   : FaultKind::ReadOutsideFence;
    raise_fault(kind, breach.address, "a host value's guard page");
  }
  return RunResult{it->second(pointers.data()), 0};
}

}  // namespace mxr::bench

// The native back-end of the platform layer, as the native routines link it.
namespace mxr::backend {

using bench::active_machine;

uint32_t load32(HostAddr a) { return bench::load<uint32_t>(a); }
void store32(HostAddr a, uint32_t v) { bench::store(a, v); }
uint16_t load16(HostAddr a) { return bench::load<uint16_t>(a); }
void store16(HostAddr a, uint16_t v) { bench::store(a, v); }
uint8_t load8(HostAddr a) { return bench::load<uint8_t>(a); }
void store8(HostAddr a, uint8_t v) { bench::store(a, v); }

void* native_pointer(HostAddr a) {
  if (bench::fence != nullptr)
    if (void* copy = bench::fence->copy_of(a)) return copy;
  return active_machine().memory().bytes(a, 1).data();
}

HostAddr address_of(const void* p) {
  if (bench::fence != nullptr)
    if (const auto a = bench::fence->chip_address(p)) return *a;
  auto& memory = active_machine().memory();
  const auto* byte = static_cast<const uint8_t*>(p);
  for (const auto& [region, bytes] : {std::pair{bench::Memory::kRam, memory.ram()},
                                      std::pair{bench::Memory::kFlash, memory.flash()}}) {
    if (byte >= bytes.data() && byte < bytes.data() + bytes.size())
      return region.base + static_cast<HostAddr>(byte - bytes.data());
  }
  return memory.open_window(const_cast<uint8_t*>(byte));
}

uint64_t call_words(HostAddr fn, const uint32_t* words, unsigned count) {
  // The host works on chip memory: it sees the values as the routine left them, and the
  // routine sees what the host wrote.
  if (bench::fence != nullptr) bench::fence->to_chip();
  const uint64_t r = active_machine().host().call(
      fn, bench::CallArgs([words, count](unsigned i) { return i < count ? words[i] : 0u; }));
  if (bench::fence != nullptr) bench::fence->from_chip();
  return r;
}

}  // namespace mxr::backend
