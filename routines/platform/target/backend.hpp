// Target back-end: the chip itself. Absolute addresses are volatile memory, host services
// are plain O32 calls through the addresses the host table holds.
#pragma once

#include "../abi.hpp"
#include "../run_fill.hpp"

namespace mxr::backend {

MXR_INLINE uint32_t load32(HostAddr a) { return *reinterpret_cast<volatile uint32_t*>(a); }
MXR_INLINE void store32(HostAddr a, uint32_t v) { *reinterpret_cast<volatile uint32_t*>(a) = v; }
MXR_INLINE uint16_t load16(HostAddr a) { return *reinterpret_cast<volatile uint16_t*>(a); }
MXR_INLINE void store16(HostAddr a, uint16_t v) { *reinterpret_cast<volatile uint16_t*>(a) = v; }
MXR_INLINE uint8_t load8(HostAddr a) { return *reinterpret_cast<volatile uint8_t*>(a); }
MXR_INLINE void store8(HostAddr a, uint8_t v) { *reinterpret_cast<volatile uint8_t*>(a) = v; }

// A host object (option record, host word) at an address the host handed out.
template <class T>
MXR_INLINE T* object_at(HostAddr a) {
  return reinterpret_cast<T*>(a);
}

// The chip address of routine memory (a buffer in the routine's stack frame).
MXR_INLINE HostAddr address_of(const void* p) {
  return static_cast<HostAddr>(reinterpret_cast<uintptr_t>(p));
}

// The processor's divide: div truncates toward zero and never traps (the build leaves out
// the zero-divisor check).
MXR_INLINE int32_t divide(int32_t n, int32_t d) { return n / d; }

// A triangle's runs, rows y to last (y <= last as rows are counted, wrapping): one call
// each of the fill routine whose address is in the host word that the word at kHookSlot
// points at, both words read for every row, with (low, row, high, row, colour), low and
// high the two edges' ends on the row in order. After row end, unless it is last, the
// second edge turns: it goes on from its end vertex to the first's, as v1-v2 follows
// v0-v1 beside v0-v2.
// Written out because the compiler reads each quotient right after its divide, so the
// two divides' latencies (up to 34 cycles each) add to the row's other work, and it puts
// the loop test and register reloads between each call and the next divide. Here the
// rows are pipelined: while row k's run is prepared and handed to the host, row k + 1's
// divides run, the first issued as the call before returns and the second as soon as
// the first quotient is read; the second quotient is read in the call's delay slot, into
// a register the call keeps (HI/LO do not survive it). A row then costs its two divides
// and the call. The last row's divides for the row after it are issued and never read.
// The call gets a 24-byte frame of its own, for its argument area and the colour at 16;
// the first edge's x and dx, the colour, end and last are read from memory, outside that
// frame, so that the loop's registers all survive the call.
template <HostAddr kHookSlot>
MXR_INLINE void fill_runs(EdgeWalk first, EdgeWalk second, uint32_t colour, int32_t y,
                          int32_t end, int32_t last) {
  const int32_t x0 = first.x, dx0 = first.dx, dy0 = first.dy;
  int32_t s0 = dx0, s1 = second.dx;  // the next row's numerators
  int32_t b = x0, q = 0;  // this row's first end and second quotient (s = 0 on the first row)
  __asm__ volatile(
      ".set push\n\t.set noreorder\n\t.set nomacro\n\t"
      "lw    $t4, %[last]\n\t"  // last, for the turn test (loaded again after each call)
      "b     1f\n\t"
      " div  $0, %[s0], %[dy0]\n"  // the next row's first end
      "3:\n\t"  // this row ends its section: the second edge turns, unless it is the last
      "beq   %[y], $t4, 4f\n\t"
      " addu %[x1], %[x1], %[dx1]\n\t"
      "subu  %[dx1], $t0, %[dx1]\n\t"
      "subu  %[dy1], %[dy0], %[dy1]\n\t"
      "b     4f\n\t"
      " move %[s1], $0\n"
      "1:\n\t"
      "lw    $t0, %[dx0]\n\t"
      "lw    $t3, %[end]\n\t"
      "addu  $a0, %[q], %[x1]\n\t"  // this row's second end
      "beq   %[y], $t3, 3b\n\t"
      " addu %[s0], %[s0], $t0\n"
      "4:\n\t"
      "lw    $t1, %[x0]\n\t"
      "mflo  $t5\n\t"  // the next row's first quotient
      "div   $0, %[s1], %[dy1]\n\t"  // and its second
      "addu  %[s1], %[s1], %[dx1]\n\t"
      "lui   $t9, %%hi(%[slot])\n\t"
      "lw    $t9, %%lo(%[slot])($t9)\n\t"
      "slt   $t8, %[b], $a0\n\t"
      "move  $a2, %[b]\n\t"
      "movn  $a2, $a0, $t8\n\t"  // the greater end
      "lw    $t9, 0($t9)\n\t"
      "movn  $a0, %[b], $t8\n\t"  // the lesser
      "addu  %[b], $t5, $t1\n\t"  // the next row's first end
      "lw    $t2, %[colour]\n\t"
      "move  $a1, %[y]\n\t"
      "move  $a3, %[y]\n\t"
      "addiu $sp, $sp, -24\n\t"
      "sw    $t2, 16($sp)\n\t"
      "jalr  $t9\n\t"  // this row's run
      " mflo %[q]\n\t"  // the next row's second quotient
      "div   $0, %[s0], %[dy0]\n\t"  // the first end of the row after it
      "addiu $sp, $sp, 24\n\t"
      "lw    $t4, %[last]\n\t"
      "bne   %[y], $t4, 1b\n\t"
      " addiu %[y], %[y], 1\n\t"
      ".set pop"
      : [s0] "+d"(s0), [s1] "+d"(s1), [x1] "+d"(second.x), [dx1] "+d"(second.dx),
        [dy1] "+d"(second.dy), [y] "+d"(y), [b] "+d"(b), [q] "+d"(q)
      : [dy0] "d"(dy0), [x0] "m"(x0), [dx0] "m"(dx0), [colour] "m"(colour), [end] "m"(end),
        [last] "m"(last), [slot] "i"(kHookSlot)
      : "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "$10", "$11", "$12", "$13", "$14",
        "$15", "$24", "$25", "$31", "hi", "lo", "memory");
}

// The first 64-bit value (two words) from s on, below end, that differs in either word
// from the one at the same place from d; end when none does. end - s spans a multiple of
// four values. Written out because the compiler neither unrolls this walk nor fills the
// delay slots of its compare branches, which leaves it 9 to 10 instructions a value
// where these take 6.75: four values a round, the loads of each ahead of its branches,
// the next round's first load in the delay slot of the loop's branch-likely.
MXR_INLINE const uint32_t* first_differing_value(const uint32_t* s, const uint32_t* d,
                                                 const uint32_t* end) {
  if (s == end) return s;
  uint32_t s_lo, d_lo, s_hi, d_hi;
#define MXR_VALUE(k, found)                            \
  "lw    %[d_lo], " #k "*8(%[d])\n\t"                  \
  "lw    %[s_hi], " #k "*8+4(%[s])\n\t"                \
  "bne   %[s_lo], %[d_lo], " found "\n\t"               \
  " lw   %[d_hi], " #k "*8+4(%[d])\n\t"                \
  "bne   %[s_hi], %[d_hi], " found "\n\t"
  __asm__(
      ".set push\n\t.set noreorder\n\t"
      "lw    %[s_lo], 0(%[s])\n"
      "1:\n\t"
      MXR_VALUE(0, "5f") " lw   %[s_lo], 8(%[s])\n\t"
      MXR_VALUE(1, "4f") " lw   %[s_lo], 16(%[s])\n\t"
      MXR_VALUE(2, "3f") " lw   %[s_lo], 24(%[s])\n\t"
      MXR_VALUE(3, "2f") " addiu %[d], %[d], 32\n\t"
      "addiu %[s], %[s], 32\n\t"
      "bnel  %[s], %[end], 1b\n\t"
      " lw   %[s_lo], 0(%[s])\n\t"
      "b     5f\n\t"
      " nop\n"
      "2:\n\t"
      "addiu %[s], %[s], 8\n"  // a round's fourth value differs
      "3:\n\t"
      "addiu %[s], %[s], 8\n"  // its third
      "4:\n\t"
      "addiu %[s], %[s], 8\n"  // its second
      "5:\n\t"
      ".set pop"
      : [s] "+r"(s), [d] "+r"(d), [s_lo] "=&r"(s_lo), [d_lo] "=&r"(d_lo), [s_hi] "=&r"(s_hi),
        [d_hi] "=&r"(d_hi)
      : [end] "r"(end)
      : "memory");
#undef MXR_VALUE
  return s;
}

// The order of two counted strings whose lengths l1 and l2 are given: the difference of
// their first differing text bytes (1 to the smaller length, as unsigned numbers), or
// l1 - l2 when there is none; negative when s1 sorts first. Written out because the
// compiler builds -1/0/1 and copies both pointers before the first byte, which most
// comparisons never get past: these decide there in 10 instructions, with the pointers
// copied only when the first bytes are equal, and walk each further byte in 6 (the next
// byte of s1 loaded in the delay slot of a branch-likely, so no byte past the smaller
// length is read).
MXR_INLINE int32_t text_order(const unsigned char* s1, uint32_t l1, const unsigned char* s2,
                              uint32_t l2) {
  uint32_t order, c2;
  const unsigned char *p, *q, *end;
  __asm__(
      ".set push\n\t.set noreorder\n\t"
      "sltu  %[p], %[l2], %[l1]\n\t"
      "move  %[end], %[l1]\n\t"
      "movn  %[end], %[l2], %[p]\n\t"
      "beqz  %[end], 7f\n\t"
      " addu %[end], %[s1], %[end]\n\t"
      "lbu   %[order], 1(%[s1])\n\t"
      "lbu   %[c2], 1(%[s2])\n\t"
      "bne   %[order], %[c2], 8f\n\t"
      " addiu %[p], %[s1], 1\n\t"
      "addiu %[q], %[s2], 1\n"
      "1:\n\t"
      "bnel  %[p], %[end], 2f\n\t"
      " lbu  %[order], 1(%[p])\n"
      "7:\n\t"
      "b     9f\n\t"
      " subu %[order], %[l1], %[l2]\n"
      "2:\n\t"
      "lbu   %[c2], 1(%[q])\n\t"
      "addiu %[p], %[p], 1\n\t"
      "beq   %[order], %[c2], 1b\n\t"
      " addiu %[q], %[q], 1\n"
      "8:\n\t"
      "subu  %[order], %[order], %[c2]\n"
      "9:\n\t"
      ".set pop"
      : [order] "=&r"(order), [c2] "=&r"(c2), [p] "=&r"(p), [q] "=&r"(q), [end] "=&r"(end)
      : [s1] "r"(s1), [l1] "r"(l1), [s2] "r"(s2), [l2] "r"(l2)
      : "memory");
  return static_cast<int32_t>(order);
}

// Sends the bytes from p up to end (p < end) through a serial port polled by status: each
// byte is written to the data register, the status register is read until it shows
// `done` (no time limit), and the data register is read once and dropped. Written out
// because the compiler tests for the last byte and steps the pointer after the wait;
// here both happen, and the next byte is loaded, while a byte shifts, so only the read of
// the data register lies between the poll that sees `done` and the next write. At one
// cycle a word the polls read the status 4, 8, 12 and 16 cycles after the write: a byte
// that takes 16 (SPI at SCK = PBCLK / 2) is seen out on the cycle it ends, and the next
// write follows 5 cycles later.
template <HostAddr kData, HostAddr kStatus, uint32_t kDone>
MXR_INLINE void send_bytes_polled(const unsigned char* p, const unsigned char* end) {
  constexpr HostAddr kBase = kData & 0xFFFF0000u;
  static_assert((kStatus & 0xFFFF0000u) == kBase && (kData & 0x8000u) == 0 &&
                    (kStatus & 0x8000u) == 0 && kDone <= 0xFFFF,
                "the two registers share one base; offsets and mask fit the immediates");
  uint32_t next, seen;
  __asm__ volatile(
      ".set push\n\t.set noreorder\n\t"
      "b     2f\n\t"
      " lbu  %[next], 0(%[p])\n"
      "1:\n\t"
      "lw    %[seen], %[status](%[base])\n\t"
      "andi  %[seen], %[seen], %[done]\n\t"
      "beqz  %[seen], 1b\n\t"
      " nop\n\t"
      "lw    %[seen], %[data](%[base])\n"
      "2:\n\t"
      "sw    %[next], %[data](%[base])\n\t"
      "addiu %[p], %[p], 1\n\t"
      "bnel  %[p], %[end], 1b\n\t"
      " lbu  %[next], 0(%[p])\n"  // annulled after the last byte: none past end is read
      "3:\n\t"                     // the last byte
      "lw    %[seen], %[status](%[base])\n\t"
      "andi  %[seen], %[seen], %[done]\n\t"
      "beqz  %[seen], 3b\n\t"
      " nop\n\t"
      "lw    %[seen], %[data](%[base])\n\t"
      ".set pop"
      : [p] "+r"(p), [next] "=&r"(next), [seen] "=&r"(seen)
      : [end] "r"(end), [base] "r"(kBase), [data] "i"(kData & 0xFFFF),
        [status] "i"(kStatus & 0xFFFF), [done] "i"(kDone)
      : "memory");
}

// Exchanges the bytes from a on, below a_end, with as many from b on, four a round
// through unaligned word loads and stores (little-endian: lwr/swr at a word's first byte,
// lwl/swl at its last), and leaves a and b past them; a_end - a is a multiple of four, 0
// included. A load reads the whole aligned words around the four bytes it moves (up to
// three bytes before and after them), so the caller keeps those words inside memory it
// may read. Written out because the compiler moves such bytes one at a time, two loads
// and two stores each, where a round of these costs 11 instructions for four.
MXR_INLINE void exchange_words(unsigned char*& a, unsigned char*& b, const unsigned char* a_end) {
  uint32_t wa, wb;
  __asm__(
      ".set push\n\t.set noreorder\n\t"
      "beq   %[a], %[end], 2f\n\t"
      " nop\n"
      "1:\n\t"
      "lwr   %[wa], 0(%[a])\n\t"
      "lwl   %[wa], 3(%[a])\n\t"
      "lwr   %[wb], 0(%[b])\n\t"
      "lwl   %[wb], 3(%[b])\n\t"
      "swr   %[wa], 0(%[b])\n\t"  // wa first: wb's load has not landed yet
      "swl   %[wa], 3(%[b])\n\t"
      "swr   %[wb], 0(%[a])\n\t"
      "swl   %[wb], 3(%[a])\n\t"
      "addiu %[a], %[a], 4\n\t"
      "bne   %[a], %[end], 1b\n\t"
      " addiu %[b], %[b], 4\n"
      "2:\n\t"
      ".set pop"
      : [a] "+r"(a), [b] "+r"(b), [wa] "=&r"(wa), [wb] "=&r"(wb)
      : [end] "r"(a_end)
      : "memory");
}

// Calls the host routine at fn with the O32 soft-float convention.
template <class R, class... A>
MXR_INLINE R call(HostAddr fn, A... args) {
  return reinterpret_cast<R (*)(A...)>(fn)(args...);
}

// The lines of one frame from a camera with an 8-bit parallel output (the byte in bits
// 7:0 of a port, line valid and the pixel clock at LineValidBit and ClockBit of it, the
// frame sync at SyncBit of the port SyncOffset bytes away), from just after the sync has
// fallen, pair after pair from before + 2 on, each pair swapped: until the sync reads
// high, a line awaited (the sync read before line valid in each poll) and then, while
// line valid reads high before each pair, a pair taken: its first byte read, a rising and
// a falling clock edge awaited, the second byte read, two more edges. Each byte is read
// by a load of its own at least three instructions after the read that found line valid
// high or the clock low, since a camera's byte may settle after those edges. Returns 0
// when the sync read high, -1 when a wait ran out (LinePolls + 1 polls for a line; for a
// clock edge its first poll and 65,535 more) and -2 when another pair came after the one
// at last; before is then the last pair stored.
// Written out because compiled, each wait carries its poll count and the pair its
// capacity test (24 instructions a pair, 12 a byte), and the moments that decide the
// fastest clock caught (from a clock edge seen to the next wait's first poll) are long.
// Here a pair is 21 instructions when every wait finds its level at its first poll: a
// wait is a load, a shift of the clock to the sign bit and a branch-and-link that is not
// taken, the loads sit in delay slots, the capacity is the loop's bound and the counted
// retries are two loops (one a level) the waits branch and link to, which return after
// loading again what the wait's delay slot loaded. The next pair's line valid read, its
// first byte and the clock's first two polls are loaded before line valid and the
// capacity are decided, and the read that finds a line's line valid high is its first
// pair's test.
template <int SyncOffset, unsigned SyncBit, unsigned LineValidBit, unsigned ClockBit, int32_t LinePolls>
MXR_INLINE int32_t camera_frame(unsigned char*& before, const unsigned char* last, HostAddr port) {
  static_assert(SyncBit < 16 && LineValidBit < 16 && ClockBit < 32 && LinePolls % 0x10000 == 0);
  int32_t status;  // also the shifted first poll of a wait
  uint32_t v, w, x, polls, link;
  __asm__(
      ".set push\n\t.set noreorder\n\t"
      "b     3f\n\t"
      " move %[link], $31\n"  // the waits' branch-and-link uses it
      "0:\n\t"  // a pair: its first byte and the clock's first two polls read
      "sb    %[v], 3(%[p])\n\t"  // stored before its first wait, as it is when that wait runs out
      "bgezal %[status], 4f\n\t"  // the clock read low: until it rises
      " addiu %[p], %[p], 2\n\t"
      "sll   %[status], %[w], %[to_sign]\n\t"
      "bltzal %[status], 7f\n\t"  // high: until it falls
      " lw   %[w], 0(%[port])\n\t"  // the second byte
      "sb    %[w], 0(%[p])\n\t"
      "lw    %[w], 0(%[port])\n\t"
      "sll   %[status], %[w], %[to_sign]\n\t"
      "bgezal %[status], 4f\n\t"
      " lw   %[w], 0(%[port])\n\t"
      "sll   %[status], %[w], %[to_sign]\n\t"
      "bltzal %[status], 7f\n\t"
      " lw   %[w], 0(%[port])\n"  // line valid, before every pair
      "8:\n\t"  // the next pair's first byte and clock polls are read while the test decides
      "lw    %[v], 0(%[port])\n\t"
      "lw    %[x], 0(%[port])\n\t"
      "andi  %[polls], %[w], %[valid]\n\t"
      "beq   %[p], %[last], 6f\n\t"  // full
      " sll  %[status], %[x], %[to_sign]\n\t"
      "bnez  %[polls], 0b\n\t"
      " lw   %[w], 0(%[port])\n"
      "3:\n\t"  // until a line starts, or the frame ends
      "lui   %[polls], %[line_polls]\n\t"
      "lw    %[w], %[sync_offset](%[port])\n"
      "5:\n\t"
      "andi  %[status], %[w], %[sync]\n\t"
      "bnez  %[status], 10f\n\t"  // the frame has ended
      " lw   %[w], 0(%[port])\n\t"
      "andi  %[status], %[w], %[valid]\n\t"
      "bnez  %[status], 8b\n\t"  // its first pair's test is this read
      " addiu %[polls], %[polls], -1\n\t"
      "bgez  %[polls], 5b\n\t"
      " lw   %[w], %[sync_offset](%[port])\n\t"
      "b     9f\n\t"
      " addiu %[status], $0, -1\n"
      "4:\n\t"  // a wait's retries, from the load in its delay slot: until the clock is high
      "ori   %[polls], $0, 0xffff\n"
      "1:\n\t"
      "sll   %[x], %[w], %[to_sign]\n\t"
      "bltz  %[x], 2f\n\t"
      " addiu %[polls], %[polls], -1\n\t"
      "bnez  %[polls], 1b\n\t"
      " lw   %[w], 0(%[port])\n\t"
      "b     9f\n\t"
      " addiu %[status], $0, -1\n"
      "7:\n\t"  // until it is low
      "ori   %[polls], $0, 0xffff\n"
      "1:\n\t"
      "sll   %[x], %[w], %[to_sign]\n\t"
      "bgez  %[x], 2f\n\t"
      " addiu %[polls], %[polls], -1\n\t"
      "bnez  %[polls], 1b\n\t"
      " lw   %[w], 0(%[port])\n\t"
      "b     9f\n\t"
      " addiu %[status], $0, -1\n"
      "2:\n\t"  // back after the wait's branch-and-link and its delay slot, with the
      "jr    $31\n\t"  // load that slot made done again after the edge
      " lw   %[w], 0(%[port])\n"
      "6:\n\t"  // full: -2 if another pair comes, else the line has ended
      "bnez  %[polls], 9f\n\t"
      " addiu %[status], $0, -2\n\t"
      "b     3b\n\t"
      " nop\n"
      "10:\n\t"
      "move  %[status], $0\n"
      "9:\n\t"
      "move  $31, %[link]\n\t"
      ".set pop"
      : [p] "+r"(before), [status] "=&r"(status), [v] "=&r"(v), [w] "=&r"(w), [x] "=&r"(x),
        [polls] "=&r"(polls), [link] "=&r"(link)
      : [last] "r"(last), [port] "r"(port), [sync_offset] "i"(SyncOffset), [sync] "i"(1u << SyncBit),
        [valid] "i"(1u << LineValidBit), [to_sign] "i"(31 - ClockBit), [line_polls] "i"(LinePolls >> 16)
      : "memory");
  return status;
}

}  // namespace mxr::backend
