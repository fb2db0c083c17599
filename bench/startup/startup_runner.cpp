// Starts Tidewick and the bare Qt window program (bare_window.cpp) one after
// the other, alternating, and prints for each start-up mark of each program
// (core/utils/startup_marker.h) the median time from exec and the median
// processor time used by then (all threads; on a busy machine the processor
// times are the steadier figure), and the ratio of the hub to the bare
// window. --compare adds another Tidewick build (an earlier one, say) to the
// same alternation.
//
//   tw_startup_runner --program <tidewick> --bare <tw_bare_window>
//                     [--compare <tidewick>] [--runs 10] [--warmup 1]
//                     [--timeout-ms 30000] [--pause-ms 300] [--verbose]
//
// Every run: the clock is read, the program is started with
// TIDEWICK_STARTUP_MARKER set to that reading, its standard error is read
// until its "hub-cards" mark (the hub's cards on screen; the bare program's
// label), and the program is ended. The environment is passed on as it is,
// so the documents folder, the preferences file and the display are the
// caller's (scripts/startup-bench.sh). Warm-up runs are not counted.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kPrefix = "tidewick-startup: ";
constexpr const char* kFinalMark = "hub-cards";

long long monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

struct Mark {
  std::string name;
  double ms = 0;     // from exec
  double cpuMs = 0;  // processor time used by then
};

struct Run {
  std::vector<Mark> marks;  // in the order printed
  bool complete = false;
};

// One start of program; the marks it printed, timed from the exec.
Run runOnce(const std::string& program, int timeoutMs, bool verbose) {
  Run run;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "TIDEWICK_STARTUP_MARKER=", 24) != 0) env.emplace_back(*e);
  }
  const long long started = monotonicNs();
  env.push_back("TIDEWICK_STARTUP_MARKER=" + std::to_string(started));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(rc));
    close(pipeFds[0]);
    return run;
  }

  std::string pending;
  const long long deadline = started + static_cast<long long>(timeoutMs) * 1'000'000LL;
  while (!run.complete) {
    const long long left = (deadline - monotonicNs()) / 1'000'000LL;
    if (left <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (verbose) std::fprintf(stderr, "  | %s\n", line.c_str());
      if (line.rfind(kPrefix, 0) != 0) continue;
      std::istringstream words(line.substr(std::strlen(kPrefix)));
      Mark mark;
      if (!(words >> mark.name >> mark.ms)) continue;
      for (std::string word; words >> word;) {
        if (word.rfind("cpu_ms=", 0) == 0) mark.cpuMs = std::atof(word.c_str() + 7);
      }
      run.marks.push_back(mark);
      if (mark.name == kFinalMark) run.complete = true;
    }
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(pipeFds[0]);
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
  std::vector<std::string> order;  // marks in the order first seen
  std::map<std::string, std::vector<double>> values;
  std::map<std::string, std::vector<double>> cpuValues;
  int failed = 0;

  void add(const Run& run) {
    if (!run.complete) {
      ++failed;
      return;
    }
    for (const Mark& mark : run.marks) {
      if (!values.count(mark.name)) order.push_back(mark.name);
      values[mark.name].push_back(mark.ms);
      cpuValues[mark.name].push_back(mark.cpuMs);
    }
  }
  std::optional<double> medianOf(const std::string& name, bool cpu = false) const {
    const auto& from = cpu ? cpuValues : values;
    auto it = from.find(name);
    if (it == from.end()) return std::nullopt;
    return median(it->second);
  }
};

std::string text(std::optional<double> ms) {
  if (!ms) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", *ms);
  return buffer;
}

void pause(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1'000'000L};
  nanosleep(&ts, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> programs;  // Tidewick, then any build compared with it
  std::string bare;
  int runs = 10, warmup = 1, timeoutMs = 30000, pauseMs = 300;
  bool verbose = false;
  const std::map<std::string, int*> numbers = {
      {"--runs", &runs}, {"--warmup", &warmup}, {"--timeout-ms", &timeoutMs}, {"--pause-ms", &pauseMs}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--verbose") {
      verbose = true;
    } else if ((a == "--program" || a == "--compare") && hasValue) {
      if (a == "--program") {
        programs.insert(programs.begin(), argv[++i]);
      } else {
        programs.push_back(argv[++i]);
      }
    } else if (a == "--bare" && hasValue) {
      bare = argv[++i];
    } else if (numbers.count(a) && hasValue) {
      *numbers.at(a) = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (programs.empty() || bare.empty() || runs < 1) {
    std::fprintf(stderr,
                 "usage: %s --program <tidewick> --bare <bare window> [--compare <another tidewick>] [--runs N] "
                 "[--warmup N] [--timeout-ms N] [--pause-ms N] [--verbose]\n",
                 argv[0]);
    return 2;
  }

  // The bare program last in the columns; each round starts with the next
  // program, so none always follows the same one.
  std::vector<std::string> all = programs;
  all.push_back(bare);
  std::vector<Series> series(all.size());
  for (int i = 0; i < warmup + runs; ++i) {
    const bool counted = i >= warmup;
    for (size_t turn = 0; turn < all.size(); ++turn) {
      const size_t which = (turn + static_cast<size_t>(i)) % all.size();
      if (verbose) {
        std::fprintf(stderr, "%s %s %d\n", all[which].c_str(), counted ? "run" : "warm-up",
                     counted ? i - warmup + 1 : i + 1);
      }
      const Run run = runOnce(all[which], timeoutMs, verbose);
      if (counted) series[which].add(run);
      pause(pauseMs);
    }
  }

  // Columns: the median time from exec of each program, then the median
  // processor time of each.
  std::vector<std::string> headers;
  for (size_t p = 0; p < programs.size(); ++p) headers.push_back(p == 0 ? "tidewick" : "compared" + std::to_string(p));
  headers.push_back("bare");
  std::printf("%-18s", "median ms");
  for (const std::string& h : headers) std::printf(" %10s", h.c_str());
  for (size_t p = 0; p < headers.size(); ++p) {
    const std::string shortName = p == 0 ? "tw" : p + 1 == headers.size() ? "bare" : "cmp" + std::to_string(p);
    std::printf(" %10s", ("cpu " + shortName).c_str());
  }
  std::printf("\n");
  std::vector<std::string> names;
  for (const Series& s : series) {
    for (const std::string& name : s.order) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  for (const std::string& name : names) {
    std::printf("%-18s", name.c_str());
    for (const Series& s : series) std::printf(" %10s", text(s.medianOf(name)).c_str());
    for (const Series& s : series) std::printf(" %10s", text(s.medianOf(name, true)).c_str());
    std::printf("\n");
  }
  const auto label = series.back().medianOf(kFinalMark);
  int failed = 0;
  for (size_t p = 0; p < all.size(); ++p) {
    failed += series[p].failed;
    if (series[p].failed) std::printf("runs of %s without a hub-cards mark: %d\n", all[p].c_str(), series[p].failed);
  }
  for (size_t p = 0; p < programs.size(); ++p) {
    const auto hub = series[p].medianOf(kFinalMark);
    const auto frame = series[p].medianOf("window-frame");
    if (!hub || !label || *label <= 0) continue;
    std::printf("%s: hub on screen %.1f ms, bare window %.1f ms, ratio %.2f", headers[p].c_str(), *hub, *label,
                *hub / *label);
    if (frame) std::printf("; first window frame ratio %.2f", *frame / *label);
    std::printf("\n");
  }
  return failed ? 1 : 0;
}
