// Worker processes for a tool's long runs: numbered items, handed out in chunks to
// processes forked from the driver, so that they run side by side and a crash of the
// engine ends only its worker. A worker sends back one line per item, in the chunk's
// order, as soon as the item has run; the driver gets each line with its item's number.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mxr::tools {

struct Chunk {
  uint64_t begin, end;  // items [begin, end)
};

class Workers {
 public:
  // Runs item `index` in a worker and says what came of it in one line (a newline in it
  // becomes a space).
  using Item = std::function<std::string(uint64_t index)>;

  struct Handlers {
    // The next chunk to hand out; none when there is no more work for now (asked again
    // while workers are busy, since `died` may bring more).
    std::function<std::optional<Chunk>()> next;
    // An item's line, as it arrives (lines of different workers interleave).
    std::function<void(uint64_t index, const std::string& line)> line;
    // A worker died inside item `index` (its wait status); `rest` holds the items of its
    // chunk after it, which did not run. A fresh worker takes its place.
    std::function<void(uint64_t index, int status, Chunk rest)> died;
    // Called at least once a second while the work goes on: progress.
    std::function<void()> tick = [] {};
  };

  Workers(unsigned count, Item item);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Hands out chunks until `next` has none and every worker is idle.
  void run(const Handlers& h);

 private:
  struct Process {
    pid_t pid = -1;
    int commands = -1, lines = -1;
    std::string pending;  // a line not yet complete
    bool busy = false;
    Chunk chunk{0, 0};
    uint64_t next = 0;    // the first item of the chunk not reported yet
  };

  Process start();
  void stop(Process& p);
  void forget(int fd);
  [[noreturn]] void serve(int in, int out);

  Item item_;
  std::vector<Process> processes_;
  std::vector<int> ends_;  // the pipe ends the driver holds, closed in every new worker
};

// "signal 11" or "exit 3": how a worker ended, from its wait status.
std::string how_it_ended(int status);

// The cores this process may run on (at least 1): the default number of workers.
unsigned available_cores();

}  // namespace mxr::tools
