// mxr-fuzz: hostile calls to every routine of the package on the emulated engine.
//   mxr-fuzz --calls 1000000 --workers 8     a campaign of a million calls
//   mxr-fuzz --minutes 10                    as many calls as ten minutes take
//   mxr-fuzz --seed 7 --replay 1234          call 1234 of seed 7 alone, in detail
//   mxr-fuzz --soak 300000                   300000 calls on one engine: does it last?
// Exits 1 when a routine faulted (inside its data model, or outside it in a way its
// documented limit does not admit).
#include <CLI/CLI.hpp>
#include <malloc.h>

#include <cstdio>
#include <exception>
#include <thread>

#include "tools/fuzz/campaign.hpp"

int main(int argc, char** argv) {
  // A call's bench and its record of host services (megabytes for a graphics call) are
  // freed when the call ends: the memory stays in the process for the next call instead
  // of going back to the system and being faulted in again page by page.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mxr::fuzz::Settings s;
  s.workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency() / 2));
  long long replay_index = -1;
  uint64_t soak_calls = 0;
  CLI::App app{"Fuzz campaign over the package's routines on the emulated engine"};
  app.add_option("--seed", s.seed, "campaign seed");
  app.add_option("--calls", s.calls, "number of calls");
  app.add_option("--minutes", s.minutes, "run for this long instead of a number of calls");
  app.add_option("--workers", s.workers, "worker processes");
  app.add_option("--limit", s.instruction_limit, "instructions after which a call is a hang");
  app.add_option("--routine", s.routines, "fuzz only these routines (repeatable)");
  app.add_option("--package", s.package_dir, "package folder (default: the build's)");
  app.add_option("--replay", replay_index, "run one call of the seed alone and describe it");
  app.add_option("--soak", soak_calls, "run this many calls on one engine and say whether it lasted");
  CLI11_PARSE(app, argc, argv);
  if (s.calls == 0 && s.minutes <= 0 && replay_index < 0 && soak_calls == 0) s.calls = 10000;
  try {
    const auto targets = mxr::fuzz::load_targets(s);
    if (replay_index >= 0) return mxr::fuzz::replay(s, targets, static_cast<uint64_t>(replay_index));
    if (soak_calls > 0) return mxr::fuzz::soak(s, targets, soak_calls);
    const auto results = mxr::fuzz::run_campaign(s, targets);
    mxr::fuzz::print_report(s, results);
    return results.failed() ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mxr-fuzz: %s\n", e.what());
    return 2;
  }
}
