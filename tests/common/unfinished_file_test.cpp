// What an output leaves in its folder when a signal ends its writer half-way, and what the next
// writer there removes of those a killed one left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/common/output_file.h"

namespace host::common {
namespace {

namespace fs = std::filesystem;

class UnfinishedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("cis-unfinished-" + std::to_string(::getpid()) + "-" + info->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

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

  fs::path dir_;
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
  for (const Case c :
       {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGHUP, true}}) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.signal << (c.ignored ? " ignored" : ""));
    std::ofstream(file("out.txt")) << "good";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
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
      "x.txt" + mark + std::to_string(::getpid()) + "-a1B2c3",  // a live process's
      "x.txt" + mark + dead,                                    // not the whole pattern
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

  writeOutputFile(file("new.txt"), "new");
  kept.insert("new.txt");
  EXPECT_EQ(names(), kept);
  EXPECT_EQ(slurp(file("x.txt.Ab12Cd")), "mine");
}

}  // namespace
}  // namespace host::common
