// The runner's files: a PNG, a WAV, a tone table and a state object that read back as written.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/common/output_file.h"
#include "host/common/screen_colours.h"
#include "host/headless/state_writer.h"
#include "host/headless/tone_log_writer.h"
#include "host/headless/wav_writer.h"
#include "host/png/png_writer.h"
#include "tests/support/temp_folder.h"

namespace host::headless {
namespace {

using namespace host::common;
using namespace host::png;

namespace fs = std::filesystem;
using Kind = sound::ToneSegment::Kind;

// A fresh folder per test, removed afterwards.
class WriterTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  test_support::TempFolder folder_{"cis-writers"};
  fs::path dir_ = folder_.path();
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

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
      stateToJson(state, common::RunEnd{EndKind::until, 0, {}, 4 * services::kNsPerSecond}));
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
  const auto exited = nlohmann::json::parse(
      stateToJson(state, common::RunEnd{EndKind::exit, 0, {}, 1'500'000'000}));
  EXPECT_EQ(exited["stop"], "exit");
  EXPECT_EQ(exited["exitCode"], 0);
  EXPECT_TRUE(exited["error"].is_null());
  EXPECT_EQ(exited["emulatedSeconds"].get<double>(), 1.5);

  const auto failed = nlohmann::json::parse(
      stateToJson(state, common::RunEnd{EndKind::error, 1, "Illegal function call", 7}));
  EXPECT_EQ(failed["stop"], "error");
  EXPECT_EQ(failed["exitCode"], 1);
  EXPECT_EQ(failed["error"], "Illegal function call");
}

// What an output leaves when it is complete, abandoned half-way or replaces what was there.
TEST_F(WriterTest, AnOutputReplacesItsTargetOnlyWhenCommitted) {
  const auto leftInFolder = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file("")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::ofstream(file("kept.txt")) << "good";
  fs::permissions(file("kept.txt"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    // Abandoned half-way, as by a failure or an exception: the old file as it was.
    OutputFile half(file("kept.txt"));
    half.write(std::string_view("new and longer"));
    // Meanwhile beside it, under a name that says what it is and whose.
    const auto names = leftInFolder();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].rfind(
                  "kept.txt.intercept-shield-unfinished-" + std::to_string(::getpid()) + "-", 0),
              0u)
        << names[1];
  }
  EXPECT_EQ(slurp(file("kept.txt")), "good");
  EXPECT_EQ(leftInFolder(), (std::vector<std::string>{"kept.txt"}));

  // Reached through a symbolic link: the file it points at is replaced, the link stays a link,
  // and the file keeps its permissions.
  fs::create_symlink("kept.txt", file("link.txt"));
  OutputFile whole(file("link.txt"));
  whole.write(std::string_view("new"));
  EXPECT_EQ(slurp(file("kept.txt")), "good") << "replaced before it was complete";
  whole.commit();
  EXPECT_EQ(slurp(file("kept.txt")), "new");
  EXPECT_TRUE(fs::is_symlink(file("link.txt")));
  EXPECT_EQ(fs::status(file("kept.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(leftInFolder(), (std::vector<std::string>{"kept.txt", "link.txt"}));

  // A link to nothing yet makes the file it names.
  fs::create_symlink("made.txt", file("dangling.txt"));
  writeOutputFile(file("dangling.txt"), "made");
  EXPECT_EQ(slurp(file("made.txt")), "made");
  EXPECT_TRUE(fs::is_symlink(file("dangling.txt")));

  // Checked at once: the reason names the path, even one with a terminal's escapes in it.
  const std::string hostile = file("no-such-folder\x1b[2J/out");
  try {
    OutputFile refused(hostile);
    ADD_FAILURE() << "no error";
  } catch (const OutputFileError& error) {
    EXPECT_NE(std::string(error.what()).find("no-such-folder\\x1b[2J/out': No such file"),
              std::string::npos)
        << error.what();
  }
}

// The header is written before any sample, from the count the run will have; the count is held
// to, so that a file never says more or less than it holds.
TEST_F(WriterTest, AWavWrittenInPiecesSaysItsSizesUpFront) {
  const auto u32 = [](const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
  };
  const std::vector<std::int16_t> piece(1000, 7);
  {
    OutputFile file(this->file("pieces.wav"));
    WavWriter wav(file, 2500, 48'000);
    wav.append(piece);
    wav.append(piece);
    wav.append(std::span(piece).first(500));
    wav.finish();
  }
  const auto bytes = readBytes(file("pieces.wav"));
  ASSERT_EQ(bytes.size(), 44u + 5000u);
  EXPECT_EQ(u32(bytes, 4), 36u + 5000u);
  EXPECT_EQ(u32(bytes, 40), 5000u);

  // One sample short, or one too many: refused, and the earlier file stays.
  for (const std::int64_t promised : {std::int64_t{1001}, std::int64_t{999}}) {
    OutputFile file(this->file("pieces.wav"));
    WavWriter wav(file, promised, 48'000);
    EXPECT_THROW(
        {
          wav.append(piece);
          wav.finish();
        },
        OutputFileError)
        << promised;
  }
  EXPECT_EQ(readBytes(file("pieces.wav")), bytes);

  // The longest file the format can say, and no longer.
  const auto longest = wavHeader(kMaxWavSamples, 48'000);
  const std::vector<std::uint8_t> header(longest.begin(), longest.end());
  EXPECT_EQ(u32(header, 4), 0xFFFF'FFFEu);
  EXPECT_EQ(u32(header, 40), 0xFFFF'FFFEu - 36);
  OutputFile tooLong(file("long.wav"));
  EXPECT_THROW(WavWriter(tooLong, kMaxWavSamples + 1, 48'000), OutputFileError);
}

}  // namespace
}  // namespace host::headless
