// The runner's files: a PNG, a WAV, a tone table and a state object that read back as written.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/common/output_file.h"
#include "host/headless/state_writer.h"
#include "host/headless/tone_log_writer.h"
#include "host/headless/wav_writer.h"
#include "host/png/png_writer.h"

namespace host::headless {
namespace {

using namespace host::common;
using namespace host::png;

namespace fs = std::filesystem;
using Kind = sound::ToneSegment::Kind;

// A fresh folder per test, removed afterwards.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("cis-writers-" + std::to_string(::getpid()) + "-" + info->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(WriterTest, PngHoldsTheScreenSizeWithEachAttributeThroughThePalette) {
  constexpr int kWidth = services::kScreenWidth;
  constexpr int kHeight = services::kScreenHeight;
  std::vector<std::uint8_t> attributes(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      attributes[y * kWidth + x] = static_cast<std::uint8_t>((x + 3 * y) % 16);
  }
  services::Palette palette;  // the default one, but attribute 2 remapped to bright yellow
  palette.colourOf[2] = 62;
  writeRgbPng(attributesToRgb(attributes, palette), kWidth, kHeight, file("screen.png"));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, file("screen.png").c_str()), 0) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 350u);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;

  const auto at = [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y * kWidth + x) * 3;
    return services::Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  EXPECT_EQ(at(0, 0), (services::Rgb{0x00, 0x00, 0x00}));      // attribute 0: black
  EXPECT_EQ(at(1, 0), (services::Rgb{0x00, 0x00, 0xAA}));      // 1: blue
  EXPECT_EQ(at(2, 0), (services::Rgb{0xFF, 0xFF, 0x55}));      // 2, remapped: yellow
  EXPECT_EQ(at(6, 0), (services::Rgb{0xAA, 0x55, 0x00}));      // 6: brown
  EXPECT_EQ(at(15, 0), (services::Rgb{0xFF, 0xFF, 0xFF}));     // 15: white
  EXPECT_EQ(at(639, 349), (services::Rgb{0xAA, 0x55, 0x00}));  // the last pixel: attribute 6
  for (int y = 0; y < kHeight; y += 7) {
    for (int x = 0; x < kWidth; x += 13) {
      const int attribute = (x + 3 * y) % 16;
      ASSERT_EQ(at(x, y), services::egaColourToRgb(palette.colourOf[attribute])) << x << "," << y;
    }
  }
}

TEST_F(WriterTest, WavIsMono16BitPcmWithLittleEndianSamples) {
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768};
  writeWav(samples, 48'000, file("audio.wav"));
  const auto bytes = readBytes(file("audio.wav"));
  ASSERT_EQ(bytes.size(), 44u + 10u);
  const auto u32 = [&](std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
  };
  const auto u16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
  const auto tag = [&](std::size_t at) {
    return std::string(bytes.begin() + at, bytes.begin() + at + 4);
  };
  EXPECT_EQ(tag(0), "RIFF");
  EXPECT_EQ(u32(4), 36u + 10u);
  EXPECT_EQ(tag(8), "WAVE");
  EXPECT_EQ(tag(12), "fmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);        // PCM
  EXPECT_EQ(u16(22), 1);        // mono
  EXPECT_EQ(u32(24), 48'000u);  // samples a second
  EXPECT_EQ(u32(28), 96'000u);  // bytes a second
  EXPECT_EQ(u16(32), 2);        // bytes a frame
  EXPECT_EQ(u16(34), 16);       // bits a sample
  EXPECT_EQ(tag(36), "data");
  EXPECT_EQ(u32(40), 10u);
  EXPECT_EQ(
      std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()),
      (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));
}

TEST(ToneLogWriter, OneTabSeparatedRowPerSegmentWithSilenceAsFrequencyZero) {
  const std::vector<sound::TimedSegment> log = {
      {1, {Kind::note, 7, 440}},
      {8, {Kind::gap, 1, 440}},  // a gap is silent whatever frequency it carries
      {9, {Kind::rest, 65535, 0}},
      {5'000'000'000, {Kind::note, 2, 37}},
  };
  std::ostringstream out;
  writeToneLog(log, out);
  EXPECT_EQ(out.str(),
            "start_tick\tticks\tkind\tfrequency\n"
            "1\t7\tnote\t440\n"
            "8\t1\tgap\t0\n"
            "9\t65535\trest\t0\n"
            "5000000000\t2\tnote\t37\n");
}

TEST(StateWriter, EveryFieldReadsBackExactlyWithTheStopAndTheTime) {
  game::GameState state;
  state.cursorX = 320;
  state.cursorY = 16;
  state.cursorStepX = 8;
  state.cursorStepY = 5;
  state.missileX = 0.1f;         // no short decimal
  state.missileY = 1.0f / 3.0f;  // likewise
  state.missileSpeed = 16'777'216.0f;
  state.stepsPerKeyCheck = 5.99999952f;
  state.peopleLeft = 40;
  state.missilesDestroyed = 3;
  state.lastKey = std::string("\0H", 2);  // a key without a character: NUL and its scan code
  for (std::size_t i = 0; i < state.groundLineY.size(); ++i)
    state.groundLineY[i] = 255.5f + i;

  const auto json = nlohmann::json::parse(
      stateToJson(state, RunOutcome{RunEnd::until, 0, {}, 4 * services::kNsPerSecond}));
  const std::pair<const char*, float> numbers[] = {
      {"cursorX", state.cursorX},           {"cursorY", state.cursorY},
      {"cursorStepX", state.cursorStepX},   {"cursorStepY", state.cursorStepY},
      {"missileX", state.missileX},         {"missileY", state.missileY},
      {"missileSpeed", state.missileSpeed}, {"stepsPerKeyCheck", state.stepsPerKeyCheck},
      {"peopleLeft", state.peopleLeft},     {"missilesDestroyed", state.missilesDestroyed},
  };
  for (const auto& [name, value] : numbers) {
    ASSERT_TRUE(json.contains(name)) << name;
    EXPECT_EQ(json[name].get<double>(), static_cast<double>(value)) << name;
  }
  EXPECT_EQ(json["lastKey"].get<std::string>(), state.lastKey);
  ASSERT_EQ(json["groundLineY"].size(), 11u);
  EXPECT_EQ(json["groundLineY"][10].get<double>(), 265.5);
  EXPECT_EQ(json["stop"], "until");
  EXPECT_TRUE(json["exitCode"].is_null());
  EXPECT_TRUE(json["error"].is_null());
  EXPECT_EQ(json["emulatedSeconds"].get<double>(), 4.0);
}

TEST(StateWriter, TellsHowTheProgramEnded) {
  const game::GameState state;
  const auto exited =
      nlohmann::json::parse(stateToJson(state, RunOutcome{RunEnd::exit, 0, {}, 1'500'000'000}));
  EXPECT_EQ(exited["stop"], "exit");
  EXPECT_EQ(exited["exitCode"], 0);
  EXPECT_TRUE(exited["error"].is_null());
  EXPECT_EQ(exited["emulatedSeconds"].get<double>(), 1.5);

  const auto failed = nlohmann::json::parse(
      stateToJson(state, RunOutcome{RunEnd::error, 1, "Illegal function call", 7}));
  EXPECT_EQ(failed["stop"], "error");
  EXPECT_EQ(failed["exitCode"], 1);
  EXPECT_EQ(failed["error"], "Illegal function call");
}

TEST_F(WriterTest, AFileThatCannotBeWrittenIsReportedByName) {
  const std::string missing = file("no-such-folder/out");
  const services::Palette palette;
  const std::vector<std::uint8_t> one = {0};
  const auto rgb = attributesToRgb(one, palette);
  const std::vector<std::function<void()>> writes = {
      [&] { writeRgbPng(rgb, 1, 1, missing); },
      [&] { writeWav({}, 48'000, missing); },
      [&] { writeToneLogFile({}, missing); },
      [&] { writeStateFile({}, RunOutcome{}, missing); },
  };
  for (const auto& write : writes) {
    try {
      write();
      ADD_FAILURE() << "no error";
    } catch (const OutputFileError& error) {
      EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace host::headless
