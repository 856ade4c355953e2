// A stopped call: what the bench saw go wrong, where.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mxr::bench {

enum class FaultKind {
  // Memory and the SFR window.
  UnmappedRead,
  UnmappedWrite,
  AccessOutsideMemory,
  SubWordSfrRead,
  SubWordSfrWrite,
  UnmodelledSfrRead,
  UnmodelledSfrWrite,
  ReadOnlySfrWrite,
  TooManyNativeBuffers,
  // A peripheral asked for what the bench does not model, or reconfigured while on.
  NotModelled,
  ReconfiguredWhileOn,
  // The host's services.
  NoHostService,
  UnterminatedText,
  // The routine's run.
  Hang,
  FetchOutsideRoutine,
  ReadOutsideFence,
  WriteOutsideFence,
  AccessOutsideFence,
  StoppedBeforeReturning,
  CalleeSavedChanged,
  StoppedByDebugger,
  // CPU exceptions.
  AddressErrorOnLoad,
  AddressErrorOnStore,
  Syscall,
  Break,
  CoprocessorUnusable,
  InvalidInstruction,
  IntegerOverflow,
  Trap,
  CpuException,  // another exception code
  // The emulator itself failed.
  EmulatorError,
};

// The kind in words, as reports show it when a raise gives no words of its own: "hang",
// "unmapped read", "read outside fence", ...
std::string_view fault_kind_name(FaultKind kind);

struct Fault {
  FaultKind kind = FaultKind::Hang;
  std::string what;     // the kind in words: its name, or the raise's own ("ADC scanning not modelled")
  uint32_t address = 0;
  uint32_t pc = 0;      // 0 when the engine has no program counter (native)
  std::string routine;
  std::string detail;
  uint64_t instructions = 0;  // retired before the stop, where the engine counts them

  std::string report() const;
};

class FaultError : public std::runtime_error {
 public:
  explicit FaultError(Fault f);
  const Fault& fault() const { return fault_; }
  Fault& fault() { return fault_; }

 private:
  Fault fault_;
};

// A fault of a kind at an address, in the kind's own words or in `what`.
Fault make_fault(FaultKind kind, uint32_t address, std::string detail = {}, std::string what = {});
// Throws a FaultError of the given kind at an address.
[[noreturn]] void raise_fault(FaultKind kind, uint32_t address, std::string detail = {});
// The same, in words of its own (a peripheral's "ADC scanning not modelled").
[[noreturn]] void raise_fault(FaultKind kind, std::string what, uint32_t address, std::string detail = {});

}  // namespace mxr::bench
