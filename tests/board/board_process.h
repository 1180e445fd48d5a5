// The real board program in a process of its own, on an ephemeral port of 127.0.0.1: its port
// read from the line it prints once it listens, and what the kernel counts of it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace board_test {

// The CPU time a process has taken, in seconds: its own, and with `reapedChildren` that of the
// children it has waited for (a PostgreSQL server's ended backends).
inline double cpuSecondsOf(pid_t pid, bool reapedChildren = false) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  // The command (the second field) holds no space for the programs measured here.
  std::vector<std::string> fields;
  while (stat >> field && fields.size() < 17)
    fields.push_back(field);
  if (fields.size() < 17) return 0;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  double sum = std::stod(fields[13]) + std::stod(fields[14]);
  if (reapedChildren) sum += std::stod(fields[15]) + std::stod(fields[16]);
  return sum / ticks;
}

class BoardProcess {
 public:
  // `options`: every word after the program's port (the database, the workers...).
  explicit BoardProcess(const std::vector<std::string>& options) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> words = {std::string(CIS_BINARY_DIR) + "/intercept-shield-board",
                                      "--port", "0"};
    words.insert(words.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& word : words)
        argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    if (lines && std::fgets(line, sizeof line, lines))
      std::sscanf(line, "listening on http://127.0.0.1:%d/", &port_);
    if (lines) std::fclose(lines);
  }
  // Stopped as an operator stops it (SIGTERM), and waited for.
  ~BoardProcess() { end(SIGTERM); }
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Killed where it stands, with no chance to finish anything.
  void killNow() { end(SIGKILL); }

  // The most memory the process has held, from the kernel's count.
  double peakRssMb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string word;
    while (status >> word)
      if (word == "VmHWM:") {
        double kb = 0;
        status >> kb;
        return kb / 1024.0;
      }
    return 0;
  }

 private:
  void end(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace board_test
