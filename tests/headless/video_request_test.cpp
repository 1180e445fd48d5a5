// A video asked for on the runner's command line, and the runner that loads no encoder: the words
// a caller builds read back as the request it meant, --audio's two sounds, and the hand-over to
// the video program.
#include "host/common/video_request.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/runner_options.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using host::common::VideoFormat;
using host::common::VideoRequest;
using host::headless::AudioSound;
using host::headless::RunnerOptions;
using services::kNsPerSecond;

// The views borrow from words, which may be a temporary that dies with the caller's statement, so
// the parsed result must not point back into them.
std::variant<RunnerOptions, host::headless::RunnerOptionsError> parse(
    const std::vector<std::string>& words) {
  const std::vector<std::string_view> views(words.begin(), words.end());
  return host::headless::parseRunnerOptions(views);
}

TEST(VideoRequest, TheWordsACallerBuildsReadBackAsTheSameRequest) {
  const VideoRequest requests[] = {
      {"clip.webm", VideoFormat::webm, {}, 0, std::nullopt},
      // A press's instant to the nanosecond, as the window's clip starts from it.
      {"F12 clip.webm", VideoFormat::webm, {}, 63 * kNsPerSecond + 441'700'631, std::nullopt},
      {"a.MP4", VideoFormat::mp4, {640, 480}, 1, 3 * kNsPerSecond + 250'000'000},
      {"p.apng", VideoFormat::apng, {320, 240}, kNsPerSecond / 2, 2 * kNsPerSecond},
      // The window's clip, which replaces no file.
      {"kept.webm", VideoFormat::webm, {}, 0, std::nullopt, host::common::ExistingFile::kept},
  };
  for (const VideoRequest& request : requests) {
    SCOPED_TRACE(request.path);
    const auto parsed = parse(host::common::videoArguments(request));
    ASSERT_TRUE(std::holds_alternative<RunnerOptions>(parsed))
        << std::get<host::headless::RunnerOptionsError>(parsed).message;
    const auto& video = std::get<RunnerOptions>(parsed).video;
    ASSERT_TRUE(video.has_value());
    EXPECT_EQ(*video, request);
  }
}

TEST(VideoRequest, AudioSoundIsRawOrSpeakerAndNeedsAnAudioFile) {
  struct Case {
    std::vector<std::string> words;
    std::optional<AudioSound> sound;  // none: refused
  };
  // Raw is the default when only the file is named, and the value may follow a space or an equals
  // sign. An unknown sound is refused, as is a sound without a file to put it in.
  const Case cases[] = {
      {{"--audio", "a.wav"}, AudioSound::raw},
      {{"--audio", "a.wav", "--audio-sound", "raw"}, AudioSound::raw},
      {{"--audio", "a.wav", "--audio-sound=speaker"}, AudioSound::speaker},
      {{"--audio", "a.wav", "--audio-sound", "filtered"}, std::nullopt},
      {{"--audio-sound", "speaker"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const auto parsed = parse(c.words);
    if (!c.sound) {
      EXPECT_TRUE(std::holds_alternative<host::headless::RunnerOptionsError>(parsed));
      // A refused case holds no options, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<RunnerOptions>(parsed));
    EXPECT_EQ(std::get<RunnerOptions>(parsed).audioSound, *c.sound);
  }
}

// The runner in a folder of the test's own, its exit status and standard error.
class RunnerProgramTest : public ::testing::Test {
 protected:
  // Runs through the shell from inside dir_, so relative output names land there. The arguments go
  // in unquoted and may carry several words and their own quotes; the paths are single-quoted and
  // must contain no such quote. Each call overwrites stdout and stderr, so read them before the
  // next. A shell that does not exit normally gives -1.
  int run(const fs::path& program, const std::string& arguments) const {
    const std::string command = "cd '" + dir_.string() + "' && '" + program.string() + "' " +
                                arguments + " >'" + (dir_ / "stdout").string() + "' 2>'" +
                                (dir_ / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // A file that cannot be opened reads as an empty string.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  test_support::TempFolder folder_{"cis-video-request"};
  fs::path dir_ = folder_.path();
  const fs::path runner_ = fs::path(CIS_BINARY_DIR) / "intercept-shield-sim";
};

// Nor the window's libraries: the board's client that it shares with the window is SDL-free.
TEST_F(RunnerProgramTest, TheRunnerLoadsNoVideoEncoderNorTheWindowsLibraries) {
  ASSERT_EQ(run("/usr/bin/ldd", "'" + runner_.string() + "'"), 0);
  const std::string libraries = read("stdout");
  EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char* encoder :
       {"libavcodec", "libavformat", "libswscale", "libavutil", "libSDL2", "libX11"})
    EXPECT_EQ(libraries.find(encoder), std::string::npos) << libraries;
}

TEST_F(RunnerProgramTest, WithoutTheVideoProgramBesideItTheRunnerRefusesAVideoAndSaysWhy) {
  fs::create_directory(dir_ / "alone");
  // Copied into a folder of its own, so that no video program lies beside it.
  fs::copy_file(runner_, dir_ / "alone" / "intercept-shield-sim");
  EXPECT_EQ(run(dir_ / "alone" / "intercept-shield-sim", "--until 1 --video v.webm"), 2);
  const std::string said = read("stderr");
  EXPECT_NE(said.find("intercept-shield-video"), std::string::npos) << said;
  EXPECT_NE(said.find("lacks"), std::string::npos) << said;
  // The working folder is dir_, not the copy's, so a video would have appeared here.
  EXPECT_FALSE(fs::exists(dir_ / "v.webm"));
}

// The level of a 16-bit mono WAV's samples past its 44-byte header, in dBFS RMS.
double levelOf(const std::string& wav, std::size_t fromSample, std::size_t count) {
  double squares = 0;
  for (std::size_t i = fromSample; i < fromSample + count; ++i) {
    // Plain char may be signed; without the cast a low byte of 0x80 or more would extend its sign
    // over the high byte.
    const auto low = static_cast<unsigned char>(wav[44 + 2 * i]);
    const auto high = static_cast<unsigned char>(wav[44 + 2 * i + 1]);
    // Bytes 00 80 join to 0x8000, which is -32768 as a signed sample and -1.0 after scaling.
    const double sample = static_cast<std::int16_t>(low | high << 8) / 32768.0;
    squares += sample * sample;
  }
  // Ten times the log of the mean square equals twenty times the log of its root. Samples all at
  // half scale give about -6 dB, and pure silence gives minus infinity, which fails a nearness
  // check.
  return 10 * std::log10(squares / static_cast<double>(count));
}

TEST_F(RunnerProgramTest, AudioSpeakerSoundsAsTheWindowDoesAndRawIsTheBareWave) {
  // The alarm before play: a second of steady tones from 1.6 s on.
  const std::string run = "--keys '1:space 1.5:space' --until 3 --audio ";
  // The local string hides the fixture's run, hence this->.
  ASSERT_EQ(this->run(runner_, run + "raw.wav"), 0) << read("stderr");
  ASSERT_EQ(this->run(runner_, run + "speaker.wav --audio-sound speaker"), 0) << read("stderr");
  const std::string raw = read("raw.wav");
  const std::string speaker = read("speaker.wav");
  ASSERT_EQ(raw.size(), speaker.size());
  // From sample 80,000, about 1.67 s, for one second, which needs 128,000 of the 144,000 samples
  // in the file.
  const double rawLevel = levelOf(raw, 80'000, 48'000);
  const double speakerLevel = levelOf(speaker, 80'000, 48'000);
  EXPECT_NEAR(rawLevel, -12.3, 1.0);
  // The expected levels lie 8.2 dB apart, so with 1 dB of tolerance neither sound can pass for the
  // other.
  EXPECT_NEAR(speakerLevel, -20.5, 1.0) << "the window's level at full volume";
}

}  // namespace
