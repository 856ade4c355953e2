/*
 * Runs numbered items in forked processes, each tied to the driver by a command pipe and a line
 * pipe. The driver's run loop writes a "begin end" pair to an idle worker, polls the busy ones and
 * numbers the returned lines by counting. End of file on a line pipe therefore means the worker
 * died in the item next in turn, and a replacement is forked on the spot.
 */
#include "tools/workers/workers.hpp"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace mxr::tools {

Workers::Workers(unsigned count, Item item) : item_(std::move(item)) {
  for (unsigned i = 0; i < std::max(1u, count); ++i) processes_.push_back(start());
}

Workers::~Workers() {
  for (Process& p : processes_) stop(p);
}

void Workers::serve(int in, int out) {
  FILE* commands = fdopen(in, "r");
  FILE* lines = fdopen(out, "w");
  unsigned long long begin, end;
  while (std::fscanf(commands, "%llu %llu", &begin, &end) == 2) {
    for (uint64_t i = begin; i < end; ++i) {
      std::string line = item_(i);
      // The driver counts lines to number items, so a stray newline would shift every later
      // result.
      std::replace(line.begin(), line.end(), '\n', ' ');
      line += '\n';
      // Sent at once, so that a crash in the next item is put down to that item.
      std::fwrite(line.data(), 1, line.size(), lines);
      std::fflush(lines);
    }
  }
  // Leaves without running destructors or exit handlers, which belong to the state copied from the
  // driver.
  std::_Exit(0);
}

Workers::Process Workers::start() {
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) throw std::runtime_error("pipe failed");
  // Empties the stdio buffers first, or the child would inherit pending output and could write it
  // a second time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    for (int fd : ends_) close(fd);  // only the driver keeps a worker's command pipe open
    serve(down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  ends_.push_back(down[1]);
  ends_.push_back(up[0]);
  Process p;
  p.pid = pid;
  p.commands = down[1];
  p.lines = up[0];
  return p;
}

// The number must leave ends_ as well: a later pipe may reuse it, and a new worker would close the
// wrong descriptor.
void Workers::forget(int fd) {
  ends_.erase(std::remove(ends_.begin(), ends_.end(), fd), ends_.end());
  close(fd);
}

void Workers::stop(Process& p) {
  if (p.pid < 0) return;
  // Closing comes before waiting, since an idle worker exits only on end of file.
  forget(p.commands);
  forget(p.lines);
  int status = 0;
  waitpid(p.pid, &status, 0);
  p.pid = -1;
}

void Workers::run(const Handlers& h) {
  for (;;) {
    for (Process& p : processes_) {
      if (p.busy) continue;
      const std::optional<Chunk> c = h.next();  // asked again later: a death may bring more
      if (!c) break;
      // An empty chunk would produce no line, so the worker would never become idle again.
      if (c->begin >= c->end) continue;
      const std::string command = std::to_string(c->begin) + " " + std::to_string(c->end) + "\n";
      if (write(p.commands, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        throw std::runtime_error("a worker stopped taking work");
      p.busy = true;
      p.chunk = *c;
      p.next = c->begin;
    }
    std::vector<pollfd> fds;
    for (const Process& p : processes_)
      if (p.busy) fds.push_back({p.lines, POLLIN, 0});
    if (fds.empty()) return;
    // The timeout of 1000 ms keeps tick running when no line arrives. After EINTR all revents are
    // still 0, so the pass below reads nothing.
    if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    for (Process& p : processes_) {
      if (!p.busy) continue;
      const auto it = std::find_if(fds.begin(), fds.end(), [&](const pollfd& f) { return f.fd == p.lines; });
      if (it == fds.end() || it->revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(p.lines, buffer, sizeof buffer);
      if (n > 0) {
        p.pending.append(buffer, static_cast<size_t>(n));
        size_t eol;
        while ((eol = p.pending.find('\n')) != std::string::npos) {
          const std::string line = p.pending.substr(0, eol);
          p.pending.erase(0, eol + 1);
          h.line(p.next++, line);
        }
        if (p.next == p.chunk.end) p.busy = false;
        continue;
      }
      // The worker died inside item p.next.
      forget(p.commands);
      forget(p.lines);
      int status = 0;
      waitpid(p.pid, &status, 0);
      // Saved before start() overwrites p. If chunk [10, 20) has reported 10 to 12, item 13
      // crashed and [14, 20) is handed back.
      const uint64_t crashed = p.next;
      const Chunk chunk = p.chunk;
      p = start();
      h.died(crashed, status, {crashed + 1, chunk.end});
    }
    h.tick();
  }
}

std::string how_it_ended(int status) {
  return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                             : "exit " + std::to_string(WEXITSTATUS(status));
}

unsigned available_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace mxr::tools
