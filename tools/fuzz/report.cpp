// The campaign's report: plain text tables, one row per routine.
#include <cstdio>
#include <string>

#include "tools/fuzz/campaign.hpp"

namespace mxr::fuzz {

namespace {

// The widths mirror those in print_row: 17 for the name, 8 for the calls, 7 for each outcome, then
// 11, 12 and 6 for the costs. A change to one format needs the same change in the other.
void print_header(bool costs) {
  std::printf("%-17s %8s", "routine", "calls");
  for (int o = 0; o < kOutcomes; ++o) std::printf(" %7s", outcome_name(static_cast<Outcome>(o)));
  if (costs) std::printf(" %11s %12s %6s", "max instr", "max cycles", "stack");
  std::printf("\n");
}

void print_row(const std::string& name, const Tally& t, bool costs) {
  std::printf("%-17s %8llu", name.c_str(), static_cast<unsigned long long>(t.calls));
  for (int o = 0; o < kOutcomes; ++o) std::printf(" %7llu", static_cast<unsigned long long>(t.by_outcome[o]));
  if (costs)
    std::printf(" %11llu %12llu %6u", static_cast<unsigned long long>(t.max_instructions),
                static_cast<unsigned long long>(t.max_cycles), t.max_stack);
  std::printf("\n");
}

// Counts add up but costs are maxima: rows with a max_stack of 40 and 64 give 64 in the total, not
// 104.
void sum_into(Tally& total, const Tally& t) {
  total.calls += t.calls;
  for (int o = 0; o < kOutcomes; ++o) total.by_outcome[o] += t.by_outcome[o];
  total.max_instructions = std::max(total.max_instructions, t.max_instructions);
  total.max_cycles = std::max(total.max_cycles, t.max_cycles);
  total.max_stack = std::max(total.max_stack, t.max_stack);
}

void print_table(const Results& r, bool inside) {
  std::printf("\n%s (max instr, max cycles and stack bytes of the calls that returned)\n",
              inside ? "Inside the data model" : "Outside the data model: calls that cross a documented limit");
  print_header(true);
  Tally total;
  for (size_t i = 0; i < r.routines.size(); ++i) {
    // The flag doubles as the index: element 1 holds the calls inside the data model, element 0
    // those outside.
    const Tally& t = r.tallies[i][inside];
    // Only the outside table drops a routine without calls; the inside table keeps its row of
    // zeros, so a routine that was not reached stays visible.
    if (!inside && t.calls == 0) continue;
    // The asterisk refers to the footnote that print_report adds when at least one routine is
    // generic.
    print_row(r.routines[i] + (r.generic[i] ? "*" : ""), t, true);
    sum_into(total, t);
  }
  print_row("all", total, true);
}

void print_devices(const Results& r) {
  if (r.devices.empty()) return;
  std::printf("\nDevices: each routine that waits on hardware, by what its device does\n");
  std::printf("%-17s %-20s %8s %8s %8s %11s %12s\n", "routine", "device", "calls", "ok", "other",
              "max instr", "max cycles");
  // The key pairs an index into r.routines with a device state. Element 0 of by_outcome is Ok, and
  // the rest is found by subtraction: 50 calls with 47 ok show 3 as other.
  for (const auto& [key, t] : r.devices)
    std::printf("%-17s %-20s %8llu %8llu %8llu %11llu %12llu\n", r.routines[key.first].c_str(),
                device_name(key.second), static_cast<unsigned long long>(t.calls),
                static_cast<unsigned long long>(t.by_outcome[0]),
                static_cast<unsigned long long>(t.calls - t.by_outcome[0]),
                static_cast<unsigned long long>(t.max_instructions),
                static_cast<unsigned long long>(t.max_cycles));
}

void print_findings(const Settings& s, const Results& r) {
  std::printf("\nFindings (%zu distinct)\n", r.findings.size());
  for (const auto& [key, f] : r.findings) {
    // A finding that is no fault is labelled by its side of the data model: "wait" inside it,
    // "limit" outside.
    const char* what = Results::is_fault(f) ? "FAULT" : f.inside ? "wait" : "limit";
    std::printf("- %s %s: %s", what, f.routine.c_str(),
                outcome_title(f.outcome));
    if (!f.kind.empty()) std::printf(" (%s)", f.kind.c_str());
    // A negative offset means that no pc within the routine's bytes was recorded, so no place is
    // printed.
    if (f.pc_offset >= 0) std::printf(" at +0x%llX", static_cast<unsigned long long>(f.pc_offset));
    std::printf(", %llu calls\n", static_cast<unsigned long long>(f.count));
    if (!f.inside) std::printf("    limit: %s\n", f.limit.c_str());
    // The command carries both seed and index, since the call's own seed is mixed from the two.
    std::printf("    smallest: call %llu (%llu bytes of host values): mxr-fuzz --seed %llu --replay %llu\n",
                static_cast<unsigned long long>(f.index), static_cast<unsigned long long>(f.size),
                static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(f.index));
    if (!f.detail.empty()) std::printf("    %s\n", f.detail.c_str());
  }
  // Crashes come after the findings and are not part of the number in the heading.
  for (const std::string& crash : r.engine_crashes) std::printf("- ENGINE crash in %s\n", crash.c_str());
}

}  // namespace

void print_report(const Settings& s, const Results& r) {
  // The rate is printed as 0 when no time was measured, which avoids a division by zero.
  std::printf("mxr-fuzz: seed %llu, %llu calls in %.1f s (%.0f calls/s, %u workers), instruction limit %llu\n",
              static_cast<unsigned long long>(s.seed), static_cast<unsigned long long>(r.calls), r.seconds,
              r.seconds > 0 ? static_cast<double>(r.calls) / r.seconds : 0.0, s.workers,
              static_cast<unsigned long long>(s.instruction_limit));
  print_table(r, true);
  print_table(r, false);
  print_devices(r);
  print_findings(s, r);
  bool generic = false;
  for (bool g : r.generic) generic = generic || g;
  if (generic) std::printf("\n* no data model known to the driver: fuzzed from the parameter kinds\n");
  // The verdict uses the same failed() that main turns into exit code 1, so text and exit code
  // agree.
  std::printf("\n%s\n", r.failed() ? "FAILED: a routine fault (see FAULT above)"
                                    : "no routine fault: every finding crosses a documented limit or waits as documented");
}

}  // namespace mxr::fuzz
