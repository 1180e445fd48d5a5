// What an output leaves in its folder when a signal ends its writer half-way, and what the next
// writer there removes of those a killed one left.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "host/common/output_file.h"
#include "tests/support/temp_folder.h"

namespace host::common {
namespace {

namespace fs = std::filesystem;

class UnfinishedFileTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_))
      found.insert(entry.path().filename().string());
    return found;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  test_support::TempFolder folder_{"cis-unfinished"};
  fs::path dir_ = folder_.path();
};

// A process that is gone: one that ended at once.
pid_t deadProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The signals that end a process remove the file half-written and end it as they would have;
// one that the process ignores stays ignored, and the file is completed.
TEST_F(UnfinishedFileTest, ASignalHalfWayLeavesTheTargetAsItWasAndNothingBeside) {
  struct Case {
    int signal;
    bool ignored;
  };
  const Case cases[] = {{SIGTERM, false}, {SIGINT, false},  {SIGHUP, false},   {SIGHUP, true},
                        {SIGQUIT, false}, {SIGUSR1, false}, {SIGUSR2, false},  {SIGALRM, false},
                        {SIGPIPE, false}, {SIGXFSZ, false}, {SIGXCPU, false},  {SIGVTALRM, false},
                        {SIGPROF, false}, {SIGABRT, false}, {SIGRTMIN, false}, {SIGRTMAX, false}};
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.signal << (c.ignored ? " ignored" : ""));
    std::ofstream(file("out.txt")) << "good";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      if (c.ignored) ::signal(c.signal, SIG_IGN);
      OutputFile out(file("out.txt"));
      out.write(std::string_view("half of the new"));
      ::raise(c.signal);
      out.commit();
      // Once nothing is unfinished the signals are as they were, for a program that takes
      // them itself only when it finds them untouched.
      struct sigaction after {};
      ::sigaction(SIGTERM, nullptr, &after);
      ::_exit(after.sa_handler == SIG_DFL ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(slurp(file("out.txt")), "half of the new");
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      EXPECT_EQ(slurp(file("out.txt")), "good");
    }
    EXPECT_EQ(names(), std::set<std::string>{"out.txt"});
  }
}

// What SIGKILL left goes with the next output written in its folder; nothing else does.
TEST_F(UnfinishedFileTest, TheNextOutputInAFolderRemovesOnlyWhatADeadWriterLeft) {
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    OutputFile out(file("out.txt"));
    out.write(std::string_view("half"));
    ::raise(SIGKILL);
  }
  ::waitpid(killed, nullptr, 0);
  ASSERT_EQ(names().size(), 1u) << "SIGKILL cannot be helped";

  const std::string dead = std::to_string(deadProcess());
  const std::string mark = ".intercept-shield-unfinished-";
  std::set<std::string> kept = {
      "x.txt" + mark + dead,  // not the whole pattern
      "x.txt" + mark + dead + "-a1B2c3.txt",
      "x.txt" + mark + dead + "-a1B2c",
      "x.txt" + mark + dead + "-a1B2c!",
      "x.txt" + mark + "0" + dead + "-a1B2c3",
      mark.substr(1) + dead + "-a1B2c3",
      "x.txt.Ab12Cd",  // another program's temporary
  };
  for (const std::string& name : kept)
    std::ofstream(file(name)) << "mine";
  const std::string link = "l.txt" + mark + dead + "-Zz9Yy8";
  fs::create_symlink("x.txt.Ab12Cd", file(link));  // never removed through a link
  const std::string folder = "d.txt" + mark + dead + "-Zz9Yy8";
  fs::create_directory(file(folder));
  kept.insert({link, folder});
  if (::geteuid() == 0) {
    const std::string others = "o.txt" + mark + dead + "-Qq1Ww2";
    std::ofstream(file(others)) << "theirs";
    ASSERT_EQ(::chown(file(others).c_str(), 65534, 65534), 0);
    kept.insert(others);
  }
  std::ofstream(file("stale.txt" + mark + dead + "-Zz9Yy8")) << "stale";
  // Unlocked, it is stale whatever process its number names (1 is always there): numbers are
  // not proof. This process's own number marks its own files, never swept by it.
  std::ofstream(file("live.txt" + mark + "1-a1B2c3")) << "stale";
  const std::string own = "own.txt" + mark + std::to_string(::getpid()) + "-a1B2c3";
  std::ofstream(file(own)) << "mine";
  kept.insert(own);

  writeOutputFile(file("new.txt"), "new");
  kept.insert("new.txt");
  EXPECT_EQ(names(), kept);
  EXPECT_EQ(slurp(file("x.txt.Ab12Cd")), "mine");
}

// A writer that holds its unfinished file until told to go, in a child process; by the lock only,
// under a name of its own, or as an output file.
class LiveWriter {
 public:
  // `inNewPidNamespace`: the writer is a process of a PID namespace of its own, as in a
  // container. `name`: the file is made and locked by hand under that name, as a writer on
  // another machine would; else an OutputFile for `target` makes it.
  LiveWriter(const std::string& target, const std::string& name, bool inNewPidNamespace) {
    int ready[2];
    int hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      if (inNewPidNamespace) {
        if (::unshare(CLONE_NEWPID) != 0) ::_exit(2);
        const pid_t writer = ::fork();  // the first process of the namespace
        if (writer != 0) {
          int status = 0;
          ::waitpid(writer, &status, 0);
          ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
        }
      }
      std::optional<OutputFile> out;
      if (name.empty()) {
        out.emplace(target);
        out->write(std::string_view("under way"));
      } else {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(4);
      }
      const char pidInNamespace = ::getpid() == 1 ? '1' : 'n';
      if (::write(ready[1], &pidInNamespace, 1) != 1) ::_exit(5);
      char go = 0;
      if (::read(hold[0], &go, 1) != 1) ::_exit(6);
      ::_exit(0);  // as SIGKILL would: the file stays
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    ready_ = ::read(ready[0], &pidInNamespace_, 1) == 1;
    ::close(ready[0]);
  }
  ~LiveWriter() { end(); }
  bool ready() const { return ready_; }
  bool firstOfItsNamespace() const { return pidInNamespace_ == '1'; }
  // Ends it as SIGKILL would: its file stays, unlocked.
  int end() {
    if (pid_ <= 0) return -1;
    // A byte, not the pipe's end: another writer forked meanwhile holds this end open too.
    const char go = 'g';
    if (::write(hold_, &go, 1) != 1) return -1;
    ::close(hold_);
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  bool ready_ = false;
  char pidInNamespace_ = 0;
};

// A writer whose process number means nothing here (another machine sharing the folder, another
// PID namespace) is alive while it holds its lock: its file stays through every sweep, and goes
// with the first one after the writer has.
TEST_F(UnfinishedFileTest, TheSweepKeepsALiveWritersFileWhereverItsProcessRuns) {
  const std::string mark = ".intercept-shield-unfinished-";
  const std::string elsewhere = "far.txt" + mark + std::to_string(deadProcess()) + "-Rm0t3X";
  LiveWriter remote(file("far.txt"), file(elsewhere), false);
  ASSERT_TRUE(remote.ready());

  std::optional<LiveWriter> contained;
  if (::geteuid() == 0) {
    contained.emplace(file("box.txt"), "", true);
    if (!contained->ready()) {
      contained.reset();
      std::cerr << "no PID namespace of its own here: the contained writer is not tested\n";
    } else {
      EXPECT_TRUE(contained->firstOfItsNamespace());
    }
  } else {
    std::cerr << "not root, no PID namespace: the contained writer is not tested\n";
  }
  const std::set<std::string> live = names();
  ASSERT_EQ(live.size(), contained ? 2u : 1u);

  writeOutputFile(file("new.txt"), "new");  // sweeps the folder first
  std::set<std::string> expected = live;
  expected.insert("new.txt");
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(removeStaleUnfinishedFiles(dir_.string()), 0);

  EXPECT_EQ(remote.end(), 0);
  if (contained) {
    EXPECT_EQ(contained->end(), 0);
  }
  EXPECT_EQ(removeStaleUnfinishedFiles(dir_.string()), static_cast<int>(live.size()));
  EXPECT_EQ(names(), std::set<std::string>{"new.txt"});
}

}  // namespace
}  // namespace host::common
