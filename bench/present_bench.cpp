// What the window pays per frame to turn the screen's attributes into pixels: a whole frame, and
// the frames of play in which the ground's colours change.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/common/frame_conversion.h"
#include "host/headless/simulation.h"

namespace {

using host::common::ColumnSampler;
using host::common::ColumnScaler;

constexpr int kWidth = services::kScreenWidth;
constexpr int kHeight = services::kScreenHeight;

// A busy screen: vertical stripes of every attribute, so that most output pixels blend.
std::vector<std::uint8_t> stripedScreen() {
  std::vector<std::uint8_t> screen(std::size_t{kWidth} * kHeight);
  for (std::size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<std::uint8_t>(i % 16);
  return screen;
}

// The game's own title screen: the scene, the cursor and the title text.
std::vector<std::uint8_t> titleScreen() {
  host::headless::SimulationOptions options;
  options.untilNs = services::kNsPerSecond;
  host::headless::Simulation simulation(options);
  simulation.run();
  const auto pixels = simulation.screen().pixels();
  return {pixels.begin(), pixels.end()};
}

// The scene's ground rows in attributes 1-4, the rest black.
std::vector<std::uint8_t> groundScreen() {
  std::vector<std::uint8_t> screen(std::size_t{kWidth} * kHeight, 0);
  for (int y = 260; y < 330; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      screen[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(1 + (y % 4));
    }
  }
  return screen;
}

// Converts a whole frame of `screen` at the window width given by the benchmark's argument.
void convertWholeFrames(benchmark::State& state, const std::vector<std::uint8_t>& screen) {
  const int outputWidth = static_cast<int>(state.range(0));
  const ColumnSampler sampler(outputWidth);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outputWidth) * kHeight);
  const auto width = static_cast<std::size_t>(outputWidth);
  for (auto _ : state) {
    // The palette's colours each frame, as the window takes them.
    const host::common::PaletteColours colours = host::common::paletteColours(services::Palette{});
    for (std::size_t row = 0; row < std::size_t{kHeight}; ++row)
      sampler.convertRow(screen.data() + row * kWidth, colours, out.data() + row * width);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void TitleFrame(benchmark::State& state) {
  convertWholeFrames(state, titleScreen());
}
// 933: the window at twice the rows; 1400: full HD; 2800: 4K; 467: a small window.
BENCHMARK(TitleFrame)->Arg(467)->Arg(933)->Arg(1400)->Arg(2800)->Unit(benchmark::kMicrosecond);

// The worst case: every output pixel blends two different colours.
void StripedFrame(benchmark::State& state) {
  convertWholeFrames(state, stripedScreen());
}
BENCHMARK(StripedFrame)->Arg(933)->Arg(1400)->Unit(benchmark::kMicrosecond);

void GroundAnimationFrame(benchmark::State& state) {
  // A frame of play in which only the palette of the ground changed.
  const std::vector<std::uint8_t> screen = groundScreen();
  ColumnScaler converter(933);
  services::Palette palette;
  converter.update(screen, palette);
  int phase = 0;
  for (auto _ : state) {
    phase = (phase + 1) % 4;
    for (int attribute = 1; attribute <= 4; ++attribute) {
      palette.colourOf[static_cast<std::size_t>(attribute)] = attribute == phase + 1 ? 5 : 0;
    }
    benchmark::DoNotOptimize(converter.update(screen, palette));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GroundAnimationFrame)->Unit(benchmark::kMicrosecond);

// The whole picture at the window's size, rows blended too: a title frame written whole, and a
// frame of play whose ground colours changed (only those picture rows written again).
void PictureTitleFrame(benchmark::State& state) {
  const auto screen = titleScreen();
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  for (auto _ : state) {
    host::common::PictureScaler scaler(width, height);
    scaler.writeRows(scaler.update(screen, services::Palette{}), out.data(),
                     static_cast<std::size_t>(width));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
// 1280 x 960: a window of that size; 1440 x 1080: full HD.
BENCHMARK(PictureTitleFrame)->Args({1280, 960})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

void PictureGroundAnimationFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> screen = groundScreen();
  host::common::PictureScaler scaler(1280, 960);
  std::vector<std::uint32_t> out(std::size_t{1280} * 960);
  services::Palette palette;
  scaler.update(screen, palette);
  int phase = 0;
  for (auto _ : state) {
    phase = (phase + 1) % 4;
    for (int attribute = 1; attribute <= 4; ++attribute) {
      palette.colourOf[static_cast<std::size_t>(attribute)] = attribute == phase + 1 ? 5 : 0;
    }
    const auto rows = scaler.update(screen, palette);
    scaler.writeRows(rows, out.data() + std::size_t{1280} * rows.first, 1280);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PictureGroundAnimationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
