// What only the emulated engine can show: where the code runs, exact costs, the memory
// fence, and host calls made by real O32 machine code. Each test runs at two seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bench/bench.hpp"
#include "bench/core/fault.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/engines/native.hpp"
#include "bench/host/layout.hpp"
#include "tests/emulated/code/addresses.hpp"
#include "tests/emulated/test_code.hpp"

namespace mxr::test {
namespace {

using namespace bench;

class Emulated : public ::testing::TestWithParam<uint64_t> {
 protected:
  Bench bench_{Pinout::Pin28, make_engine(GetParam())};
  Bench& b() { return bench_; }
  EmulatedEngine& engine() { return static_cast<EmulatedEngine&>(b().engine()); }

  static std::unique_ptr<Engine> make_engine(uint64_t seed) {
    EmulatedOptions options;
    options.seed = seed;
    return std::make_unique<EmulatedEngine>(options);
  }
  RunResult run(const std::string& function, const std::vector<HostValue>& args = {}) {
    return engine().run_code(b(), function, test_code(function), args);
  }
  // The address of an offset into the code of the last call.
  uint32_t at(uint32_t offset) { return engine().last_load_address() + offset; }

  Fault fault_of(const std::string& function, const std::vector<HostValue>& args) {
    try {
      run(function, args);
    } catch (const FaultError& e) {
      return e.fault();
    }
    ADD_FAILURE() << function << " was not stopped";
    return {};
  }
};

TEST_P(Emulated, EachCallLoadsTheBytesAloneAtAFreshWordAlignedAddress) {
  std::vector<uint32_t> addresses;
  for (const char* routine : {"intconv", "npins", "autorun"}) {
    const std::vector<HostValue> args =
        std::string(routine) == "intconv" ? std::vector{b().new_counted({1}), b().new_int(0)}
                                          : std::vector<HostValue>{};
    b().call(routine, args);
    const uint32_t a = engine().last_load_address();
    EXPECT_EQ(a % 4, 0u);
    EXPECT_GE(a, layout::kCodeBase);
    EXPECT_LE(a + 20, layout::kCodeEnd);
    EXPECT_NE(a, test_code::kImageBase);  // where the image was linked
    addresses.push_back(a);
  }
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(std::unique(addresses.begin(), addresses.end()), addresses.end());

  // Only the last routine's 20 bytes are left in the code area.
  auto area = b().memory().bytes(layout::kCodeBase, layout::kCodeEnd - layout::kCodeBase);
  const uint32_t last = engine().last_load_address() - layout::kCodeBase;
  EXPECT_TRUE(std::all_of(area.begin(), area.begin() + last, [](uint8_t c) { return c == 0; }));
  EXPECT_TRUE(std::all_of(area.begin() + last + 20, area.end(), [](uint8_t c) { return c == 0; }));
}

TEST_P(Emulated, DifferentSeedsLoadAtDifferentAddresses) {
  b().call("autorun");
  Bench other(Pinout::Pin28, make_engine(GetParam() + 100));
  other.call("autorun");
  EXPECT_NE(engine().last_load_address(),
            static_cast<EmulatedEngine&>(other.engine()).last_load_address());
}

TEST_P(Emulated, ARoutineStaysPlacedUntilItsBytesItsSeedOrItsAddressChange) {
  b().call("autorun");
  const uint32_t first = engine().last_load_address();
  EXPECT_EQ(b().call("autorun").instructions, 5u);
  EXPECT_EQ(engine().last_load_address(), first);

  // Bytes overwritten in place are placed again: the call runs the routine, not them.
  std::memset(b().memory().bytes(first, 20).data(), 0, 20);
  EXPECT_EQ(b().call("autorun").instructions, 5u);
  EXPECT_NE(engine().last_load_address(), first);

  // A new seed places it where a fresh engine of that seed does.
  engine().options().seed = GetParam() + 100;
  b().call("autorun");
  Bench fresh(Pinout::Pin28, make_engine(GetParam() + 100));
  fresh.call("autorun");
  EXPECT_EQ(engine().last_load_address(), static_cast<EmulatedEngine&>(fresh.engine()).last_load_address());

  engine().options().load_address = layout::kCodeBase + 0x100;
  b().call("autorun");
  EXPECT_EQ(engine().last_load_address(), layout::kCodeBase + 0x100);
}

// The fast profile's rule: one cycle an instruction, plus its fetch's wait states.
TEST_P(Emulated, CostIsRetiredInstructionsEachWaitingItsFetch) {
  b().chip().set_timing(bench::TimingProfile::fast());
  // autorun is five straight-line instructions.
  const CallResult r = b().call("autorun");
  EXPECT_EQ(r.instructions, 5u);
  EXPECT_EQ(r.cycles, 5u);

  uint64_t seen = 0;
  b().chip().sfr().add(Register{"PROBE", sfr::kSfrBase, false, [&] {
                                  seen = b().clock().now();
                                  return 0x5Au;
                                }, {}});
  bench::TimingProfile timing = bench::TimingProfile::fast();
  for (uint32_t wait : {0u, 2u}) {
    timing.flash_wait = wait;
    b().chip().set_timing(timing);
    const uint64_t start = b().clock().now();
    // read_sfr: lw, move, then the SFR load as the third instruction; five in all. The
    // load makes its access once its own fetch is done.
    const RunResult run_result = run("read_sfr", {b().new_int(sfr::kSfrBase)});
    EXPECT_EQ(run_result.value, 0x5Au);
    EXPECT_EQ(run_result.instructions, 5u);
    EXPECT_EQ(seen - start, 2 * (1 + wait) + wait);
    EXPECT_EQ(b().clock().now() - start, 5 * (1 + wait));
  }

  // Wait cycles come after the access: the register sees the instruction time only.
  timing.flash_wait = 0;
  timing.sfr_access_pbclk = 7;
  b().chip().set_timing(timing);
  const uint64_t start = b().clock().now();
  run("read_sfr", {b().new_int(sfr::kSfrBase)});
  EXPECT_EQ(seen - start, 2u);
  EXPECT_EQ(b().clock().now() - start, 5u + 7u);
}

TEST_P(Emulated, HostServicesAddTheirOwnTimeToTheInstructions) {
  b().chip().set_timing(bench::TimingProfile::fast());  // one cycle an instruction
  const uint64_t start = b().clock().now();
  const RunResult r = run("delay_ten", {b().new_int(0)});
  EXPECT_GT(r.instructions, 0u);
  EXPECT_EQ(b().clock().now() - start, r.instructions + 10 * 40);  // 10 us at 40 MHz
}

TEST_P(Emulated, FenceStopsEachBadRoutineWithItsReport) {
  engine().options().instruction_limit = 100'000;
  const HostValue value = b().new_int(0x1122334455667788);
  const HostValue neighbour = b().new_int(-1);  // the next host value, not handed over
  const uint32_t past = value.address + 8;

  struct Expected {
    const char* routine;
    std::string kind;
    uint32_t address;   // 0: the faulting pc
    uint32_t pc_offset;
  };
  const std::vector<Expected> cases{
      {"read_unowned", "read outside fence", test_code::kUnownedRam, 8},
      {"write_past", "write outside fence", past, 4},
      {"jump_absolute", "fetch outside routine", test_code::kImageBase, 0x10},
      {"loop_forever", "hang", 0, 0},
      {"invalid_instruction", "invalid instruction", 0, 0},
      {"unaligned_load", "address error on load", value.address + 2, 0},
      {"write_near_null", "write outside fence", test_code::kNearNull, 4},
  };
  for (const Expected& c : cases) {
    const Fault f = fault_of(c.routine, {value});
    SCOPED_TRACE(f.report());
    EXPECT_EQ(f.what, c.kind);
    EXPECT_EQ(f.routine, c.routine);
    EXPECT_EQ(f.pc, at(c.pc_offset));
    EXPECT_EQ(f.address, c.address ? c.address : f.pc);
    char where[64];
    std::snprintf(where, sizeof where, "seed %llu, loaded at 0x%08X",
                  static_cast<unsigned long long>(GetParam()), at(0));
    EXPECT_NE(f.report().find(where), std::string::npos);
  }
  // The refused stores left nothing behind, at the value's end or in the option record
  // that a pointer near null reaches on the emulator.
  EXPECT_EQ(b().word_at(past), 0u);
  EXPECT_EQ(b().word_at(layout::kOptions + test_code::kNearNull), 0u);
  EXPECT_EQ(b().int_at(neighbour), -1);
  EXPECT_EQ(b().int_at(value), 0x1122334455667788);
}

// A partial-word store (swl, swr) makes one access per byte in a single step of the
// emulator: a fault after it in the same block still has its own pc, and when its bytes
// are refused every one of them is put back, not just the first.
TEST_P(Emulated, APartialWordStoreIsFencedByteByByte) {
  const HostValue value = b().new_int(0x1122334455667788);
  const uint32_t past = value.address + 8;
  // Where in a test routine's code the first instruction with this major opcode lies.
  const auto offset_of = [](const std::string& function, uint32_t opcode) {
    const std::vector<uint8_t> code = test_code(function);
    uint32_t offset = 0, word = 0;
    for (; offset + 4 <= code.size(); offset += 4) {
      std::memcpy(&word, code.data() + offset, 4);
      if (word >> 26 == opcode) break;
    }
    return offset;
  };
  constexpr uint32_t kSw = 0x2B, kSwl = 0x2A;

  const Fault after = fault_of("swl_then_write_past", {value});
  EXPECT_EQ(after.what, "write outside fence");
  EXPECT_EQ(after.address, past);
  EXPECT_EQ(after.pc, at(offset_of("swl_then_write_past", kSw)));
  EXPECT_EQ(b().int_at(value), 0x1122334455660000);  // the swl's two bytes, inside the value

  const uint32_t before = b().word_at(past);
  const Fault refused = fault_of("swl_past", {value});
  EXPECT_EQ(refused.what, "write outside fence");
  EXPECT_EQ(refused.address, past + 1);  // its first byte
  EXPECT_EQ(refused.pc, at(offset_of("swl_past", kSwl)));
  EXPECT_EQ(b().word_at(past), before);
}

TEST_P(Emulated, HostValuesNotHandedToTheCallAreFenced) {
  const HostValue mine = b().new_int(sfr::kSfrBase);
  const HostValue other = b().new_int(7);
  const Fault f = fault_of("read_sfr", {b().new_int(other.address)});
  EXPECT_EQ(f.what, "read outside fence");
  EXPECT_EQ(f.address, other.address);
  // An SFR nobody modelled is the chip model's fault, reported with the pc.
  const Fault g = fault_of("read_sfr", {mine});
  EXPECT_EQ(g.address, sfr::kSfrBase);
  EXPECT_EQ(g.pc, at(8));
}

// The SFR window's bytes are also reached through kseg0 and useg; the fence refuses those
// addresses, and a refused access never reaches the register.
TEST_P(Emulated, AnSfrAccessThroughAnotherSegmentIsRefusedAndNeverReachesTheRegister) {
  const uint32_t pr1 = sfr::PR1::address;
  const auto write = [&](uint32_t address, uint32_t value) {
    return b().new_int(static_cast<int64_t>(uint64_t{value} << 32 | address));
  };
  unsigned reads = 0;
  const auto counting = b().chip().sfr().subscribe_reads([&](const Register&, uint32_t, uint32_t) { ++reads; });
  for (const uint32_t alias : {pr1 & 0x9FFFFFFF, pr1 & 0x1FFFFFFF}) {
    SCOPED_TRACE(alias);
    const Fault w = fault_of("write_sfr", {write(alias, 0x1234)});
    EXPECT_EQ(w.what, "write outside fence");
    EXPECT_EQ(w.address, alias);
    const Fault r = fault_of("read_sfr", {b().new_int(alias)});
    EXPECT_EQ(r.what, "read outside fence");
    EXPECT_EQ(r.address, alias);
    EXPECT_EQ(reads, 0u);
  }
  EXPECT_EQ(b().chip().timer1().period(), 0xFFFFu);  // as reset
  run("write_sfr", {write(pr1, 0x1234)});  // the window itself
  EXPECT_EQ(b().chip().timer1().period(), 0x1234u);
}

// A routine that shortens the host's tick period below the tick handler's length leaves
// itself no time at all; the bench stops the call instead of serving ticks forever.
TEST_P(Emulated, ATickPeriodShorterThanItsHandlerStopsTheCallAsAHang) {
  const auto write = [&](uint32_t address, uint32_t value) {
    return b().new_int(static_cast<int64_t>(uint64_t{value} << 32 | address));
  };
  run("write_sfr", {write(sfr::PR4::address, 3)});  // a tick every 256 cycles, a handler of 200
  const Fault f = fault_of("write_sfr", {write(sfr::PR4::address, 2)});  // every 192
  EXPECT_EQ(f.kind, FaultKind::Hang);
  EXPECT_EQ(f.address, sfr::PR4::address);
  EXPECT_NE(f.detail.find("every 192 cycles and its handler takes 200"), std::string::npos) << f.detail;
  // With the tick masked the same period leaves the routine its time.
  b().chip().interrupts().set_enabled(irq::kT4, false);
  run("write_sfr", {write(sfr::PR4::address, 0)});
  const Fault enabling = fault_of("write_sfr", {write(sfr::IEC0::address + sfr::kSetOffset, sfr::IEC0::T4IE.mask)});
  EXPECT_EQ(enabling.kind, FaultKind::Hang);
  EXPECT_EQ(enabling.address, sfr::IEC0::address + sfr::kSetOffset);
}

TEST_P(Emulated, FillGoesThroughTheVariableSlot18PointsAt) {
  const HostValue colour = b().new_int(0xF800);
  run("fill_box", {colour});
  ASSERT_EQ(b().host().surface().log().size(), 1u);
  const DrawCall& c = b().host().surface().log()[0];
  EXPECT_EQ(std::vector<int32_t>({c.x1, c.y1, c.x2, c.y2}), std::vector<int32_t>({1, 2, 3, 4}));
  EXPECT_EQ(c.colour, 0xF800u);  // the fifth argument, from the caller's stack

  std::vector<uint32_t> seen;
  b().host().set_fill_routine(b().host().add_service("MyFill", 5, [&](const CallArgs& a) {
    for (unsigned i = 0; i < 5; ++i) seen.push_back(a.word(i));
    return 0;
  }));
  run("fill_box", {colour});
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 0xF800}));
  EXPECT_EQ(b().host().surface().log().size(), 1u);

  b().host().set_fill_routine(test_code::kImageBase);  // no host routine there
  EXPECT_EQ(fault_of("fill_box", {colour}).what, "fetch outside routine");
}

TEST_P(Emulated, A64BitArgumentTakesAnAlignedRegisterPair) {
  const HostValue buffer = b().new_zeroed(16);
  run("format_number", {buffer, b().new_int(-9876543210)});
  char text[16] = {};
  std::memcpy(text, b().bytes_of(buffer).data(), 15);
  EXPECT_STREQ(text, "-9876543210");
}

TEST_P(Emulated, MemoryTheAllocateServiceHandsOutIsTheCallsOwn) {
  const HostValue out = b().new_int(0);
  run("alloc_and_write", {out});
  const auto block = static_cast<uint32_t>(b().int_at(out));
  ASSERT_EQ(b().host().service_blocks().size(), 1u);
  EXPECT_EQ(b().host().service_blocks()[0].address, block);
  EXPECT_EQ(b().word_at(block + 12), 0x600Du);
  // A block handed out during an earlier call is not this call's.
  const Fault f = fault_of("read_sfr", {b().new_int(block)});
  EXPECT_EQ(f.what, "read outside fence");
  EXPECT_EQ(f.address, block);
}

TEST_P(Emulated, HostileHostChangesWhatO32LetsAServiceChange) {
  const HostValue unused = b().new_int(0);
  EXPECT_EQ(run("keep_t0_across_call", {unused}).value, 0x1234u);  // the bench's host keeps t0
  engine().options().abi_stress = true;
  EXPECT_NE(run("keep_t0_across_call", {unused}).value, 0x1234u);
}

TEST_P(Emulated, HostileHostStopsACallThatChangesACalleeSavedRegister) {
  const HostValue unused = b().new_int(0);
  run("change_s0", {unused});  // not checked by default
  engine().options().abi_stress = true;
  const Fault f = fault_of("change_s0", {unused});
  EXPECT_EQ(f.what, "callee-saved register changed");
  EXPECT_NE(f.detail.find("s0 was"), std::string::npos) << f.detail;
  // Routines that keep the convention pass, host calls included.
  EXPECT_NO_THROW(run("fill_box", {b().new_int(5)}));
}

TEST_P(Emulated, StackBytesAreTheDepthBelowTheCallersSp) {
  run("fill_stack", {b().new_int(3)});
  EXPECT_GE(engine().last_stack_bytes(), 64u);
  EXPECT_LE(engine().last_stack_bytes(), 96u);
  run("spin", {b().new_int(10)});
  EXPECT_EQ(engine().last_stack_bytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Emulated, ::testing::Values(1u, 2u));

TEST(NativeHangGuard, ACallPastItsSfrAccessLimitIsAHang) {
  Bench ok(Pinout::Pin28, std::make_unique<NativeEngine>(1));
  EXPECT_EQ(ok.call("npins").value, 28u);  // one DEVID read

  Bench stuck(Pinout::Pin28, std::make_unique<NativeEngine>(0));
  try {
    stuck.call("npins");
    FAIL() << "not stopped";
  } catch (const FaultError& e) {
    EXPECT_EQ(e.fault().what, "hang");
    EXPECT_EQ(e.fault().address, sfr::DEVID::address);
    EXPECT_EQ(e.fault().routine, "npins");
  }
}

}  // namespace
}  // namespace mxr::test
