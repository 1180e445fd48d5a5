// What the window pays to present one frame: converting the rows that changed, uploading them,
// the border bars, scaling the picture and showing it, through SDL's software renderer into the
// memory framebuffer of SDL's dummy video driver, so that no display is needed. The X server's
// own copy to the screen is not in these figures (host_bench.sh measures the whole program).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/common/frame_mailbox.h"
#include "host/headless/key_script.h"
#include "host/headless/simulation.h"
#include "host/sdl/window.h"

namespace {

using host::common::Frame;
using services::EmulatedNs;
using services::kNsPerSecond;

constexpr EmulatedNs kDisplayFrameNs = kNsPerSecond / 60;
constexpr int kFramesCaptured = 60;
// Both title screens passed; the alarm is over well before 5 s and the first missile falls.
constexpr const char* kTitleKeys = "0.1:space 0.2:space";
constexpr EmulatedNs kCaptureFromNs = 5 * kNsPerSecond;

// A second of play as the window sees it: the screen at each refresh of a 60 Hz display.
std::vector<Frame> framesOfPlay() {
  host::headless::SimulationOptions options;
  options.keys =
      std::get<std::vector<host::common::KeyEvent>>(host::headless::parseKeyScript(kTitleKeys));
  options.untilNs = kCaptureFromNs + kFramesCaptured * kDisplayFrameNs;
  host::headless::Simulation simulation(options);
  std::vector<Frame> frames;
  EmulatedNs nextFrameNs = kCaptureFromNs;
  simulation.setObserver([&](const host::headless::Simulation& running) {
    if (running.nowNs() < nextFrameNs) return;
    Frame& frame = frames.emplace_back();
    const auto pixels = running.screen().pixels();
    std::copy(pixels.begin(), pixels.end(), frame.pixels.begin());
    frame.palette = running.screen().palette();
    frame.serial = frames.size();
    nextFrameNs += kDisplayFrameNs;
  });
  simulation.run();
  return frames;
}

// SDL's video on the dummy driver and the game's window on it, for the whole program.
class DummyDisplay {
 public:
  DummyDisplay() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error_ = SDL_GetError();
      return;
    }
    window_ = host::sdl::Window::open(false, error_);
  }
  ~DummyDisplay() {
    window_.reset();
    SDL_Quit();
  }

  host::sdl::Window* window() { return window_.get(); }
  const std::string& error() const { return error_; }

  // The window class keeps its SDL window to itself; SDL finds it by its number.
  bool resize(int width, int height) {
    for (Uint32 id = 1; id < 16; ++id) {
      SDL_Window* found = SDL_GetWindowFromID(id);
      if (found == nullptr ||
          std::string_view(SDL_GetWindowTitle(found)) != host::sdl::kWindowTitle)
        continue;
      SDL_SetWindowSize(found, width, height);
      int actualWidth = 0;
      int actualHeight = 0;
      SDL_GetWindowSize(found, &actualWidth, &actualHeight);
      return actualWidth == width && actualHeight == height;
    }
    return false;
  }

 private:
  std::string error_;
  std::unique_ptr<host::sdl::Window> window_;
};

DummyDisplay& display() {
  static DummyDisplay instance;
  return instance;
}

const std::vector<Frame>& play() {
  static const std::vector<Frame> frames = framesOfPlay();
  return frames;
}

// Ready to present at width x height, or the benchmark skipped with the reason.
host::sdl::Window* windowAt(benchmark::State& state, int width, int height) {
  host::sdl::Window* window = display().window();
  if (window == nullptr) {
    state.SkipWithError(("no window: " + display().error()).c_str());
    return nullptr;
  }
  if (!display().resize(width, height)) {
    state.SkipWithError("the window cannot be resized");
    return nullptr;
  }
  return window;
}

void setWindowLabel(benchmark::State& state) {
  state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

// Consecutive refreshes of play: the ground's colours change in each, the missile in some.
void PresentPlay(benchmark::State& state) {
  const std::vector<Frame>& frames = play();
  host::sdl::Window* window =
      windowAt(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (window == nullptr) return;
  if (frames.size() < 2) {
    state.SkipWithError("no frames of play captured");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    window->present(frames[next]);
    next = (next + 1) % frames.size();
  }
  state.SetItemsProcessed(state.iterations());
  setWindowLabel(state);
}

// The same frame again, as on an exposure: nothing to convert; the scaled copy and the showing.
void PresentUnchanged(benchmark::State& state) {
  const std::vector<Frame>& frames = play();
  host::sdl::Window* window =
      windowAt(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (window == nullptr) return;
  if (frames.empty()) {
    state.SkipWithError("no frames of play captured");
    return;
  }
  window->present(frames.front());
  for (auto _ : state) {
    window->present(frames.front());
  }
  state.SetItemsProcessed(state.iterations());
  setWindowLabel(state);
}

// 1280 x 960: the measured window of host_bench.sh; 1920 x 1080: a full-HD desktop.
BENCHMARK(PresentPlay)->Args({1280, 960})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(PresentUnchanged)->Args({1280, 960})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
