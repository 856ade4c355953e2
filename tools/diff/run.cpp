#include "tools/diff/run.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <optional>

#include "tools/diff/cases.hpp"
#include "tools/diff/observation.hpp"
#include "tools/workers/workers.hpp"

namespace mxr::diff {

namespace {

// Cases a worker takes at a time: small, since one case of the slowest routines takes
// half a second, and the last chunks decide when the run ends.
constexpr uint64_t kChunk = 16;

// A worker's line for one case: its kind, a tab, what it says.
//   A  the packages agree; the text is 1 when the call stopped (alike), else 0
//   D  they differ; the difference, a tab, the case
//   L  a digest line
//   E  the case could not be run; why
std::string line(char kind, const std::string& text) { return std::string(1, kind) + '\t' + text; }

std::string compare_case(const std::string& routine, uint64_t seed, uint64_t i, const std::string& before,
                         const std::string& after) {
  try {
    const Case c = make_case(routine, seed, i);
    const Observation old_run = observe(before, c);
    const std::string difference = first_difference(old_run, observe(after, c));
    if (!difference.empty()) return line('D', difference + '\t' + c.describe());
    return line('A', old_run.result.has_value() ? "0" : "1");
  } catch (const std::exception& e) {
    return line('E', e.what());
  }
}

// Progress on standard error on a long run, every 15 seconds.
class Progress {
 public:
  explicit Progress(uint64_t total) : total_(total) {}
  void tick(uint64_t done) {
    const auto now = clock::now();
    if (now - last_ < std::chrono::seconds(15)) return;
    last_ = now;
    const double secs = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "mxr-diff: %llu of %llu cases in %.0f s\n", static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_), secs);
  }

 private:
  using clock = std::chrono::steady_clock;
  uint64_t total_;
  clock::time_point start_ = clock::now(), last_ = start_;
};

std::string died_text(uint64_t index, const RunSettings& s, int status) {
  return "a worker died in case " + std::to_string(index % s.cases) + " of " + s.routines[index / s.cases] +
         " (" + tools::how_it_ended(status) + ")";
}

unsigned workers_for(const RunSettings& s) {
  const uint64_t chunks = s.routines.size() * ((s.cases + kChunk - 1) / kChunk);
  return static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(s.jobs, chunks)));
}

// What the cases of one routine have said so far.
struct Routine {
  static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  std::vector<char> said;   // per case: 0 not yet, else the line's kind ('S': agreed, stopped)
  uint64_t agreed = 0;      // cases 0 .. agreed - 1 agree
  uint64_t stopped = 0;     // of them, the calls that stopped
  uint64_t first_bad = kNone;  // the first case seen that differs or could not run
  std::string bad_text;
  bool final() const { return agreed == said.size() || (agreed == first_bad); }
};

}  // namespace

int compare(const RunSettings& s, const std::string& before, const std::string& after) {
  std::vector<Routine> routines(s.routines.size());
  for (Routine& r : routines) r.said.assign(s.cases, 0);
  size_t printed = 0;  // routines reported
  int status = 0;
  bool abort = false;  // a case could not run: nothing after it is reported
  uint64_t done = 0;
  Progress progress(s.cases * s.routines.size());

  // Reports the routines whose outcome is known, in their order.
  auto report = [&] {
    while (!abort && printed < routines.size() && routines[printed].final()) {
      const Routine& r = routines[printed];
      const std::string& name = s.routines[printed];
      if (r.agreed == r.said.size()) {
        std::printf("%-16s %llu cases agree (%llu of them stopped alike)\n", name.c_str(),
                    static_cast<unsigned long long>(s.cases), static_cast<unsigned long long>(r.stopped));
      } else if (r.said[r.first_bad] == 'D') {
        const size_t tab = r.bad_text.find('\t');
        std::printf("%s: case %llu differs: %s\n  %s\n", name.c_str(), static_cast<unsigned long long>(r.first_bad),
                    r.bad_text.substr(0, tab).c_str(), r.bad_text.substr(tab + 1).c_str());
        status = 1;
      } else {
        std::fprintf(stderr, "mxr-diff: %s\n", r.bad_text.c_str());
        status = 2;
        abort = true;
      }
      std::fflush(stdout);
      ++printed;
    }
  };
  auto record = [&](uint64_t index, char kind, const std::string& text) {
    ++done;
    Routine& r = routines[index / s.cases];
    const uint64_t i = index % s.cases;
    r.said[i] = kind;
    if ((kind == 'D' || kind == 'E') && i < r.first_bad) {
      r.first_bad = i;
      r.bad_text = text;
    }
    while (r.agreed < r.said.size() && (r.said[r.agreed] == 'A' || r.said[r.agreed] == 'S'))
      r.stopped += r.said[r.agreed++] == 'S';
    report();
  };

  if (s.cases == 0) {
    report();
    return 0;
  }
  uint64_t next = 0;  // the next case to hand out, numbered over all routines
  tools::Workers::Handlers h;
  h.next = [&]() -> std::optional<tools::Chunk> {
    while (!abort && next < s.cases * routines.size()) {
      const uint64_t i = next % s.cases;
      const Routine& r = routines[next / s.cases];
      const uint64_t end = next - i + std::min(s.cases, i + kChunk);
      const tools::Chunk c{next, end};
      next = end;
      if (i <= r.first_bad) return c;  // else the routine has stopped before this chunk
    }
    return std::nullopt;
  };
  h.line = [&](uint64_t index, const std::string& l) {
    const char kind = l.empty() ? 'E' : l[0];
    const std::string text = l.size() > 2 ? l.substr(2) : "";
    record(index, kind == 'A' && text == "1" ? 'S' : kind, text);
  };
  h.died = [&](uint64_t index, int how, tools::Chunk) { record(index, 'E', died_text(index, s, how)); };
  h.tick = [&] { progress.tick(done); };

  tools::Workers workers(workers_for(s), [&](uint64_t index) {
    return compare_case(s.routines[index / s.cases], s.seed, index % s.cases, before, after);
  });
  workers.run(h);
  return status;
}

int print_digests(const RunSettings& s, const std::string& package_dir, int calls) {
  std::map<uint64_t, std::string> waiting;  // lines that came before an earlier one
  uint64_t printed = 0, next = 0;
  const uint64_t total = s.cases * s.routines.size();
  bool abort = false;
  Progress progress(total);
  if (total == 0) return 0;

  auto take = [&](uint64_t index, const std::string& l) {
    waiting[index] = l;
    for (auto it = waiting.begin(); !abort && it != waiting.end() && it->first == printed;
         it = waiting.erase(it), ++printed) {
      const std::string text = it->second.size() > 2 ? it->second.substr(2) : "";
      if (it->second[0] == 'L') {
        std::printf("%s %llu %s\n", s.routines[printed / s.cases].c_str(),
                    static_cast<unsigned long long>(printed % s.cases), text.c_str());
      } else {
        std::fprintf(stderr, "mxr-diff: %s\n", text.c_str());
        abort = true;
      }
    }
  };
  tools::Workers::Handlers h;
  h.next = [&]() -> std::optional<tools::Chunk> {
    if (abort || next >= total) return std::nullopt;
    const uint64_t i = next % s.cases;
    const tools::Chunk c{next, next - i + std::min(s.cases, i + kChunk)};
    next = c.end;
    return c;
  };
  h.line = [&](uint64_t index, const std::string& l) { take(index, l.empty() ? "E\tno answer" : l); };
  h.died = [&](uint64_t index, int how, tools::Chunk) { take(index, line('E', died_text(index, s, how))); };
  h.tick = [&] { progress.tick(printed); };

  tools::Workers workers(workers_for(s), [&](uint64_t index) {
    try {
      const Case c = make_case(s.routines[index / s.cases], s.seed, index % s.cases);
      return line('L', digest(observe(package_dir, c, calls)));
    } catch (const std::exception& e) {
      return line('E', e.what());
    }
  });
  workers.run(h);
  std::fflush(stdout);
  return abort ? 2 : 0;
}

}  // namespace mxr::diff
