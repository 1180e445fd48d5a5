// The runner's command line as a user meets it: exit statuses, messages and the files it writes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common/fingerprints.h"
#include "tests/support/documented_options.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 unless the shell ended normally, so a run that broke down cannot pass for
// one of the exit statuses 0, 1 or 2 that the tests expect.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// Single quotes switch off all shell expansion, so a quote inside the word has to close them, add
// an escaped quote and open them again: it's becomes 'it'\''s'. An empty word becomes '' and still
// reaches the runner as an argument, which the test of empty key scripts relies on.
std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that cannot be opened reads as an empty string, so a caller that must tell a missing file
// from an empty one has to check the folder or the exit status as well.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the built runner inside its own empty folder, so that every file it writes can be seen.
class RunnerTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test's body, so a runner that was not built
  // gives one clear message for each test.
  void SetUp() override {
    fs::create_directories(dir_ / "work");
    ASSERT_TRUE(fs::exists(runner_)) << "build intercept-shield-sim first: " << runner_;
  }

  // Goes through the shell, which enters the work folder first, so relative paths in the arguments
  // land there. Input is empty unless a test names a file, so a run cannot wait for a terminal. A
  // run that hangs is ended after 60 s and shows up as status 124, the exit status of timeout.
  Finished run(const std::vector<std::string>& arguments,
               const std::string& input = "/dev/null") const {
    std::string command = "cd " + shellQuoted((dir_ / "work").string()) + " && timeout 60 " +
                          shellQuoted(runner_.string());
    for (const auto& argument : arguments)
      command += " " + shellQuoted(argument);
    // The two captures lie beside the work folder, not in it, or filesWritten() would count them.
    // The shell opens all three paths after the cd, so they must be absolute.
    command += " <" + shellQuoted(input) + " >" + shellQuoted((dir_ / "stdout").string()) + " 2>" +
               shellQuoted((dir_ / "stderr").string());
    const int raw = std::system(command.c_str());
    Finished finished;
    // std::system returns a wait status, not an exit code: on Linux an exit with 2 arrives as 512,
    // and the macros take it apart.
    finished.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    finished.out = slurp(dir_ / "stdout");
    finished.err = slurp(dir_ / "stderr");
    return finished;
  }

  // The peak resident memory of one run of the runner, in KiB, as the kernel counted it.
  long peakKibOf(const std::vector<std::string>& arguments) const {
    // Starts the runner directly instead of through run(), so that the usage collected is not that
    // of a shell and timeout. The child keeps the test's own working directory and output, so
    // callers must pass paths that do not depend on the work folder.
    std::vector<std::string> words = {runner_.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of the words vector, which must not change or grow
    // until the child has started. The null entry at the end is how execv finds the end of the
    // list.
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // If execv returns, it has failed. _exit then leaves without running the exit handlers or
    // flushing the buffers the child copied from the test program, and 127 makes the check below
    // fail.
    if (child == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    // A run that failed early would report a small peak and make the comparison meaningless, so
    // success is part of the measurement.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << words.back();
    return usage.ru_maxrss;
  }

  // The names are sorted because a directory iterator gives them in no fixed order. Folders, links
  // and pipes count too, but what lies inside a subfolder is not looked at.
  std::vector<std::string> filesWritten() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "work")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The order of these members matters: they are initialised as declared, and dir_ takes its value
  // from folder_.
  test_support::TempFolder folder_{"cis-runner"};
  fs::path dir_ = folder_.path();
  fs::path runner_ = fs::path(CIS_BINARY_DIR) / "intercept-shield-sim";
};

TEST_F(RunnerTest, ABadCommandLineExitsWithTwoAndNamesTheWordAtFault) {
  // Each row pairs the arguments with text the message must contain. The quotes are part of that
  // text: a bare x could match a letter anywhere, while 'x' matches just the quoted word. Where
  // '--keys' is followed by '--until', the option is not swallowed as a value; '-5' after
  // '--until' is taken as one and then refused.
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
      {{"--keys"}, "'--keys' needs a value"},
      {{"--keys", "--until", "1"}, "'--keys' needs a value"},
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
    // rfind with position 0 can match at the very start alone, so this tests for a prefix.
    EXPECT_EQ(finished.err.rfind("intercept-shield-sim: ", 0), 0u) << finished.err;
  }
  // The folder is not emptied between rows, so this one check covers all the runs above.
  EXPECT_TRUE(filesWritten().empty());
}

TEST_F(RunnerTest, HelpPrintsTheUsageTheManualAgreesWithAndRunsNothing) {
  for (const char* help : {"--help", "-h"}) {
    // The output option before the help option is a valid one. A runner that acted on its options
    // in turn would leave state.json behind, and the check for an empty folder would catch it.
    const Finished finished = run({"--state", "state.json", help});
    EXPECT_EQ(finished.status, 0);
    EXPECT_NE(finished.out.find("--until SECONDS"), std::string::npos);
    EXPECT_NE(finished.out.find("--time HH:MM:SS.hh"), std::string::npos);
    EXPECT_NE(finished.out.find("Exit status"), std::string::npos);
    EXPECT_TRUE(filesWritten().empty());
    EXPECT_EQ(cis_test::optionsInUsage(finished.out),
              cis_test::optionsInManual(CIS_SOURCE_DIR "/desktop/intercept-shield-sim.6.in"));
  }
  // The video program takes the runner's options, and its manual page is the runner's.
  const fs::path video = fs::path(CIS_BINARY_DIR) / "intercept-shield-video";
  for (const fs::path& program : {runner_, video}) {
    if (program == video && !fs::exists(video)) continue;  // a build without FFmpeg
    SCOPED_TRACE(program);
    const std::string usageFile = (dir_ / "usage").string();
    // This does not use run(), which knows just the one program. There is no cd here, and the
    // usage text goes beside the work folder.
    const std::string command = shellQuoted(program.string()) + " --help >" + usageFile;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string usage = slurp(usageFile);
    EXPECT_NE(usage.find("Usage: " + program.filename().string() + " "), std::string::npos)
        << usage;
    EXPECT_EQ(cis_test::optionsInUsage(usage),
              cis_test::optionsInManual(CIS_SOURCE_DIR "/desktop/intercept-shield-sim.6.in"));
    const auto defaults = cis_test::defaultsInUsage(usage);
    // The usage and the manual are first held against each other; the two values below then pin
    // them, since both texts could be wrong in the same way.
    EXPECT_EQ(defaults,
              cis_test::defaultsInManual(CIS_SOURCE_DIR "/desktop/intercept-shield-sim.6.in"));
    // What a run takes when these are not given.
    EXPECT_EQ(defaults.at("--time"), "12:00:00.00");
    EXPECT_EQ(defaults.at("--until"), "600");
  }
  const Finished version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // Just the name before the version is checked, so a new version number needs no change here.
  EXPECT_EQ(version.out.rfind("intercept-shield-sim ", 0), 0u) << version.out;
}

TEST_F(RunnerTest, WritesExactlyTheFilesNamedInEitherSpelling) {
  // Mixes '--option=value' with '--option value' in one command line. The time is the last one a
  // day has, as 24:00:00.00 is refused, and the half second run from there crosses midnight.
  const Finished finished =
      run({"--time=23:59:59.99", "--until", "0.5", "--state=state.json", "--tones", "tones.tsv"});
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(filesWritten(), (std::vector<std::string>{"state.json", "tones.tsv"}));
  const auto state = nlohmann::json::parse(slurp(dir_ / "work" / "state.json"));
  EXPECT_NE(state["stop"], "error");
}

// A small tmpfs, full once a filler has taken its space: a disk that refuses every byte more.
class FullDisk {
 public:
  // Mounting needs rights that the user may lack. Failure is recorded rather than reported, so
  // callers must ask mounted() before they rely on a full disk; the folder exists either way.
  explicit FullDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  // A copy would unmount the same folder a second time.
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  // The folder cannot be deleted while something is mounted on it, so this object has to be gone
  // before its parent folder is cleaned up.
  ~FullDisk() {
    if (mounted_) ::umount(at_.c_str());
  }
  bool mounted() const { return mounted_; }
  // Whatever must be on the disk has to be written before this call. The flush after each block
  // makes the kernel's refusal show at once instead of leaving the data in the stdio buffer; with
  // 64 KiB in blocks of 512 bytes the loop ends within 128 rounds.
  void fill() const {
    std::FILE* filler = std::fopen((at_ / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(512, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every output against every way its path can fail: the status, the message and what the
// folder holds afterwards. What was there is never removed or damaged, and nothing is left
// beside it.
TEST_F(RunnerTest, EveryOutputIsCheckedBeforeTheRunAndNeverDestroysWhatWasThere) {
  const fs::path work = dir_ / "work";
  // Each value stands for both what is put in place before the run and what must be found there
  // afterwards, so the two switches below have to be kept in step.
  enum class Leaves { nothing, folder, fifo, linkToDevice, newFile, goodFileOnDisk };
  struct Case {
    const char* name;
    const char* path;
    // 2 means refused before the run, 1 means the write failed once the run was made, and 0 means
    // success.
    int status;
    // Null stands for a run that must print nothing at all to its error stream.
    const char* reason;  // in "cannot write 'PATH': REASON"
    Leaves leaves;
  };
  // With five outputs and seven cases this makes 35 runs, each in a fresh work folder.
  const Case cases[] = {
      {"a missing folder", "missing/out", 2, "No such file or directory", Leaves::nothing},
      {"a folder", "out", 2, "it is a folder", Leaves::folder},
      {"a pipe no one reads", "out", 2, "no program reads the pipe", Leaves::fifo},
      {"a full device", "out", 1, "No space left on device", Leaves::linkToDevice},
      {"the null device", "out", 0, nullptr, Leaves::linkToDevice},
      {"a full disk", "disk/out", 1, "No space left on device", Leaves::goodFileOnDisk},
      {"a good file", "out", 0, nullptr, Leaves::newFile},
  };
  const char* const outputs[] = {"--screen", "--audio", "--tones", "--state", "--record"};
  const std::string good = "a good file\n";
  for (const char* output : outputs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(output) + " to " + c.name);
      fs::remove_all(work);
      fs::create_directories(work);
      // Declared inside the loop so that the disk is unmounted at the end of each round, before
      // the next round's remove_all reaches the folder.
      std::optional<FullDisk> disk;
      switch (c.leaves) {
        case Leaves::folder:
          fs::create_directory(work / "out");
          break;
        case Leaves::fifo:
          // Opening a pipe for writing normally waits until a reader comes. None does here, so a
          // runner that simply opened it would hang until timeout ended it with 124 instead of the
          // expected 2.
          ASSERT_EQ(::mkfifo((work / "out").c_str(), 0644), 0);
          break;
        case Leaves::linkToDevice:
          // Two cases share this setup and the expected status tells them apart: /dev/null takes
          // everything, while /dev/full refuses each write with "No space left on device".
          fs::create_symlink(c.status == 0 ? "/dev/null" : "/dev/full", work / "out");
          break;
        case Leaves::newFile:
          std::ofstream(work / "out") << good;
          // Mode 0640 differs from the 0644 a new file gets under the common umask of 022, so a
          // file that was replaced without carrying over its mode would be noticed.
          fs::permissions(work / "out",
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
          break;
        case Leaves::goodFileOnDisk:
          disk.emplace(work / "disk");
          if (!disk->mounted()) {
            // No tmpfs for this user: a full disk is what /dev/full is, by a link.
            fs::create_symlink("/dev/full", work / "disk" / "out");
            break;
          }
          // The good file goes in first, since nothing would fit once the filler has taken the
          // rest.
          std::ofstream(work / "disk" / "out") << good;
          disk->fill();
          break;
        default:
          break;
      }
      const Finished finished = run({"--until", "0.5", output, c.path});
      EXPECT_EQ(finished.status, c.status) << finished.err;
      if (c.reason != nullptr) {
        // The whole error stream is compared, so a second message or a repeated one fails the test
        // too.
        const std::string message =
            "intercept-shield-sim: cannot write '" + std::string(c.path) + "': " + c.reason + "\n";
        EXPECT_EQ(finished.err, message);
      } else {
        EXPECT_EQ(finished.err, "");
      }
      switch (c.leaves) {
        case Leaves::nothing:
          // The missing folder must not have been created on the way to the refusal.
          EXPECT_EQ(namesIn(work), std::vector<std::string>{});
          break;
        case Leaves::folder:
          EXPECT_TRUE(fs::is_directory(work / "out"));
          EXPECT_TRUE(fs::is_empty(work / "out"));
          break;
        case Leaves::fifo:
          EXPECT_TRUE(fs::is_fifo(work / "out"));
          break;
        case Leaves::linkToDevice:
          // is_symlink looks at the link itself and is_character_file follows it. Together they
          // show that the link was neither replaced by a plain file nor pointed elsewhere.
          EXPECT_TRUE(fs::is_symlink(work / "out"));
          EXPECT_TRUE(fs::is_character_file(work / "out"));
          break;
        case Leaves::goodFileOnDisk:
          if (disk->mounted()) {
            // The old content must be whole although the new one did not fit, and the names show
            // that no half-written file stayed beside it.
            EXPECT_EQ(slurp(work / "disk" / "out"), good);
            EXPECT_EQ(namesIn(work / "disk"), (std::vector<std::string>{"filler", "out"}));
          } else {
            EXPECT_TRUE(fs::is_character_file(work / "disk" / "out"));
          }
          break;
        case Leaves::newFile:
          EXPECT_NE(slurp(work / "out"), good);
          EXPECT_FALSE(slurp(work / "out").empty());
          EXPECT_EQ(fs::status(work / "out").permissions() & fs::perms::all,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
          break;
      }
      // Each setup but the first puts exactly one entry into the work folder, "out" or "disk", so
      // a larger count means a file was left behind.
      EXPECT_EQ(namesIn(work).size(), c.leaves == Leaves::nothing ? 0u : 1u);
    }
  }
  // A runner that renamed its output over the target of the link could replace the device itself
  // when run as root.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A video is written as a file beside its path and renamed there: what cannot take that is
// found before the run, not after the whole clip has been encoded.
TEST_F(RunnerTest, AVideoPathThatCannotTakeTheFileIsRefusedBeforeTheRun) {
  // A probe run of no length finds out whether this build can write video. It may leave a file of
  // its own, so the work folder is made anew before the real cases.
  if (run({"--until", "0", "--video", "probe.webm"}).err.find("without FFmpeg") !=
      std::string::npos) {
    GTEST_SKIP() << "a runner without video";
  }
  const fs::path work = dir_ / "work";
  fs::remove_all(work);
  fs::create_directories(work / "folder.webm");
  ASSERT_EQ(::mkfifo((work / "pipe.webm").c_str(), 0644), 0);
  // The null device is accepted for the other outputs, but a rename would put a plain file in
  // place of what is here, so for a video it has to be refused.
  fs::create_symlink("/dev/null", work / "null.webm");
  const std::pair<const char*, const char*> table[] = {
      {"missing/v.webm", "No such file or directory"},
      {"folder.webm", "it is a folder"},
      {"pipe.webm", "it is a device or a pipe"},
      {"null.webm", "it is a device or a pipe"},
  };
  for (const auto& [path, reason] : table) {
    const Finished finished = run({"--until", "600", "--video", path});
    EXPECT_EQ(finished.status, 2) << path;
    EXPECT_NE(finished.err.find("cannot write '" + std::string(path) + "': " + reason),
              std::string::npos)
        << finished.err;
  }
  // The list holds just what the test put there: the folder "missing" was not made and no
  // temporary file was left.
  EXPECT_EQ(namesIn(work), (std::vector<std::string>{"folder.webm", "null.webm", "pipe.webm"}));
  EXPECT_TRUE(fs::is_empty(work / "folder.webm"));
  EXPECT_TRUE(fs::is_character_file(work / "null.webm"));
}

// Found before the run: every output at fault is named, and nothing is written. Found only at
// the end (a full device): that one is reported and every other is written all the same.
TEST_F(RunnerTest, OneOutputThatFailsNeitherHidesNorCancelsTheOthers) {
  const fs::path work = dir_ / "work";
  fs::create_directory(work / "state.json");
  // Two of the three outputs are at fault. The replay path is good, and must still not be written,
  // because the run does not take place.
  const Finished refused = run({"--until", "1", "--screen", "missing/x.png", "--state",
                                "state.json", "--record", "r.replay"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "intercept-shield-sim: cannot write 'missing/x.png': No such file or directory\n"
            "intercept-shield-sim: cannot write 'state.json': it is a folder\n");
  EXPECT_EQ(namesIn(work), std::vector<std::string>{"state.json"});

  fs::remove(work / "state.json");
  fs::create_symlink("/dev/full", work / "full.png");
  const Finished partly = run({"--until", "1", "--screen", "full.png", "--state", "s.json",
                               "--tones", "t.tsv", "--record", "r.replay"});
  EXPECT_EQ(partly.status, 1);
  EXPECT_EQ(partly.err, "intercept-shield-sim: cannot write 'full.png': No space left on device\n");
  // The name full.png is the link made above, still in place; the other three are the outputs that
  // were written in spite of the failure.
  EXPECT_EQ(namesIn(work), (std::vector<std::string>{"full.png", "r.replay", "s.json", "t.tsv"}));
  EXPECT_EQ(nlohmann::json::parse(slurp(work / "s.json"))["stop"], "until");
  // Verifying the recording shows that it is complete and usable, not merely present, although the
  // run that made it ended with 1.
  const Finished replayed = run({"--replay", "r.replay", "--verify"});
  EXPECT_EQ(replayed.status, 0) << replayed.out << replayed.err;
}

// Two outputs to one file would leave only the last; an output to the replay being run would
// replace the very run it runs. A device takes any number.
TEST_F(RunnerTest, AFileNamedByTwoOptionsIsRefusedBeforeTheRun) {
  const fs::path work = dir_ / "work";
  ASSERT_EQ(run({"--until", "1", "--record", "game.replay"}).status, 0);
  const std::string recorded = slurp(work / "game.replay");
  // The leading "./" makes the two names differ as text while they mean the same file, so
  // comparing the strings would not be enough.
  const Finished overReplay = run({"--replay", "game.replay", "--state", "./game.replay"});
  EXPECT_EQ(overReplay.status, 2);
  EXPECT_EQ(overReplay.err,
            "intercept-shield-sim: cannot write './game.replay': '--replay' reads it\n");
  EXPECT_EQ(slurp(work / "game.replay"), recorded);

  const Finished twice = run({"--until", "1", "--tones", "out", "--state", "out"});
  EXPECT_EQ(twice.status, 2);
  // The later option is the one refused, and the message names the earlier one that already has
  // the file.
  EXPECT_EQ(twice.err, "intercept-shield-sim: cannot write 'out': '--tones' writes it\n");
  EXPECT_EQ(namesIn(work), std::vector<std::string>{"game.replay"});

  const Finished devices = run({"--until", "1", "--tones", "/dev/null", "--state", "/dev/null"});
  EXPECT_EQ(devices.status, 0) << devices.err;
}

// A WAV's sizes are 32-bit: a run that could outlast them is refused before it starts, not
// rendered into a file that overflows; one within them is written as it is rendered.
TEST_F(RunnerTest, AudioLongerThanAWavCanHoldIsRefusedAndShorterIsSizedExactly) {
  // At 48 kHz and two bytes a sample, a second takes 96,000 bytes. 44,739 s need 4,294,944,000
  // bytes, which fits below 2^32 = 4,294,967,296 with the header; 44,740 s need 4,295,040,000 and
  // do not.
  const Finished tooLong = run({"--until", "44740", "--audio", "a.wav"});
  EXPECT_EQ(tooLong.status, 2);
  EXPECT_EQ(tooLong.err,
            "intercept-shield-sim: cannot write 'a.wav': a WAV file holds at most 44739 s of "
            "sound, and the run may last longer\n");
  EXPECT_TRUE(filesWritten().empty());

  const Finished written = run({"--until", "2.5", "--audio", "a.wav"});
  EXPECT_EQ(written.status, 0) << written.err;
  const std::string wav = slurp(dir_ / "work" / "a.wav");
  // Reads four bytes, lowest first, by starting at the highest and shifting. The cast to unsigned
  // char is needed because a plain char may be signed, and a byte of 0xff would then set all the
  // upper bits. The size check below must come before any call, as the index is not checked.
  const auto u32 = [&wav](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(wav[at + static_cast<std::size_t>(i)]);
    return value;
  };
  constexpr std::uint32_t kDataBytes = 2 * 120'000;  // 2.5 s at 48 kHz, two bytes a sample
  // The header takes 44 bytes, so the file has 240,044. The field at 4 counts all that follows it,
  // 8 bytes less than the file: 240,036. The field at 40 counts the samples alone.
  ASSERT_EQ(wav.size(), 44u + kDataBytes);
  EXPECT_EQ(u32(4), 36u + kDataBytes);
  EXPECT_EQ(u32(40), kDataBytes);
}

// A file's bytes quoted in a message are shown, not obeyed by the terminal.
TEST_F(RunnerTest, AReplayWithTerminalCommandsIsRefusedWithThemEscaped) {
  std::ofstream(dir_ / "work" / "hostile.replay")
      << "intercept-shield-replay \x1b[2J\x1b]0;owned\x07\n";
  const Finished finished = run({"--replay", "hostile.replay"});
  EXPECT_EQ(finished.status, 2);
  // The doubled backslashes are for the C++ compiler: the message must hold the four visible
  // characters \x1b, not the escape byte itself.
  EXPECT_NE(finished.err.find("version '\\x1b[2J\\x1b]0;owned\\x07'"), std::string::npos)
      << finished.err;
  EXPECT_EQ(finished.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(finished.err.find('\x07'), std::string::npos);
}

// A script that builds its key list may give an empty one: that is no keys, in either spelling.
TEST_F(RunnerTest, AnEmptyKeyScriptIsNoKeys) {
  ASSERT_EQ(run({"--until", "2", "--state", "none.json"}).status, 0);
  const std::string none = slurp(dir_ / "work" / "none.json");
  // In the first spelling the empty value is a word of its own, in the second it is what follows
  // the equals sign.
  for (const auto& keys : {std::vector<std::string>{"--keys", ""}, {"--keys="}}) {
    std::vector<std::string> arguments = keys;
    arguments.insert(arguments.end(), {"--until", "2", "--state", "empty.json"});
    const Finished finished = run(arguments);
    EXPECT_EQ(finished.status, 0) << keys.front() << ": " << finished.err;
    // Comparing bytes works because both runs differ in nothing but the key option and the
    // output's name.
    EXPECT_EQ(slurp(dir_ / "work" / "empty.json"), none) << keys.front();
  }
}

// A script longer than an argument may be comes from a file or standard input, read as --keys
// reads its value; what is wrong in it is named with the file.
TEST_F(RunnerTest, AKeyScriptFileIsReadAsKeysIsAndMayBeLongerThanAnArgument) {
  // Builds one key for each millisecond from 1.000 to 20.999. Adding 1000 and dropping the first
  // digit pads the fraction to three digits: i = 1005 gives "2." and "005". Spaces and line ends
  // alternate as separators, and the limit of 25 s lies after the last key.
  std::string script;
  for (int i = 0; i < 20'000; ++i)  // about 240 KiB, past the kernel's 128 KiB for one argument
    script += std::to_string(1 + i / 1000) + "." + std::to_string(1000 + i % 1000).substr(1) +
              (i % 2 != 0 ? ":space " : ":left\n");
  std::ofstream(dir_ / "work" / "keys.txt") << script;
  const Finished fromFile =
      run({"--keys-file", "keys.txt", "--until", "25", "--record", "file.replay"});
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  const std::string recorded = slurp(dir_ / "work" / "file.replay");
  // One event for each key shows that none of the script was cut off.
  EXPECT_NE(recorded.find("\nevents 20000\n"), std::string::npos);
  const Finished fromInput = run({"--keys-file", "-", "--until", "25", "--record", "input.replay"},
                                 (dir_ / "work" / "keys.txt").string());
  EXPECT_EQ(fromInput.status, 0) << fromInput.err;
  EXPECT_EQ(slurp(dir_ / "work" / "input.replay"), recorded);
  const Finished asArgument =
      run({"--keys", "1.000:left 1.001:space", "--until", "25", "--record", "argument.replay"});
  std::ofstream(dir_ / "work" / "short.txt") << "1.000:left\n1.001:space\n";
  const Finished asFile =
      run({"--keys-file", "short.txt", "--until", "25", "--record", "short.replay"});
  EXPECT_EQ(asArgument.status, 0);
  EXPECT_EQ(asFile.status, 0);
  EXPECT_EQ(slurp(dir_ / "work" / "short.replay"), slurp(dir_ / "work" / "argument.replay"));

  std::ofstream(dir_ / "work" / "bad.txt") << "1:left\n2:nokey\n";
  // The rows cover a bad key inside a readable file, a file that is not there, a folder in place
  // of a file, two sources of keys at once, and a missing value.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--keys-file", "bad.txt"}, "key script 'bad.txt': bad key 'nokey'"},
      {{"--keys-file", "missing.txt"}, "cannot read the key script 'missing.txt'"},
      {{"--keys-file", "."}, "cannot read the key script '.'"},
      {{"--keys-file", "short.txt", "--keys", "1:a"}, "'--keys' cannot go with '--keys-file'"},
      {{"--keys-file"}, "'--keys-file' needs a value"},
  };
  for (const auto& [arguments, message] : refused) {
    const Finished finished = run(arguments);
    EXPECT_EQ(finished.status, 2) << arguments.back();
    EXPECT_NE(finished.err.find(message), std::string::npos) << finished.err;
  }
}

// A small replay costs what a small file costs, not the largest file the reader would take.
TEST_F(RunnerTest, ReadingASmallReplayTakesLittleMemory) {
  const std::string replay = std::string(CIS_SOURCE_DIR) + "/tests/replays/shots_and_quit.replay";
  // The shortest useful run gives the memory the program takes anyway; subtracting it leaves what
  // the replay adds.
  const long withoutKib = peakKibOf({"--until", "0.01"});
  const long withKib = peakKibOf({"--replay", replay, "--verify"});
  EXPECT_LT(withKib - withoutKib, 8 * 1024)
      << withoutKib << " KiB without, " << withKib << " KiB with the replay";
}

// A replay of millions of keys costs a small multiple of its size: each event is held once, in
// place, and the text is read without a copy of each line.
TEST_F(RunnerTest, AReplayOfMillionsOfKeysIsReadInMemoryProportionalToItsSize) {
  // The events are a millisecond apart and the end comes one step after the last of them, at
  // 1,000,001,000,000 ns. That product needs a long of 64 bits.
  constexpr long kEvents = 1'000'000;
  constexpr long kStepNs = 1'000'000;
  std::string text = "intercept-shield-replay 2\ntime-of-day 4320000\nend " +
                     std::to_string(kStepNs * (kEvents + 1)) +
                     " until\nscreen 0000000000000000\nstate 0000000000000000\n"
                     "sound 0000000000000000\nevents " +
                     std::to_string(kEvents) + "\n";
  for (long i = 1; i <= kEvents; ++i)
    text += std::to_string(kStepNs * i) + (i % 2 != 0 ? " 4b cb\n" : " 1e 9e\n");
  // The checksum covers all the text before its own line, so it has to be computed after the last
  // event is added and before that line is.
  const std::uint64_t checksum = host::common::fnv1a64(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // The line takes 27 bytes with its terminating null: 9 for the word and space, 16 digits and a
  // line end.
  char line[40];
  std::snprintf(line, sizeof line, "checksum %016llx\n", static_cast<unsigned long long>(checksum));
  text += line;
  const fs::path replay = dir_ / "long.replay";
  std::ofstream(replay, std::ios::binary) << text;
  const long withoutKib = peakKibOf({"--until", "0.01"});
  const long withKib =
      peakKibOf({"--replay", replay.string(), "--state", (dir_ / "s.json").string()});
  // 900,000 of the event lines are 19 bytes long, so the file comes to about 18 MiB and the limit
  // below to about 54 MiB.
  const long fileKib = static_cast<long>(text.size() / 1024);
  EXPECT_LT(withKib - withoutKib, 3 * fileKib)
      << withoutKib << " KiB without, " << withKib << " KiB with a replay of " << fileKib << " KiB";
}

// Times as Python's str(float) and JavaScript print them: rounded to the clock's nanosecond.
TEST_F(RunnerTest, TakesTimesWithMoreDigitsThanTheClockTells) {
  // 1.23456789049999 s is 1,234,567,890.49999 ns and rounds down to 1,234,567,890; the key's time
  // rounds to 500,000,000 ns.
  const Finished finished = run(
      {"--until", "1.23456789049999", "--keys", "0.5000000000001:space", "--state", "state.json"});
  EXPECT_EQ(finished.status, 0) << finished.err;
  const auto state = nlohmann::json::parse(slurp(dir_ / "work" / "state.json"));
  EXPECT_EQ(state["stop"], "until");
  EXPECT_DOUBLE_EQ(state["emulatedSeconds"].get<double>(), 1.23456789);
}

}  // namespace
