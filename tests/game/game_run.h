// Runs the whole program headless with scripted keys and keeps what the game tests look at: the
// screen, the state, the tone log, and a trace of the state's changes in emulated time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/game_state.h"
#include "host/headless/simulation.h"
#include "services/emulated_time.h"
#include "services/machine_host.h"
#include "services/screen.h"

namespace game::testing {

using services::EmulatedNs;

constexpr EmulatedNs ms(std::int64_t milliseconds) {
  return milliseconds * services::kNsPerMs;
}
constexpr EmulatedNs sec(double seconds) {
  return static_cast<EmulatedNs>(seconds * 1000.0 + 0.5) * services::kNsPerMs;
}

// Key presses at emulated times, in any order; handed to the runner sorted.
class KeyScript {
 public:
  KeyScript& press(EmulatedNs atNs, std::string_view key);
  // `count` presses of `key`, `spacingNs` apart, so that each is handled before the next.
  KeyScript& pressRepeatedly(EmulatedNs fromNs, EmulatedNs spacingNs, int count,
                             std::string_view key);
  std::vector<host::common::KeyEvent> events() const;

 private:
  struct Press {
    EmulatedNs atNs;
    std::string key;
  };
  std::vector<Press> presses_;
};

// The two title waits ended by spaces at 1.0 s and 1.5 s; play begins after the alarm, near 3.7 s.
KeyScript titleSkipped();
inline constexpr EmulatedNs kPlayingNs = sec(4.0);  // the main loop is running by then

// One moment of the game as the trace keeps it: the state after a move of the clock that changed
// it, and the text position (the status line leaves it at row 25, column 75).
struct Moment {
  EmulatedNs ns = 0;
  GameState state;
  int textRow = 0;
  int textColumn = 0;
};

struct GameRun {
  // Runs at once, until `untilNs` or the program's end. `watch`, when given, sees every move of the
  // clock after the trace has taken it.
  GameRun(const KeyScript& keys, EmulatedNs untilNs,
          std::uint32_t startHundredths = host::headless::kNoonHundredths,
          std::function<void(const host::headless::Simulation&)> watch = {});
  GameRun(const GameRun&) = delete;  // the trace's observer refers to this object
  GameRun& operator=(const GameRun&) = delete;

  const services::Screen& screen() const { return sim->screen(); }
  const GameState& state() const { return sim->state(); }
  const std::vector<sound::TimedSegment>& tones() const { return sim->toneLog(); }
  // The last moment at or before `ns`.
  const Moment& at(EmulatedNs ns) const;
  // The first moment at or after `fromNs` that `holds`; null when there is none.
  const Moment* first(EmulatedNs fromNs, const std::function<bool(const Moment&)>& holds) const;

  std::unique_ptr<host::headless::Simulation> sim;
  host::common::RunEnd outcome;
  std::vector<Moment> trace;
};

// Do the pixels of text row `row` show `text` from `column` on, cell for cell, as the display
// writes it?
::testing::AssertionResult showsText(std::span<const std::uint8_t> pixels, int row, int column,
                                     std::string_view text);

// Pixels of attribute `attribute` within the box from (x0, y0) to (x1, y1), edges included.
int countPixels(const services::Screen& screen, int x0, int y0, int x1, int y1, int attribute);

// The arrow presses that take the cursor from one position to another, 10 ms apart from `fromNs`;
// returns the time after the last one.
EmulatedNs moveCursor(KeyScript& keys, EmulatedNs fromNs, float fromX, float fromY, float toX,
                      float toY);

// The reachable cursor position nearest to a point: x 16 to 624 by 8, y 30 to 220 by 5.
float nearestCursorX(float x);
float nearestCursorY(float y);

inline KeyScript& KeyScript::press(EmulatedNs atNs, std::string_view key) {
  presses_.push_back({atNs, std::string(key)});
  return *this;
}

inline KeyScript& KeyScript::pressRepeatedly(EmulatedNs fromNs, EmulatedNs spacingNs, int count,
                                             std::string_view key) {
  for (int i = 0; i < count; ++i)
    press(fromNs + i * spacingNs, key);
  return *this;
}

inline std::vector<host::common::KeyEvent> KeyScript::events() const {
  std::vector<Press> sorted = presses_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Press& a, const Press& b) { return a.atNs < b.atNs; });
  std::string text;
  for (const Press& p : sorted) {
    char time[40];
    std::snprintf(time, sizeof time,
                  "%lld.%09lld:", static_cast<long long>(p.atNs / services::kNsPerSecond),
                  static_cast<long long>(p.atNs % services::kNsPerSecond));
    text += time + p.key + " ";
  }
  auto parsed = host::headless::parseKeyScript(text);
  if (auto* error = std::get_if<host::headless::KeyScriptError>(&parsed)) {
    ADD_FAILURE() << "bad key script: " << error->message;
    return {};
  }
  return std::get<std::vector<host::common::KeyEvent>>(parsed);
}

inline KeyScript titleSkipped() {
  KeyScript keys;
  keys.press(sec(1.0), "space").press(sec(1.5), "space");
  return keys;
}

inline GameRun::GameRun(const KeyScript& keys, EmulatedNs untilNs, std::uint32_t startHundredths,
                        std::function<void(const host::headless::Simulation&)> watch) {
  host::headless::SimulationOptions options;
  options.start.startHundredths = startHundredths;
  options.keys = keys.events();
  options.untilNs = untilNs;
  sim = std::make_unique<host::headless::Simulation>(options);
  trace.push_back(Moment{});
  sim->setObserver([this, watch](const host::headless::Simulation& s) {
    const services::Screen& screen = s.screen();
    Moment& last = trace.back();
    if (last.state != s.state() || last.textRow != screen.textRow() ||
        last.textColumn != screen.textColumn()) {
      trace.push_back(Moment{s.nowNs(), s.state(), screen.textRow(), screen.textColumn()});
    }
    if (watch) watch(s);
  });
  outcome = sim->run();
}

inline const Moment& GameRun::at(EmulatedNs ns) const {
  auto after = std::upper_bound(trace.begin(), trace.end(), ns,
                                [](EmulatedNs t, const Moment& m) { return t < m.ns; });
  return *std::prev(after);
}

inline const Moment* GameRun::first(EmulatedNs fromNs,
                                    const std::function<bool(const Moment&)>& holds) const {
  for (const Moment& m : trace)
    if (m.ns >= fromNs && holds(m)) return &m;
  return nullptr;
}

inline ::testing::AssertionResult showsText(std::span<const std::uint8_t> pixels, int row,
                                            int column, std::string_view text) {
  services::NullHost host;
  services::EmulatedClock clock(host);
  services::Screen expected(clock);
  expected.setGraphicsMode();
  expected.locateText(static_cast<float>(row), static_cast<float>(column));
  expected.printText(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int x0 = (column - 1 + static_cast<int>(i)) * services::kCellWidth;
    const int y0 = (row - 1) * services::kCellHeight;
    for (int y = y0; y < y0 + services::kCellHeight; ++y)
      for (int x = x0; x < x0 + services::kCellWidth; ++x)
        if (pixels[static_cast<std::size_t>(y * services::kScreenWidth + x)] !=
            expected.pixel(x, y))
          return ::testing::AssertionFailure()
                 << "row " << row << ", column " << column + static_cast<int>(i)
                 << " does not show '" << text[i] << "' of \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

inline int countPixels(const services::Screen& screen, int x0, int y0, int x1, int y1,
                       int attribute) {
  int count = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      count += screen.pixel(x, y) == attribute;
  return count;
}

inline EmulatedNs moveCursor(KeyScript& keys, EmulatedNs fromNs, float fromX, float fromY,
                             float toX, float toY) {
  constexpr EmulatedNs kSpacingNs = ms(10);
  auto presses = [&](float distance, float step, std::string_view less, std::string_view more) {
    const int count = static_cast<int>(std::lround(std::abs(distance) / step));
    keys.pressRepeatedly(fromNs, kSpacingNs, count, distance < 0 ? less : more);
    fromNs += count * kSpacingNs;
  };
  presses(toX - fromX, 8, "left", "right");
  presses(toY - fromY, 5, "up", "down");
  return fromNs;
}

inline float nearestCursorX(float x) {
  return std::clamp(16 + 8 * std::round((x - 16) / 8), 16.0f, 624.0f);
}
inline float nearestCursorY(float y) {
  return std::clamp(5 * std::round(y / 5), 30.0f, 220.0f);
}

}  // namespace game::testing
