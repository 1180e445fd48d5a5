// The page's entry points: the script starts runs, hands over keys and the page's state, and
// takes frames, samples and the run's replay file. One run at a time.
#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "game/game_state.h"
#include "host/board/board_protocol.h"
#include "host/common/audio_stream.h"
#include "host/common/challenge.h"
#include "host/common/key_repeat.h"
#include "host/common/pad_buttons.h"
#include "host/common/picture_geometry.h"
#include "host/replay/replay_file.h"
#include "host/web/browser_keys.h"
#include "host/web/page_host.h"
#include "services/screen.h"
#include "sound/square_wave.h"

namespace {

using host::web::PageHost;

std::unique_ptr<PageHost> page;
bool runLive = false;  // cis_run has not returned: the page's one run runs
std::optional<host::replay::Replay> loadedReplay;
std::optional<host::common::Challenge> nextChallenge;
constexpr double kHundredthsPerDay = 8'640'000;
std::string lastText;  // what a call hands back to the script, kept until the next
float gain = 1.0f;     // the page's volume, for every run
// cis_held_still()'s bits.
constexpr int kHeldByPause = 1;
constexpr int kAllPublished = 2;
// What cis_status() says the screen asks of the player.
enum StatusPhase : int { kNothingYet = 0, kTitles = 1, kPlay = 2, kQuestion = 3 };

EM_JS(void, cis_frame_published, (), { Module.cisFramePublished(); });

void framePublished() {
  cis_frame_published();
}

const char* keep(std::string text) {
  lastText = std::move(text);
  return lastText.c_str();
}

// Is the play-again question on the screen? It alone writes the bottom row's first cell: the
// status line starts at its tenth column, the title's prompt further right. Any pixel of that cell
// unlike its top right corner, which no glyph of the font reaches, is a letter.
bool questionShown(const std::uint8_t* rgba) {
  constexpr int kCellWidth = 8;
  constexpr int kCellHeight = 14;
  constexpr int kTop = services::kScreenHeight - kCellHeight;
  const auto pixel = [rgba](int x, int y) {
    const std::uint8_t* at = rgba + (static_cast<std::size_t>(y) * services::kScreenWidth + x) * 4;
    return std::array<std::uint8_t, 3>{at[0], at[1], at[2]};
  };
  const auto blank = pixel(kCellWidth - 1, kTop);
  for (int y = kTop; y < services::kScreenHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      if (pixel(x, y) != blank) return true;
    }
  }
  return false;
}

std::string verdictJson(const PageHost::ReplayVerdict& verdict) {
  const host::replay::ReplayCheck& check = verdict.check;
  std::string differences;
  const auto add = [&differences](bool same, const char* what) {
    if (same) return;
    if (!differences.empty()) differences += ',';
    differences += std::string("\"") + what + '"';
  };
  add(!verdict.stoppedByError && check.endMatches, "end");
  if (!verdict.stoppedByError) {
    add(check.screenMatches, "screen");
    add(check.stateMatches, "state");
    add(check.soundMatches || !check.soundChecked, "sound");
  }
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  return std::string("{\"matches\":") + flag(verdict.matches()) +
         ",\"soundChecked\":" + flag(check.soundChecked) +
         ",\"stoppedByError\":" + flag(verdict.stoppedByError) + ",\"differences\":[" +
         differences + "]}";
}

}  // namespace

extern "C" {

// Reads a replay file for the next replay to run; "" when it can be played, else what is wrong,
// and the file loaded before stays the one to play (the page plays a replay as soon as it has
// loaded it, so the last file loaded is the last replay asked for).
EMSCRIPTEN_KEEPALIVE const char* cis_load_replay(const char* bytes, int length) {
  auto parsed =
      host::replay::parseReplay(std::string_view(bytes, static_cast<std::size_t>(length)));
  if (const auto* error = std::get_if<host::replay::ReplayError>(&parsed)) {
    return keep(error->message);
  }
  loadedReplay = std::get<host::replay::Replay>(std::move(parsed));
  return keep("");
}

// Makes the next player's run the challenge of `day` ("YYYY-MM-DD", the day in UTC) whose
// first game's seed reads `timeOfDay` (hundredths past midnight, as the board drew it; below 0:
// the day's public value), or an ordinary game for ""; "" when taken, else what is wrong. Called
// straight, never through ccall: it does not wait, and no run need be waiting either.
EMSCRIPTEN_KEEPALIVE const char* cis_set_challenge(const char* day, double timeOfDay) {
  nextChallenge.reset();
  if (*day == '\0') return keep("");
  if (!(timeOfDay < kHundredthsPerDay) || (timeOfDay >= 0 && timeOfDay != std::floor(timeOfDay)))
    return keep("not a time of day");
  const auto parsed = host::common::parseChallengeDay(day);
  if (!parsed) return keep("not a day (want YYYY-MM-DD)");
  nextChallenge = timeOfDay >= 0
                      ? host::common::Challenge{*parsed, static_cast<std::uint32_t>(timeOfDay)}
                      : host::common::practiceChallenge(*parsed);
  return keep("");
}

// Runs a run to its end: the replay loaded last if `replay`, else the player's game, started
// at `startHundredths` past midnight. Returns the exit status; -1 at once, changing nothing, while
// another run runs (the page waits for the end of one before it starts the next).
EMSCRIPTEN_KEEPALIVE int cis_run(std::uint32_t startHundredths, int replay) {
  if (runLive) return -1;
  runLive = true;
  PageHost::Options options;
  options.start.startHundredths = startHundredths;
  if (replay != 0) options.replay = std::exchange(loadedReplay, std::nullopt);
  options.start.challenge = std::exchange(nextChallenge, std::nullopt);
  page = std::make_unique<PageHost>(std::move(options), &framePublished);
  page->setGain(gain);
  page->run();
  runLive = false;
  return page->end().exitCode;
}

// A keydown or keyup; true when the PC keyboard has that key.
EMSCRIPTEN_KEEPALIVE int cis_key(const char* code, const char* key, unsigned modifiers, int down) {
  const host::common::KeyBytes bytes = host::web::keyBytesFor(code, key, modifiers, down != 0);
  if (bytes.count == 0) return 0;
  if (page) page->keyStruck(bytes);
  return 1;
}

// What the page must know of the program, as JSON, so that the two never disagree.
EMSCRIPTEN_KEEPALIVE const char* cis_facts() {
  using host::web::modifier::kAlt;
  using host::web::modifier::kCtrl;
  using host::web::modifier::kShift;
  return keep("{\"sampleRate\":" + std::to_string(sound::kSampleRateHz) +
              ",\"audioChunk\":" + std::to_string(host::common::kAudioBufferSamples) +
              ",\"screenWidth\":" + std::to_string(services::kScreenWidth) +
              ",\"screenHeight\":" + std::to_string(services::kScreenHeight) +
              ",\"modifiers\":{\"shift\":" + std::to_string(kShift) +
              ",\"ctrl\":" + std::to_string(kCtrl) + ",\"alt\":" + std::to_string(kAlt) +
              "},\"maxReplayBytes\":" + std::to_string(host::replay::kMaxReplayFileBytes) +
              ",\"padButtonCount\":" + std::to_string(host::common::kPadButtonCount) +
              ",\"stick\":{\"fullTravel\":" + std::to_string(host::common::kStickFullTravel) +
              ",\"pressAt\":" + std::to_string(host::common::kStickPressAt) +
              ",\"releaseBelow\":" + std::to_string(host::common::kStickReleaseBelow) +
              "},\"heldStill\":{\"paused\":" + std::to_string(kHeldByPause) +
              ",\"published\":" + std::to_string(kAllPublished) +
              "},\"statusPhase\":{\"titles\":" + std::to_string(kTitles) +
              ",\"play\":" + std::to_string(kPlay) + ",\"question\":" + std::to_string(kQuestion) +
              "},\"board\":" + host::board::protocol::boardFactsJson() + "}");
}

// A key held by the page itself (a touch pad, a gamepad), pressed at `pressedMs`: when its first
// repeat is due, in the same milliseconds.
EMSCRIPTEN_KEEPALIVE double cis_first_repeat(double pressedMs) {
  return pressedMs + static_cast<double>(host::common::KeyRepeat{}.delay.count());
}

// When the repeat after the one due at `dueMs`, sent at `nowMs`, is due.
EMSCRIPTEN_KEEPALIVE double cis_next_repeat(double dueMs, double nowMs) {
  using Ms = std::chrono::duration<double, std::milli>;
  return host::common::KeyRepeat{}.nextAfter(Ms(dueMs), Ms(nowMs)).count();
}

// The key a standard gamepad's button `index` stands for, as the window has it: the key's
// KeyboardEvent.code, or "" for a button that stands for none.
EMSCRIPTEN_KEEPALIVE const char* cis_pad_button_code(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= host::common::kPadButtonCount) return "";
  const auto key = host::common::padKeyOf(static_cast<host::common::PadButton>(index));
  return key ? keep(std::string(host::common::browserKeyName(*key).code)) : "";
}

// The KeyboardEvent.key of the pad's key whose code cis_pad_button_code gave.
EMSCRIPTEN_KEEPALIVE const char* cis_pad_button_key(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= host::common::kPadButtonCount) return "";
  const auto key = host::common::padKeyOf(static_cast<host::common::PadButton>(index));
  return key ? keep(std::string(host::common::browserKeyName(*key).key)) : "";
}

EMSCRIPTEN_KEEPALIVE void cis_page_hidden(int hidden) {
  if (page) page->pageHidden(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void cis_quit() {
  if (page) page->quit();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* cis_take_frame() {
  return page ? page->takeFrame() : nullptr;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* cis_last_frame() {
  return page ? page->lastFrame() : nullptr;
}

// Whether a tap on the picture may strike a key for the player: at the titles only.
EMSCRIPTEN_KEEPALIVE int cis_before_game_start() {
  return page && runLive && page->beforeGameStart() ? 1 : 0;
}

// The bits of whether the game stands still (cis_facts names them): held by Pause, and every
// change of the screen published. Both: nothing new comes for the page to draw.
EMSCRIPTEN_KEEPALIVE int cis_held_still() {
  if (!page) return 0;
  return (page->paused() ? kHeldByPause : 0) | (page->screenPublished() ? kAllPublished : 0);
}

// What the game shows in words, for the page's live text: what it asks of the player (a
// StatusPhase: nothing yet, a key at the titles, play, the play-again question), the people left
// (millions), the missiles destroyed, and 1 while the game is held by Pause.
EMSCRIPTEN_KEEPALIVE const int* cis_status() {
  static int status[4];
  status[0] = kNothingYet;
  status[1] = status[2] = status[3] = 0;
  if (!page) return status;
  const game::GameState& state = page->gameState();
  status[1] = static_cast<int>(state.peopleLeft);
  status[2] = static_cast<int>(state.missilesDestroyed);
  status[3] = page->paused() ? 1 : 0;
  if (state.missileSpeed == 0) {
    status[0] = kTitles;
  } else {
    status[0] = questionShown(page->lastFrame()) ? kQuestion : kPlay;
  }
  return status;
}

EMSCRIPTEN_KEEPALIVE const float* cis_render_audio(int count) {
  if (!page || count <= 0) return nullptr;
  return page->renderAudio(static_cast<std::size_t>(count)).data();
}

EMSCRIPTEN_KEEPALIVE void cis_set_gain(float newGain) {
  gain = newGain;
  if (page) page->setGain(gain);
}

// Where the 4:3 picture stands in an area of that many device pixels: x, y, width, height.
EMSCRIPTEN_KEEPALIVE const int* cis_fit_picture(int width, int height) {
  static int rect[4];
  const host::common::PictureRect fitted = host::common::fitPicture(width, height);
  rect[0] = fitted.x;
  rect[1] = fitted.y;
  rect[2] = fitted.width;
  rect[3] = fitted.height;
  return rect;
}

EMSCRIPTEN_KEEPALIVE const char* cis_recording() {
  return keep(page ? page->recording() : "");
}

// After a replay, as JSON: null if nothing was checked (it was left early), else whether it
// matched, whether its file held the sound to compare, what differs ("end", "screen", "state",
// "sound") and whether a run-time error stopped it.
EMSCRIPTEN_KEEPALIVE const char* cis_replay_verdict() {
  return keep(page && page->replayVerdict() ? verdictJson(*page->replayVerdict()) : "null");
}

EMSCRIPTEN_KEEPALIVE const char* cis_end_message() {
  return keep(page ? page->end().message : "");
}

}  // extern "C"
