// The runner's videos as a player's software meets them: decoded back with FFmpeg's libraries,
// they must hold the run's pictures at the run's instants and its sound in time with them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "host/common/unfinished_file.h"
#include "host/common/video_request.h"
#include "host/headless/key_script.h"
#include "host/headless/simulation.h"
#include "services/palette.h"
#include "sound/sample_clock.h"
#include "sound/speaker_filter.h"
#include "tests/support/temp_folder.h"
#include "tests/video/decoded_video.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using host::headless::Simulation;
using host::headless::SimulationOptions;
using services::EmulatedNs;
using services::kNsPerSecond;

// Past the titles, the alarm, then a shot: the screen and the speaker both busy.
constexpr const char* kScript = "1.0:space 1.5:space 2.5:f1";
constexpr EmulatedNs kUntilNs = 4 * kNsPerSecond;
constexpr int kScreenWidth = services::kScreenWidth;
constexpr int kScreenHeight = services::kScreenHeight;

SimulationOptions scriptedRun(EmulatedNs untilNs) {
  SimulationOptions options;
  options.keys =
      std::get<std::vector<host::common::KeyEvent>>(host::headless::parseKeyScript(kScript));
  options.untilNs = untilNs;
  return options;
}

// The screen the runner's --screen would show for a run stopped at `ns`, as RGB scaled to the
// video's size as the encoder scales it.
std::vector<std::uint8_t> screenAt(EmulatedNs ns, int width, int height) {
  Simulation simulation(scriptedRun(ns));
  simulation.run();
  const services::Screen& screen = simulation.screen();
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t attribute : screen.pixels()) {
    const services::Rgb colour =
        services::egaColourToRgb(screen.palette().colourOf[attribute & 0x0F]);
    rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
  }
  SwsContext* scaler = sws_getContext(kScreenWidth, kScreenHeight, AV_PIX_FMT_RGB24, width, height,
                                      AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width * height * 3));
  const std::uint8_t* from[] = {rgb.data()};
  const int fromStrides[] = {kScreenWidth * 3};
  std::uint8_t* to[] = {scaled.data()};
  const int toStrides[] = {width * 3};
  sws_scale(scaler, from, fromStrides, 0, kScreenHeight, to, toStrides);
  sws_freeContext(scaler);
  return scaled;
}

// The mean difference of `picture` from `screen` over the bytes where `screen` and `other`
// differ by much: how close the picture is to one screen where it should tell two apart.
double differenceWhereTheyDiffer(const std::vector<std::uint8_t>& picture,
                                 const std::vector<std::uint8_t>& screen,
                                 const std::vector<std::uint8_t>& other) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (std::abs(int(screen[i]) - int(other[i])) < 64) continue;
    sum += std::abs(int(picture[i]) - int(screen[i]));
    ++count;
  }
  EXPECT_GT(count, 100u) << "the two screens should differ";
  return count == 0 ? 0 : sum / static_cast<double>(count);
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    squares += d * d;
  }
  const double mean = squares / static_cast<double>(a.size());
  return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// The lag (in samples, within ±maxLag) at which `decoded` best matches `reference`, and how well.
struct Match {
  int lag = 0;
  double correlation = 0;
};
Match bestLag(const std::vector<float>& decoded, const std::vector<std::int16_t>& reference,
              std::size_t from, std::size_t count, int maxLag) {
  Match best{0, -2};
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double both = 0, decodedSquares = 0, referenceSquares = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      const auto j = static_cast<std::ptrdiff_t>(i) + lag;
      if (j < 0 || static_cast<std::size_t>(j) >= decoded.size()) continue;
      const double d = decoded[static_cast<std::size_t>(j)];
      const double r = reference[i] / 32768.0;
      both += d * r;
      decodedSquares += d * d;
      referenceSquares += r * r;
    }
    const double correlation = both / std::sqrt(decodedSquares * referenceSquares + 1e-30);
    if (correlation > best.correlation) best = Match{lag, correlation};
  }
  return best;
}

// Frames whose screen differs from the frame before's, a few in each second of the run: where a
// frame taken off by one would show.
std::vector<std::int64_t> framesThatChange() {
  Simulation simulation(scriptedRun(kUntilNs));
  std::vector<std::int64_t> frames;
  std::int64_t next = 0;
  std::uint64_t lastGeneration = 0;
  simulation.setObserver([&](const Simulation& s) {
    while (host::common::frameStartNs(next) <= s.nowNs()) {
      const std::int64_t second = next / 60;
      const auto inThisSecond = std::count_if(frames.begin(), frames.end(),
                                              [&](std::int64_t f) { return f / 60 == second; });
      if (next > 0 && s.screen().generation() != lastGeneration && inThisSecond < 2 &&
          (frames.empty() || next - frames.back() > 10)) {
        frames.push_back(next);
      }
      lastGeneration = s.screen().generation();
      ++next;
    }
  });
  simulation.run();
  return frames;
}

class VideoFileTest : public ::testing::Test {
 protected:
  // The runner's exit status.
  int run(const std::string& arguments) const {
    const std::string command = "cd '" + dir_.string() + "' && '" + runner_.string() + "' " +
                                arguments + " 2>'" + (dir_ / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string err() const {
    std::ifstream in(dir_ / "stderr");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != "stderr") names.insert(entry.path().filename().string());
    return names;
  }

  test_support::TempFolder folder_{"cis-video"};
  fs::path dir_ = folder_.path();
  fs::path runner_ = fs::path(CIS_BINARY_DIR) / "intercept-shield-sim";
};

TEST_F(VideoFileTest, EachFormatHoldsTheRunsPicturesAndSoundInStep) {
  struct Case {
    std::string file;
    std::string options;  // beyond the script
    std::string videoCodec;
    std::string audioCodec;
    int width, height;
    EmulatedNs fromNs, toNs;  // the part of the run filmed
  };
  const Case cases[] = {
      {"run.webm", "", "vp9", "opus", 960, 720, 0, kUntilNs},
      {"clip.mp4", "--video-size 640x480 --video-from 1.5 --video-to 3.25", "h264", "aac", 640, 480,
       3 * kNsPerSecond / 2, 13 * kNsPerSecond / 4},
      {"clip.apng", "--video-size 320x240 --video-from 2", "apng", "", 320, 240, 2 * kNsPerSecond,
       kUntilNs},
  };
  const std::vector<std::int64_t> instants = framesThatChange();
  ASSERT_GE(instants.size(), 3u);

  av_log_set_level(AV_LOG_ERROR);
  Simulation whole(scriptedRun(kUntilNs));
  whole.run();
  // The window's sound: the square wave through the small speaker's filter at full volume.
  std::vector<std::int16_t> reference = whole.renderAudio();
  sound::SpeakerFilter().process(reference, 1.0f);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(
        run("--keys '" + std::string(kScript) + "' --until 4 --video " + c.file + " " + c.options),
        0)
        << err();
    EXPECT_EQ(err(), "") << "nothing said where standard error is no terminal";
    EXPECT_EQ(files(), std::set<std::string>{c.file}) << "only the video, no temporary file";
    const auto removeAfter = [&](const std::string* file) { fs::remove(dir_ / *file); };
    const std::unique_ptr<const std::string, decltype(removeAfter)> cleanUp(&c.file, removeAfter);

    const std::int64_t firstFrame = host::common::firstFrameAtOrAfter(c.fromNs);
    const std::int64_t endFrame = host::common::firstFrameAtOrAfter(c.toNs);
    std::set<std::int64_t> wanted;
    for (const std::int64_t k : instants) {
      if (k >= firstFrame && k < endFrame) wanted.insert(k - firstFrame);
    }
    ASSERT_FALSE(wanted.empty());
    const cis_test::Decoded decoded = cis_test::decode(dir_ / c.file, wanted);

    EXPECT_EQ(decoded.videoCodec, c.videoCodec);
    EXPECT_EQ(decoded.audioCodec, c.audioCodec);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_NEAR(av_q2d(decoded.frameRate), 60.0, 0.1);
    EXPECT_EQ(decoded.frames, endFrame - firstFrame);

    for (const auto& [index, picture] : decoded.wanted) {
      const std::int64_t k = index + firstFrame;
      const auto screen = screenAt(host::common::frameStartNs(k), c.width, c.height);
      const auto screenBefore = screenAt(host::common::frameStartNs(k - 1), c.width, c.height);
      EXPECT_GT(psnr(picture, screen), 22.0) << "frame " << k;
      // A frame taken one too early or late would be nearer the other screen where they differ.
      EXPECT_LT(differenceWhereTheyDiffer(picture, screen, screenBefore),
                differenceWhereTheyDiffer(picture, screenBefore, screen) / 2)
          << "frame " << k;
    }

    if (c.audioCodec.empty()) continue;
    EXPECT_EQ(decoded.sampleRateHz, sound::kSampleRateHz);
    const auto clipSamples = (endFrame - firstFrame) * (sound::kSampleRateHz / 60);
    EXPECT_NEAR(static_cast<double>(decoded.samples.size()), static_cast<double>(clipSamples),
                1024 + 960)
        << "the sound lasts as long as the pictures";
    // The first notes of the alarm: the decoded sound lines up with the tone log's rendering.
    const std::size_t clipStart = static_cast<std::size_t>(firstFrame * 800);
    const std::size_t alarm =
        static_cast<std::size_t>(sound::firstSampleOfTick(whole.toneLog().front().startTick));
    const std::size_t from = std::max(alarm, clipStart) + 480;
    std::vector<std::int16_t> shifted(reference.begin() + static_cast<std::ptrdiff_t>(clipStart),
                                      reference.end());
    const Match match = bestLag(decoded.samples, shifted, from - clipStart, 12'000, 240);
    EXPECT_EQ(match.lag, 0) << "the sound is " << match.lag << " samples late";
    EXPECT_GT(match.correlation, 0.8);
    // As loud as the window: the bare wave would be some 8 dB louder.
    const auto level = [](const auto& samples, std::size_t first, std::size_t count, double unit) {
      double squares = 0;
      for (std::size_t i = first; i < first + count; ++i)
        squares += (samples[i] / unit) * (samples[i] / unit);
      return 10 * std::log10(squares / static_cast<double>(count));
    };
    const std::size_t span =
        std::min<std::size_t>(24'000, decoded.samples.size() - (from - clipStart));
    EXPECT_NEAR(level(decoded.samples, from - clipStart, span, 1.0),
                level(shifted, from - clipStart, span, 32768.0), 1.0)
        << "dBFS RMS of the video's sound against the window's";
  }
}

TEST_F(VideoFileTest, AVideoThatCannotBeWrittenFailsAndLeavesNoPartOfIt) {
  fs::create_directory(dir_ / "taken.webm");  // the name is held by a folder
  for (const std::string name : {"no-such-folder/run.webm", "taken.webm"}) {
    // Found before the run, as a bad command line is.
    EXPECT_EQ(run("--until 0.5 --video " + name), 2) << name;
    EXPECT_NE(err().find(name), std::string::npos) << err();
    EXPECT_EQ(files(), std::set<std::string>{"taken.webm"});
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "taken.webm"));
}

TEST_F(VideoFileTest, AVideoWithoutAFrameIsRefusedBeforeTheRunInEveryFormat) {
  struct Case {
    std::string arguments;
    int status;
    std::string said;
  };
  const Case cases[] = {
      // Known before the run: the span starts at or after the run's end or within its last frame.
      {"--until 4 --video-from 4", 2, "would hold no frame"},
      {"--until 4 --video-from 9", 2, "would hold no frame"},
      {"--until 4 --video-from 3.99", 2, "would hold no frame"},
      {"--until 4 --video-from 3.901 --video-to 3.915", 2, "would hold no frame"},
      // Known only after it: the game ended (q, then no to another game) before the video's start.
      {"--keys '1:space 1.5:space 6:q 7:n' --until 600 --video-from 60", 1, "the run stopped at"},
  };
  for (const std::string ending : {"webm", "mp4", "webp", "apng"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(ending + ": " + c.arguments);
      EXPECT_EQ(run(c.arguments + " --video v." + ending), c.status);
      EXPECT_NE(err().find(c.said), std::string::npos) << err();
      EXPECT_EQ(files(), std::set<std::string>{}) << "no file at all";
      for (const std::string& name : files())
        fs::remove(dir_ / name);
    }
  }
  // From a replay, whose end the file holds.
  ASSERT_EQ(run("--until 2 --record short.replay"), 0) << err();
  EXPECT_EQ(run("--replay short.replay --video v.webm --video-from 2"), 2);
  EXPECT_NE(err().find("would hold no frame"), std::string::npos) << err();
  EXPECT_EQ(files(), std::set<std::string>{"short.replay"});
}

// The runner started in the test's folder, its standard error to a file; its process id.
pid_t spawnRunner(const fs::path& runner, const fs::path& dir, std::vector<std::string> words) {
  words.insert(words.begin(), runner.string());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The first name in `dir` that holds `part` (of a file with at least `leastBytes` in it), once
// one does; empty if none comes within a minute (the video program starts in milliseconds).
std::string awaitNameWith(const fs::path& dir, const std::string& part,
                          std::uintmax_t leastBytes = 0) {
  for (int i = 0; i < 6000; ++i) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      std::error_code gone;
      if (name.find(part) != std::string::npos && entry.file_size(gone) >= leastBytes && !gone)
        return name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// Every signal whose default ends a process (SIGPIPE aside: the runner ignores it, a write to
// a closed pipe failing with its reason), the expected ones and those no one sends on purpose.
TEST_F(VideoFileTest, ASignalThatEndsTheRunTakesTheUnfinishedVideoWithIt) {
  // Nothing to learn from a core of SIGQUIT's or SIGXCPU's, and none to find in the folder.
  const rlimit noCore{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGXFSZ, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    // Long enough to be under way for a while: ten minutes of play.
    const pid_t pid = spawnRunner(runner_, dir_, {"--until", "600", "--video", "v.webm"});
    const std::string unfinished = awaitNameWith(dir_, ".intercept-shield-unfinished-");
    ASSERT_FALSE(unfinished.empty()) << "no unfinished video appeared";
    EXPECT_EQ(host::common::unfinishedFileWriter(unfinished), pid) << unfinished;
    EXPECT_EQ(unfinished.rfind("v.webm.", 0), 0u) << "named after the video: " << unfinished;
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "ended by the signal, as the caller expects";
    EXPECT_EQ(files(), std::set<std::string>{}) << "nothing left of the video";
  }
}

TEST_F(VideoFileTest, AnUnfinishedVideoThatSigkillLeftGoesWithTheNextVideoInItsFolder) {
  const pid_t pid = spawnRunner(runner_, dir_, {"--until", "600", "--video", "v.webm"});
  // The video's own, once written to: before it the program makes and removes at once empty
  // ones of the same pattern, to learn that the folder takes files, and one seen then is gone.
  const std::string unfinished = awaitNameWith(dir_, ".intercept-shield-unfinished-", 1);
  ASSERT_FALSE(unfinished.empty());
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  ASSERT_TRUE(fs::exists(dir_ / unfinished)) << "SIGKILL cannot be helped";

  // Beside it, what is not a dead process's unfinished video of this user stays.
  const std::string live =
      "w.webm.intercept-shield-unfinished-" + std::to_string(::getpid()) + "-a1B2c3";
  const std::string kept[] = {
      live,  // a live writer's, which holds its lock
      "v.webm.intercept-shield-unfinished-" + std::to_string(pid),  // not the whole pattern
      "v.webm.intercept-shield-unfinished-" + std::to_string(pid) + "-a1B2c3.txt",
      "v.webm.Ab12Cd",  // another program's temporary
  };
  for (const std::string& name : kept)
    std::ofstream(dir_ / name) << "mine";
  const int held = ::open((dir_ / live).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string link = "x.webm.intercept-shield-unfinished-" + std::to_string(pid) + "-Zz9Yy8";
  fs::create_symlink("v.webm.Ab12Cd", dir_ / link);  // never removed through a link

  ASSERT_EQ(run("--until 0.2 --video other.webm"), 0) << err();
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert({link, "other.webm"});
  EXPECT_EQ(files(), expected);
  ::close(held);
}

TEST_F(VideoFileTest, OnATerminalTheVideoSaysHowFarItIsAndHowLongItHasLeft) {
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Standard error alone on the terminal; standard output to nowhere.
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDOUT_FILENO);
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    ::execl(runner_.c_str(), runner_.c_str(), "--keys", kScript, "--until", "4", "--video",
            "v.webm", nullptr);
    ::_exit(127);
  }
  std::string said;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has ended and closed the terminal
    said.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  // The clock runs steadily from the second key on: at least two lines on the way.
  const std::regex line(
      R"(\rintercept-shield-video: video [123] s of 4 s \(\d+%\), about \d+ s left)");
  EXPECT_GE(std::distance(std::sregex_iterator(said.begin(), said.end(), line), {}), 2) << said;
  EXPECT_NE(said.find("video of 4 s made in "), std::string::npos) << said;
  EXPECT_EQ(files(), std::set<std::string>{"v.webm"});
}

}  // namespace
