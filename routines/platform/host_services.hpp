// The host services as routines call them: typed calls by slot (contract/host.hpp). A slot
// is read at each use.
#pragma once

#include "backend.hpp"
#include "contract/host.hpp"
#include "option_s.hpp"

namespace mxr {

using host::Slot;
using host::kPortClearRegister;
using host::kPortSetRegister;

// The word in a slot.
MXR_INLINE HostAddr slot_word(Slot s) {
  return backend::load32(host::slot_address(s));
}

template <class R, class... A>
MXR_INLINE R call_slot(Slot s, A... args) {
  return backend::call<R>(slot_word(s), args...);
}

MXR_INLINE void DelayUs(uint32_t count) { call_slot<void>(Slot::DelayUs, count); }
MXR_INLINE void ConfigurePin(int32_t pin, int32_t mode, int32_t option) {
  call_slot<void>(Slot::ConfigurePin, pin, mode, option);
}
MXR_INLINE HostAddr PinPortRegister(int32_t pin, int32_t selector) {
  return call_slot<HostAddr>(Slot::PinPortRegister, pin, selector);
}
MXR_INLINE int32_t PinBitNumber(int32_t pin) { return call_slot<int32_t>(Slot::PinBitNumber, pin); }
MXR_INLINE void PrintText(const char* text) { call_slot<void>(Slot::PrintText, text); }
MXR_INLINE void FormatInteger(char* buffer, long long int value, int32_t base) {
  call_slot<void>(Slot::FormatInteger, buffer, value, base);
}
MXR_INLINE HostAddr AllocateMemory(uint32_t size) {
  return call_slot<HostAddr>(Slot::AllocateMemory, size);
}

// Slot 18 holds the address of the host variable that holds the current fill-rectangle
// routine; both are read at each use, so the host may change the routine between calls.
MXR_INLINE HostAddr DrawRectangleHook() { return slot_word(Slot::DrawRectangleHook); }
MXR_INLINE void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  backend::call<void>(backend::load32(DrawRectangleHook()), x1, y1, x2, y2, colour);
}
// A triangle's runs, one per row from y to last (y <= last) through the current fill
// routine, both words of slot 18 read for each: (low, row, high, row, colour) between the
// two edges' ends on the row, both edges starting on row y; after row end, unless it is
// last, the second edge turns toward the first's end vertex (run_fill.hpp,
// backend::fill_runs).
MXR_INLINE void FillRuns(EdgeWalk first, EdgeWalk second, uint32_t colour, int32_t y,
                         int32_t end, int32_t last) {
  backend::fill_runs<host::slot_address(Slot::DrawRectangleHook)>(first, second, colour, y, end,
                                                                   last);
}
// One pixel: the fill routine with equal corners.
MXR_INLINE void PlotPixel(int32_t x, int32_t y, uint32_t colour) {
  FillRectangle(x, y, x, y, colour);
}
MXR_INLINE void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                         uint32_t colour) {
  call_slot<void>(Slot::DrawLine, x1, y1, x2, y2, width, colour);
}

MXR_INLINE FloatBits FloatMul(FloatBits a, FloatBits b) {
  return call_slot<FloatBits>(Slot::FloatMul, a, b);
}
MXR_INLINE FloatBits FloatAdd(FloatBits a, FloatBits b) {
  return call_slot<FloatBits>(Slot::FloatAdd, a, b);
}
MXR_INLINE FloatBits FloatSub(FloatBits a, FloatBits b) {
  return call_slot<FloatBits>(Slot::FloatSub, a, b);
}
MXR_INLINE FloatBits FloatDiv(FloatBits a, FloatBits b) {
  return call_slot<FloatBits>(Slot::FloatDiv, a, b);
}
// -1 when a < b, another value otherwise.
MXR_INLINE int32_t FloatCompare(FloatBits a, FloatBits b) {
  return call_slot<int32_t>(Slot::FloatCompare, a, b);
}
MXR_INLINE long long int FloatToInt(FloatBits a) {
  return call_slot<long long int>(Slot::FloatToInt, a);
}
MXR_INLINE FloatBits IntToFloat(long long int v) {
  return call_slot<FloatBits>(Slot::IntToFloat, v);
}
MXR_INLINE FloatBits FloatFromBits(uint32_t pattern) {
  return call_slot<FloatBits>(Slot::FloatFromBits, pattern);
}

// Data slots.
MXR_INLINE HostAddr MemWordPtr() { return slot_word(Slot::MemWordPtr); }
MXR_INLINE const option_s* OptionsPtr() {
  return backend::object_at<const option_s>(slot_word(Slot::OptionsPtr));
}
MXR_INLINE HostAddr HResPtr() { return slot_word(Slot::HResPtr); }
MXR_INLINE HostAddr VResPtr() { return slot_word(Slot::VResPtr); }

}  // namespace mxr
