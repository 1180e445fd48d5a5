// The runner's command line as a user meets it: exit statuses, messages and the files it writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/documented_options.h"

namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the built runner inside its own empty folder, so that every file it writes can be seen.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("cis-runner-" + std::to_string(::getpid()) + "-" + info->name());
    fs::create_directories(dir_ / "work");
    ASSERT_TRUE(fs::exists(runner_)) << "build intercept-shield-sim first: " << runner_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Finished run(const std::vector<std::string>& arguments) const {
    std::string command =
        "cd " + shellQuoted((dir_ / "work").string()) + " && " + shellQuoted(runner_.string());
    for (const auto& argument : arguments)
      command += " " + shellQuoted(argument);
    command += " >" + shellQuoted((dir_ / "stdout").string()) + " 2>" +
               shellQuoted((dir_ / "stderr").string());
    const int raw = std::system(command.c_str());
    Finished finished;
    finished.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    finished.out = slurp(dir_ / "stdout");
    finished.err = slurp(dir_ / "stderr");
    return finished;
  }

  // The peak resident memory of one run of the runner, in KiB, as the kernel counted it.
  long peakKibOf(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words = {runner_.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << words.back();
    return usage.ru_maxrss;
  }

  std::vector<std::string> filesWritten() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "work")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  fs::path runner_ = fs::path(CIS_BINARY_DIR) / "intercept-shield-sim";
};

TEST_F(RunnerTest, ABadCommandLineExitsWithTwoAndNamesTheWordAtFault) {
  const std::pair<std::vector<std::string>, std::string> table[] = {
      {{"--keys", "1.0:nokey"}, "'nokey'"},
      {{"--keys", "2.0:a 1.0:b"}, "'1.0:b'"},
      {{"--until", "x"}, "'x'"},
      {{"--until", "-5"}, "'-5'"},
      {{"--until=1.5s"}, "'1.5s'"},
      {{"--time", "12:00"}, "'12:00'"},
      {{"--time", "24:00:00.00"}, "'24:00:00.00'"},
      {{"--time", "12:60:00.00"}, "'12:60:00.00'"},
      {{"--bogus"}, "'--bogus'"},
      {{"--screen"}, "'--screen'"},
      {{"stray"}, "'stray'"},
      {{"--until", "1", "--until", "2"}, "'--until'"},
      {{"--verify", "--verify"}, "'--verify'"},
      {{"--video", "clip.avi"}, "'clip.avi'"},
      {{"--video", "clip"}, "'clip'"},
      {{"--video", "clip.png"}, "'clip.png'"},
      {{"--video-size", "960x720"}, "'--video-size'"},
      {{"--video", "a.webm", "--video-size", "961x720"}, "'961x720'"},
      {{"--video", "a.webm", "--video-size", "0x0"}, "'0x0'"},
      {{"--video", "a.webm", "--video-size=8192x720"}, "'8192x720'"},
      {{"--video", "a.webm", "--video-from", "2", "--video-to", "1"}, "'1'"},
      {{"--video", "a.webm", "--video-from", "soon"}, "'soon'"},
  };
  for (const auto& [arguments, word] : table) {
    const Finished finished = run(arguments);
    EXPECT_EQ(finished.status, 2) << arguments.front();
    EXPECT_NE(finished.err.find(word), std::string::npos) << finished.err;
    EXPECT_EQ(finished.err.rfind("intercept-shield-sim: ", 0), 0u) << finished.err;
  }
  EXPECT_TRUE(filesWritten().empty());
}

TEST_F(RunnerTest, HelpPrintsTheUsageTheManualAgreesWithAndRunsNothing) {
  for (const char* help : {"--help", "-h"}) {
    const Finished finished = run({"--state", "state.json", help});
    EXPECT_EQ(finished.status, 0);
    EXPECT_NE(finished.out.find("--until SECONDS"), std::string::npos);
    EXPECT_NE(finished.out.find("--time HH:MM:SS.hh"), std::string::npos);
    EXPECT_NE(finished.out.find("Exit status"), std::string::npos);
    EXPECT_TRUE(filesWritten().empty());
    EXPECT_EQ(cis_test::optionsInUsage(finished.out),
              cis_test::optionsInManual(CIS_SOURCE_DIR "/desktop/intercept-shield-sim.6.in"));
  }
  const Finished version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("intercept-shield-sim ", 0), 0u) << version.out;
}

TEST_F(RunnerTest, WritesExactlyTheFilesNamedInEitherSpelling) {
  const Finished finished =
      run({"--time=23:59:59.99", "--until", "0.5", "--state=state.json", "--tones", "tones.tsv"});
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(filesWritten(), (std::vector<std::string>{"state.json", "tones.tsv"}));
  const auto state = nlohmann::json::parse(slurp(dir_ / "work" / "state.json"));
  EXPECT_NE(state["stop"], "error");
}

// A script that builds its key list may give an empty one: that is no keys, in either spelling.
TEST_F(RunnerTest, AnEmptyKeyScriptIsNoKeys) {
  ASSERT_EQ(run({"--until", "2", "--state", "none.json"}).status, 0);
  const std::string none = slurp(dir_ / "work" / "none.json");
  for (const auto& keys : {std::vector<std::string>{"--keys", ""}, {"--keys="}}) {
    std::vector<std::string> arguments = keys;
    arguments.insert(arguments.end(), {"--until", "2", "--state", "empty.json"});
    const Finished finished = run(arguments);
    EXPECT_EQ(finished.status, 0) << keys.front() << ": " << finished.err;
    EXPECT_EQ(slurp(dir_ / "work" / "empty.json"), none) << keys.front();
  }
}

TEST_F(RunnerTest, AFileThatCannotBeWrittenExitsWithOne) {
  const Finished finished = run({"--until", "0.1", "--state", "no-such-folder/state.json"});
  EXPECT_EQ(finished.status, 1);
  EXPECT_NE(finished.err.find("no-such-folder/state.json"), std::string::npos) << finished.err;
}

// A small replay costs what a small file costs, not the largest file the reader would take.
TEST_F(RunnerTest, ReadingASmallReplayTakesLittleMemory) {
  const std::string replay = std::string(CIS_SOURCE_DIR) + "/tests/replays/shots_and_quit.replay";
  const long withoutKib = peakKibOf({"--until", "0.01"});
  const long withKib = peakKibOf({"--replay", replay, "--verify"});
  EXPECT_LT(withKib - withoutKib, 8 * 1024)
      << withoutKib << " KiB without, " << withKib << " KiB with the replay";
}

// Times as Python's str(float) and JavaScript print them: rounded to the clock's nanosecond.
TEST_F(RunnerTest, TakesTimesWithMoreDigitsThanTheClockTells) {
  const Finished finished = run(
      {"--until", "1.23456789049999", "--keys", "0.5000000000001:space", "--state", "state.json"});
  EXPECT_EQ(finished.status, 0) << finished.err;
  const auto state = nlohmann::json::parse(slurp(dir_ / "work" / "state.json"));
  EXPECT_EQ(state["stop"], "until");
  EXPECT_DOUBLE_EQ(state["emulatedSeconds"].get<double>(), 1.23456789);
}

}  // namespace
