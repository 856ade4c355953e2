/*
 * Turns a problem found by the bench into a FaultError that carries a structured Fault and a
 * one-line text. raise_fault() has make_fault() fill in the kind, words, address and detail, then
 * throws; the FaultError constructor calls report() for the text that what() returns. The pc,
 * routine and instruction count keep their defaults here, and the mutable fault() lets a catcher
 * fill them in.
 */
#include "bench/core/fault.hpp"

#include <cstdio>

namespace mxr::bench {

std::string_view fault_kind_name(FaultKind kind) {
  // There is no default case, so a compiler can warn when a new kind has no words; the return
  // after the switch covers a value outside the enumerators.
  switch (kind) {
    case FaultKind::UnmappedRead: return "unmapped read";
    case FaultKind::UnmappedWrite: return "unmapped write";
    case FaultKind::AccessOutsideMemory: return "access outside memory";
    case FaultKind::SubWordSfrRead: return "sub-word SFR read";
    case FaultKind::SubWordSfrWrite: return "sub-word SFR write";
    case FaultKind::UnmodelledSfrRead: return "unmodelled SFR read";
    case FaultKind::UnmodelledSfrWrite: return "unmodelled SFR write";
    case FaultKind::ReadOnlySfrWrite: return "write to read-only SFR";
    case FaultKind::TooManyNativeBuffers: return "too many native buffers handed to the host";
    case FaultKind::NotModelled: return "not modelled";
    case FaultKind::ReconfiguredWhileOn: return "reconfigured while on";
    case FaultKind::NoHostService: return "no host service";
    case FaultKind::UnterminatedText: return "text without terminator";
    case FaultKind::Hang: return "hang";
    case FaultKind::FetchOutsideRoutine: return "fetch outside routine";
    case FaultKind::ReadOutsideFence: return "read outside fence";
    case FaultKind::WriteOutsideFence: return "write outside fence";
    case FaultKind::AccessOutsideFence: return "access outside fence";
    case FaultKind::StoppedBeforeReturning: return "stopped before returning";
    case FaultKind::StoppedByDebugger: return "stopped by the debugger";
    case FaultKind::CalleeSavedChanged: return "callee-saved register changed";
    case FaultKind::AddressErrorOnLoad: return "address error on load";
    case FaultKind::AddressErrorOnStore: return "address error on store";
    case FaultKind::Syscall: return "syscall";
    case FaultKind::Break: return "break";
    case FaultKind::CoprocessorUnusable: return "coprocessor unusable";
    case FaultKind::InvalidInstruction: return "invalid instruction";
    case FaultKind::IntegerOverflow: return "integer overflow";
    case FaultKind::Trap: return "trap";
    case FaultKind::CpuException: return "cpu exception";
    case FaultKind::EmulatorError: return "emulator stopped";
  }
  return "fault";
}

std::string Fault::report() const {
  char where[64];
  // The text takes 37 characters and a terminator, so it fits the buffer.
  std::snprintf(where, sizeof where, " at address 0x%08X, pc 0x%08X", address, pc);
  // An empty routine shows as a question mark: a Hang made for address 0x10 alone reads "?: hang
  // at address 0x00000010, pc 0x00000000".
  std::string r = (routine.empty() ? std::string("?") : routine) + ": " + what + where;
  if (!detail.empty()) r += " (" + detail + ")";
  return r;
}

// The base is built before fault_, so report() reads f before it is moved from. what() keeps that
// text: later changes through fault() show only in a new report().
FaultError::FaultError(Fault f) : std::runtime_error(f.report()), fault_(std::move(f)) {}

Fault make_fault(FaultKind kind, uint32_t address, std::string detail, std::string what) {
  Fault f;
  f.kind = kind;
  f.what = what.empty() ? std::string(fault_kind_name(kind)) : std::move(what);
  f.address = address;
  f.detail = std::move(detail);
  return f;
}

void raise_fault(FaultKind kind, uint32_t address, std::string detail) {
  throw FaultError(make_fault(kind, address, std::move(detail)));
}

void raise_fault(FaultKind kind, std::string what, uint32_t address, std::string detail) {
  throw FaultError(make_fault(kind, address, std::move(detail), std::move(what)));
}

}  // namespace mxr::bench
