// A PostgreSQL server of the test's own: a cluster made in a temporary folder, listening only on
// a Unix socket there, stopped and removed at the end. Run as the `postgres` system user where
// the test runs as root (the server refuses root), else as the test's own user.
#pragma once

#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace board_test {

class PostgresServer {
 public:
  // Empty when the server is ready; else why there is none here.
  std::string start() {
    const auto bin = findBinaries();
    if (!bin) return "no PostgreSQL server binaries under /usr/lib/postgresql (Debian: postgresql)";
    if (geteuid() == 0) {
      const passwd* user = getpwnam("postgres");
      if (!user) return "running as root and there is no 'postgres' user to run the server as";
      uid_ = user->pw_uid;
      gid_ = user->pw_gid;
      if (chown(folder_.path().c_str(), uid_, gid_) != 0) return "cannot hand the folder over";
    }
    const std::string data = (folder_.path() / "data").string();
    if (runToEnd({(*bin / "initdb").string(), "-D", data, "-A", "trust", "-U", "board", "-E",
                  "UTF8", "--no-sync", "--no-instructions"}) != 0)
      return "initdb failed";
    server_ = spawn({(*bin / "postgres").string(), "-D", data, "-k", folder_.path().string(), "-p",
                     "5432", "-c", "listen_addresses=", "-c", "max_connections=40"});
    if (server_ <= 0) return "cannot start postgres";
    // Bounded: a server that is not up in a minute is a failure.
    for (int attempt = 0; attempt < 1200; ++attempt) {
      if (PQping(connection().c_str()) == PQPING_OK) return "";
      int status = 0;
      if (waitpid(server_, &status, WNOHANG) == server_) {
        server_ = -1;
        return "postgres ended at its start";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "postgres did not answer within a minute";
  }

  ~PostgresServer() { stop(); }

  std::string connection(const std::string& database = "postgres") const {
    return "host=" + folder_.path().string() + " port=5432 dbname=" + database + " user=board";
  }

  // A new, empty database of the server's; its connection string.
  std::string createDatabase(const std::string& name) const {
    PGconn* admin = PQconnectdb(connection().c_str());
    PGresult* result = PQexec(admin, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    PQfinish(admin);
    return made ? connection(name) : std::string();
  }

  // The postmaster first, then the backends and helpers it started.
  std::vector<pid_t> processes() const {
    if (server_ <= 0) return {};
    std::vector<pid_t> found = {server_};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      // The fourth field of /proc/PID/stat is the parent's id; the second, the command in
      // parentheses, holds no space for a postgres process.
      std::ifstream stat(entry.path() / "stat");
      pid_t pid = 0;
      std::string command;
      char state = 0;
      pid_t parent = 0;
      if (stat >> pid >> command >> state >> parent && parent == server_) found.push_back(pid);
    }
    return found;
  }

  // Every process of the server (the postmaster and the backends it started) stopped where it
  // stands with SIGSTOP, as a hung machine would leave it, and let go again with SIGCONT.
  void freeze() const { signalEveryProcess(SIGSTOP); }
  void thaw() const { signalEveryProcess(SIGCONT); }

  // The server stopped as an operator's `pg_ctl stop` does (the fast shutdown: every connection
  // ended), and waited for.
  void stop() {
    if (server_ <= 0) return;
    kill(server_, SIGINT);
    int status = 0;
    waitpid(server_, &status, 0);
    server_ = -1;
  }

 private:
  static std::optional<std::filesystem::path> findBinaries() {
    const std::filesystem::path root = "/usr/lib/postgresql";
    std::error_code error;
    for (const auto& version : std::filesystem::directory_iterator(root, error))
      if (std::filesystem::exists(version.path() / "bin" / "postgres"))
        return version.path() / "bin";
    return std::nullopt;
  }

  void signalEveryProcess(int signal) const {
    for (const pid_t pid : processes())
      kill(pid, signal);
  }

  pid_t spawn(const std::vector<std::string>& words) const {
    const pid_t child = fork();
    if (child != 0) return child;
    if (uid_ != 0 && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0))
      _exit(126);
    if (chdir(folder_.path().c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& word : words)
      argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // The server's own output would only clutter the test's: it goes to a log in the folder.
    const std::string log = (folder_.path() / "server.log").string();
    if (!freopen(log.c_str(), "a", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }

  int runToEnd(const std::vector<std::string>& words) const {
    const pid_t child = spawn(words);
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test_support::TempFolder folder_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  pid_t server_ = -1;
};

}  // namespace board_test
