// The session's life: run the game, catch its end, keep its recording.
#include "host/web/web_session.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "host/common/paced_session.h"
#include "host/web/browser_keys.h"
#include "services/palette.h"

namespace host::web {

namespace {

std::uint32_t startOf(const WebSession::Options& options) {
  return options.replay ? options.replay->startHundredths : options.startHundredths;
}

// What differs between a replay and its playing: the session ended by itself where the recording
// did, or was stopped by the feed where the recording stopped (a closed window or a time limit).
std::string differencesBetween(const common::Replay& recorded, const common::Replay& played) {
  std::string text;
  const auto add = [&text](bool same, const char* what) {
    if (same) return;
    if (!text.empty()) text += ", ";
    text += what;
  };
  const bool endedItself = recorded.end == common::SessionEnd::exit;
  add(played.endNs == recorded.endNs && endedItself == (played.end == common::SessionEnd::exit),
      "the end (how or when the session stopped)");
  add(played.screenHash == recorded.screenHash, "the final screen");
  add(played.stateHash == recorded.stateHash, "the final state");
  return text;
}

}  // namespace

WebSession::WebSession(Options options, void (*framePublished)())
    : options_(std::move(options)),
      pace_(common::PaceClock::Clock::now()),
      waiter_(pace_),
      host_(
          mailbox_,
          [this, framePublished] {
            publishedGeneration_ = emulation_.machine.screen.generation();
            framePublished();
          },
          pace_, waiter_, kFramePeriod, common::pacedFeed(options_.replay, !options_.replay)),
      emulation_(host_, startOf(options_)),
      audio_(segments_, pace_) {
  host_.attach(emulation_, segments_);
}

void WebSession::run() {
  const common::PacedOutcome outcome = common::runPacedGame(emulation_, host_);
  outcome_ = outcome.end;
  // The last screen, whatever the frame period said.
  mailbox_.publish(emulation_.machine.screen);
  const auto played = common::pacedSessionReplay(startOf(options_), emulation_, host_, outcome);
  if (!replaying()) {
    if (played) recording_ = common::formatReplay(*played);
    return;
  }
  if (quitRequested_) return;
  replayChecked_ = true;
  replayDifferences_ = played ? differencesBetween(*options_.replay, *played)
                              : "the end (a run-time error stopped it)";
}

void WebSession::keyStruck(const common::KeyBytes& key) {
  if (replaying() || key.count == 0) return;
  host_.keyStruck(key);
}

void WebSession::pageHidden(bool hidden) {
  // Repeated notices change nothing. If the player had paused before the page was hidden,
  // pausedByPage_ stayed false, so showing the page returns here and sends no resume key.
  if (replaying() || hidden == pausedByPage_) return;
  // A game the player paused stays paused when the page comes back.
  if (hidden && emulation_.machine.keyboard.paused()) return;
  pausedByPage_ = hidden;
  if (hidden) {
    host_.keyStruck(pauseKey());
  } else {
    host_.keyStruck(resumeKeyDown());
    host_.keyStruck(resumeKeyUp());
  }
}

const std::uint8_t* WebSession::takeFrame() {
  // Without a newer frame rgba_ stays untouched, which is what lastFrame() relies on. The pointer
  // returned below leads into that same buffer, and the next new frame overwrites it.
  if (!mailbox_.takeIfNewer(frame_)) return nullptr;
  // Each attribute's four bytes once, then one copy a pixel.
  std::array<std::array<std::uint8_t, 4>, services::kAttributeCount> rgbaOf{};
  for (std::size_t a = 0; a < rgbaOf.size(); ++a) {
    const services::Rgb rgb = services::egaColourToRgb(frame_.palette.colourOf[a]);
    rgbaOf[a] = {rgb.r, rgb.g, rgb.b, 0xFF};
  }
  std::uint8_t* out = rgba_.data();
  for (const std::uint8_t attribute : frame_.pixels) {
    // The mask keeps the index within 0 to 15, so a pixel of 0x1F reads entry 15. copy_n returns
    // the position after the four bytes written, where the next pixel goes.
    out = std::copy_n(rgbaOf[attribute & 0x0F].data(), 4, out);
  }
  return rgba_.data();
}

std::span<const float> WebSession::renderAudio(std::size_t count) {
  return audio_.render(count, common::PaceClock::Clock::now());
}

}  // namespace host::web
