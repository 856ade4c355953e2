/*
 * Turns call indexes into routine runs and folds their reports into Results. A call's routine and
 * case follow from the campaign seed, its index and the target list alone, so replay can rebuild a
 * call from its number. In a campaign the workers execute run_one and send each Record as a line
 * of text; the driver decodes it and is the only one to update the tallies and findings. A
 * target's position in the list also indexes routines, generic and tallies, so the list must keep
 * its order throughout. soak draws the same way but keeps one engine for all its calls.
 */
#include "tools/fuzz/campaign.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>
#include <stdexcept>

#include "bench/bench.hpp"
#include "bench/engines/emulated.hpp"
#include "package/routine_package.hpp"
#include "tools/fuzz/runner.hpp"
#include "tools/workers/workers.hpp"

namespace mxr::fuzz {

// Targets keep the order of the package, and an empty routine filter admits all of them. A routine
// without a model of its own gets one built from its parameter kinds and is marked generic, which
// later keeps its findings from failing the campaign. The list returned is never empty, as
// target_of needs.
std::vector<Target> load_targets(const Settings& s) {
  using package::RoutinePackage;
  const auto routines = RoutinePackage::load(s.package_dir.empty() ? RoutinePackage::default_dir()
                                                                     : s.package_dir);
  std::vector<Target> targets;
  for (const auto& r : routines.routines()) {
    if (!s.routines.empty() && std::find(s.routines.begin(), s.routines.end(), r.name) == s.routines.end())
      continue;
    if (r.entry != 0) throw std::runtime_error(r.name + ": the driver runs routines whose entry is their first byte");
    std::vector<std::string> kinds;
    for (const auto& p : r.params) kinds.emplace_back(package::kind_name(p.kind));
    const Model* m = find_model(r.name);
    targets.push_back({m ? *m : generic_model(r.name, kinds), routines.code(r), m == nullptr});
  }
  if (targets.empty()) throw std::runtime_error("no routine to fuzz");
  return targets;
}

// Picks a target with a chance proportional to its weight, by finding where a draw from [0, total)
// falls among the running sums. With weights 1 and 3, a draw of 0.9 gives target 0 and a draw of
// 1.0 gives target 1. Changing the list or a weight changes which routine an index stands for.
size_t target_of(const std::vector<Target>& targets, uint64_t seed, uint64_t index) {
  double total = 0;
  for (const Target& t : targets) total += t.model.weight;
  // The shift keeps 53 bits, as many as a double holds exactly, and the factor scales them to
  // below 1. The altered seed keeps this draw apart from the seed that makes the call's case.
  const auto draw = static_cast<double>(call_seed(seed ^ 0x5DEECE66D, index) >> 11) * 0x1p-53 * total;
  double sum = 0;
  for (size_t i = 0; i < targets.size(); ++i)
    if (draw < (sum += targets[i].model.weight)) return i;
  // Reached when no running sum exceeds the draw, as when all weights are zero.
  return targets.size() - 1;
}

bool Results::failed() const {
  // The position of the routine's name in routines selects its generic flag. gather takes the
  // names from the same targets, so the search finds them.
  for (const auto& [key, f] : findings)
    if (is_fault(f) && !generic[static_cast<size_t>(std::find(routines.begin(), routines.end(), f.routine) - routines.begin())])
      return true;
  return false;
}

namespace {

// --- one call, as a worker reports it -------------------------------------------------

struct Record {
  uint64_t index = 0;
  size_t target = 0;
  Outcome outcome = Outcome::Ok;
  bool inside = true, admitted = false;
  uint64_t size = 0, instructions = 0, cycles = 0;
  uint32_t stack = 0;
  int64_t pc = -1;
  Device device = Device::Working;
  std::string kind, limit, detail;
};

// Tabs separate the fields of a record and a newline ends it, so free text must contain neither or
// decode would misplace what follows.
std::string clean(std::string s) {
  std::replace(s.begin(), s.end(), '\t', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// The order of the fields is the contract with decode: a field added here needs the same place
// there, and the padding count of 14 raised.
std::string encode(const Record& r) {
  std::ostringstream o;
  o << r.index << '\t' << r.target << '\t' << static_cast<int>(r.outcome) << '\t' << r.inside << '\t'
    << r.admitted << '\t' << r.size << '\t' << r.instructions << '\t' << r.cycles << '\t' << r.stack
    << '\t' << r.pc << '\t' << static_cast<int>(r.device) << '\t' << clean(r.kind) << '\t'
    << clean(r.limit) << '\t' << clean(r.detail) << '\n';
  return o.str();
}

Record decode(const std::string& line) {
  // getline yields no field after a final tab, so a record with an empty detail splits into 13
  // parts and is padded back to 14. An empty numeric field makes the std::sto functions throw.
  std::vector<std::string> f;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) f.push_back(field);
  while (f.size() < 14) f.emplace_back();
  Record r;
  r.index = std::stoull(f[0]);
  r.target = std::stoul(f[1]);
  r.outcome = static_cast<Outcome>(std::stoi(f[2]));
  r.inside = f[3] == "1";
  r.admitted = f[4] == "1";
  r.size = std::stoull(f[5]);
  r.instructions = std::stoull(f[6]);
  r.cycles = std::stoull(f[7]);
  r.stack = static_cast<uint32_t>(std::stoul(f[8]));
  r.pc = std::stoll(f[9]);
  r.device = static_cast<Device>(std::stoi(f[10]));
  r.kind = f[11];
  r.limit = f[12];
  r.detail = f[13];
  return r;
}

Record run_one(const Settings& s, const std::vector<Target>& targets, uint64_t index) {
  Record r;
  r.index = index;
  r.target = target_of(targets, s.seed, index);
  const Target& t = targets[r.target];
  const uint64_t seed = call_seed(s.seed, index);
  const Case c = make_case(t.model, seed);
  // A limit in the model wins over the campaign's; 0 means that the model sets none. replay
  // chooses the same way, so a call that ran out of instructions does so again there.
  const CallReport report = run_case(t.model, c, t.code, seed, t.model.instruction_limit ? t.model.instruction_limit : s.instruction_limit);
  r.outcome = report.outcome;
  r.inside = c.inside;
  r.admitted = !c.inside && admitted(c, report.outcome);
  r.size = c.size();
  r.instructions = report.instructions;
  r.cycles = report.cycles;
  r.stack = report.stack_bytes;
  r.pc = report.pc_offset;
  r.device = c.device;
  r.kind = report.kind;
  r.limit = c.limit;
  r.detail = report.detail;
  return r;
}

// --- gathering ------------------------------------------------------------------------

void add(Tally& t, const Record& r) {
  ++t.calls;
  ++t.by_outcome[static_cast<int>(r.outcome)];
  // The maxima describe completed calls only; the counts of a stopped call tell where it was cut
  // off, not what the routine costs.
  if (r.outcome != Outcome::Ok) return;
  t.max_instructions = std::max(t.max_instructions, r.instructions);
  t.max_cycles = std::max(t.max_cycles, r.cycles);
  t.max_stack = std::max(t.max_stack, r.stack);
}

// Counts one record and, unless it ended Ok, files it under a key that merges repeats. Two
// breaches inside the model at offsets 16 and 32 become two findings; the same two outside it,
// admitted by one limit and of one kind, become one finding without an offset.
void gather(Results& res, const std::vector<Target>& targets, const Record& r) {
  ++res.calls;
  add(res.tallies[r.target][r.inside], r);
  if (!targets[r.target].model.devices.empty()) add(res.devices[{r.target, r.device}], r);
  if (r.outcome == Outcome::Ok) return;
  // Hangs and state checks have no one place; a fault at a pc is one finding per pc.
  // A limit crossed is one finding whatever the place.
  const bool located = (r.inside || !r.admitted) &&
                       (r.outcome == Outcome::FenceBreach || r.outcome == Outcome::CpuException ||
                        r.outcome == Outcome::ServiceMisuse);
  const std::string key = targets[r.target].model.routine + '|' + std::to_string(r.inside) + '|' +
                          outcome_name(r.outcome) + '|' + r.kind + '|' +
                          (located ? std::to_string(r.pc) : "") + '|' + r.limit;
  Finding& f = res.findings[key];
  // A count of 0 marks an entry the lookup has just created. Equal sizes are settled by the lower
  // index, so the example kept does not depend on the order in which workers answer: of calls 40
  // and 12, both of size 8, call 12 stays.
  if (f.count == 0 || r.size < f.size || (r.size == f.size && r.index < f.index)) {
    // The whole finding is replaced, so the count so far has to be carried over.
    f = Finding{targets[r.target].model.routine, r.outcome, r.inside, r.admitted, r.kind, r.limit,
                located ? r.pc : -1, f.count, r.index, r.size, r.detail};
  }
  ++f.count;
}

}  // namespace

Results run_campaign(const Settings& s, const std::vector<Target>& targets) {
  Results res;
  for (const Target& t : targets) {
    res.routines.push_back(t.model.routine);
    res.generic.push_back(t.generic);
  }
  res.tallies.resize(targets.size());

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto deadline = start + std::chrono::duration_cast<clock::duration>(
                                    std::chrono::duration<double>(s.minutes * 60.0));
  // Chunks of 100 calls, smaller towards the end of a campaign of so many calls, so that
  // the workers finish together rather than wait on the last long chunk.
  constexpr uint64_t kChunk = 100;
  const uint64_t worker_count = std::max(1u, s.workers);
  uint64_t next_index = 0;
  std::deque<tools::Chunk> retry;  // the rest of a chunk whose worker crashed
  // Retries come first, so the rest of a crashed chunk is still run after the deadline or once all
  // indexes are handed out. With neither calls nor minutes set, the campaign ends at once.
  auto more = [&]() -> bool {
    if (!retry.empty()) return true;
    if (s.calls != 0) return next_index < s.calls;
    return clock::now() < deadline;
  };
  // Call only after more() has returned true: with a call count set, the subtraction below is
  // unsigned and needs next_index not to exceed it.
  auto next_chunk = [&]() {
    if (!retry.empty()) {
      const tools::Chunk c = retry.front();
      retry.pop_front();
      return c;
    }
    // With 1000 calls and 4 workers the first chunk is 1000 / 16 = 62 calls, the next 938 / 16 =
    // 58, and the last ones are single calls. The size never exceeds what remains.
    const uint64_t size = s.calls != 0 ? std::clamp<uint64_t>((s.calls - next_index) / (4 * worker_count), 1, kChunk) : kChunk;
    const uint64_t end = next_index + size;
    const tools::Chunk c{next_index, end};
    next_index = end;
    return c;
  };

  tools::Workers workers(s.workers, [&](uint64_t index) { return encode(run_one(s, targets, index)); });
  auto last_progress = start;
  tools::Workers::Handlers h;
  h.next = [&]() -> std::optional<tools::Chunk> {
    if (!more()) return std::nullopt;
    return next_chunk();
  };
  h.line = [&](uint64_t, const std::string& line) { gather(res, targets, decode(line)); };
  // A worker that died inside a call: an engine finding; the rest of its chunk is retried.
  h.died = [&](uint64_t crashed, int status, tools::Chunk rest) {
    // A crashed call sent no record, so its routine is drawn again from the index. It counts as a
    // call but enters no tally.
    res.engine_crashes.push_back("call " + std::to_string(crashed) + " (" +
                                 targets[target_of(targets, s.seed, crashed)].model.routine +
                                 "): " + tools::how_it_ended(status));
    // Nothing is left to retry when the crash hit the last call of its chunk.
    if (rest.begin < rest.end) retry.push_back(rest);
    ++res.calls;
  };
  h.tick = [&] {
    if (clock::now() - last_progress <= std::chrono::seconds(15)) return;
    last_progress = clock::now();
    const double secs = std::chrono::duration<double>(last_progress - start).count();
    std::fprintf(stderr, "mxr-fuzz: %llu calls, %.0f calls/s\n", static_cast<unsigned long long>(res.calls),
                 static_cast<double>(res.calls) / secs);
  };
  workers.run(h);
  res.seconds = std::chrono::duration<double>(clock::now() - start).count();
  return res;
}

// Needs the seed, the routine selection and the package of the campaign, since the index is
// resolved through the weights of the whole target list. The run happens in this process, so an
// engine crash ends the program.
int replay(const Settings& s, const std::vector<Target>& targets, uint64_t index) {
  const Target& t = targets[target_of(targets, s.seed, index)];
  const uint64_t seed = call_seed(s.seed, index);
  const Case c = make_case(t.model, seed);
  std::printf("call %llu of seed %llu: %s\n", static_cast<unsigned long long>(index),
              static_cast<unsigned long long>(s.seed), c.describe().c_str());
  std::printf("%s\n", c.inside ? "inside the data model" : ("outside: " + c.limit).c_str());
  const CallReport r = run_case(t.model, c, t.code, seed, t.model.instruction_limit ? t.model.instruction_limit : s.instruction_limit);
  std::printf("outcome: %s", outcome_title(r.outcome));
  if (!r.kind.empty()) std::printf(": %s", r.kind.c_str());
  if (r.pc_offset >= 0) std::printf(" at routine offset 0x%llX", static_cast<unsigned long long>(r.pc_offset));
  if (r.outcome != Outcome::Ok && r.address != 0) std::printf(", address 0x%08X", r.address);
  if (!r.detail.empty()) std::printf(" (%s)", r.detail.c_str());
  std::printf("\ncost: %llu instructions, %llu cycles, %u stack bytes\n",
              static_cast<unsigned long long>(r.instructions), static_cast<unsigned long long>(r.cycles),
              r.stack_bytes);
  return r.outcome == Outcome::Ok ? 0 : 1;
}

int soak(const Settings& s, const std::vector<Target>& targets, uint64_t calls) {
  int up[2];
  if (pipe(up) != 0) throw std::runtime_error("pipe failed");
  // Text still buffered at the fork would exist in both processes and could be written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(up[0]);
    bench::EmulatedOptions options;
    options.instruction_limit = s.instruction_limit;
    options.abi_stress = true;
    bench::Bench b(bench::Pinout::Pin44, std::make_unique<bench::EmulatedEngine>(options));
    for (uint64_t i = 0; i < calls; ++i) {
      const Target& t = targets[target_of(targets, s.seed, i)];
      if (!t.model.devices.empty()) continue;
      const uint64_t seed = call_seed(s.seed, i);
      Case c = make_case(t.model, seed);
      // The bench is shared by all calls and was built with this pinout, so the case must take it
      // whatever it drew.
      c.pinout = bench::Pinout::Pin44;
      run_on(b, t.model, c, t.code, seed);
      // The bench outlives each call, so its logs and console would otherwise grow over the whole
      // run.
      b.host().surface().log().clear();
      b.host().console().clear();
      b.host().calls().clear();
      // Tells the parent how far the child has come; a failed write ends the child with a status
      // the parent does not take for success.
      if ((i + 1) % 1000 == 0 && write(up[1], &i, sizeof i) != sizeof i) std::_Exit(3);
    }
    // Ends the child without running the exit handlers and static destructors it inherited from
    // the parent.
    std::_Exit(0);
  }
  // While the parent held its own copy of the write end, the read loop would never see the end of
  // the pipe.
  close(up[1]);
  uint64_t reached = 0, i = 0;
  while (read(up[0], &i, sizeof i) == sizeof i) reached = i + 1;
  close(up[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::printf("soak: %llu calls on one engine, all run\n", static_cast<unsigned long long>(calls));
    return 0;
  }
  std::printf("soak: the engine died after %llu to %llu calls (%s)\n",
              static_cast<unsigned long long>(reached), static_cast<unsigned long long>(reached + 1000),
              WIFSIGNALED(status) ? ("signal " + std::to_string(WTERMSIG(status))).c_str() : "exit");
  return 1;
}

}  // namespace mxr::fuzz
