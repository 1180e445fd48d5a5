// The session's life: run the game, catch its end, keep its recording.
#include "host/web/web_session.h"

#include <utility>

#include "host/common/frame_conversion.h"
#include "host/common/paced_session.h"
#include "host/web/browser_keys.h"

namespace host::web {

namespace {

std::uint32_t startOf(const WebSession::Options& options) {
  return options.replay ? options.replay->startHundredths : options.startHundredths;
}

}  // namespace

WebSession::WebSession(Options options, void (*framePublished)())
    : options_(std::move(options)),
      pace_(common::PaceClock::Clock::now()),
      waiter_(pace_),
      host_(mailbox_, framePublished, pace_, waiter_, kFramePeriod,
            common::pacedFeed(options_.replay, !options_.replay)),
      emulation_(host_, startOf(options_)),
      audio_(segments_, pace_) {
  host_.attach(emulation_, segments_);
}

void WebSession::run() {
  const common::PacedOutcome outcome = common::runPacedGame(emulation_, host_);
  outcome_ = outcome.end;
  // The last screen, whatever the frame period said.
  mailbox_.publish(emulation_.machine.screen);
  if (replaying()) return;
  if (const auto replay =
          common::pacedSessionReplay(startOf(options_), emulation_, host_, outcome)) {
    recording_ = common::formatReplay(*replay);
  }
}

void WebSession::keyStruck(const common::KeyBytes& key) {
  if (replaying() || key.count == 0) return;
  host_.keyStruck(key);
}

void WebSession::pageHidden(bool hidden) {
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
  if (!mailbox_.takeIfNewer(frame_)) return nullptr;
  const common::PaletteColours colours = common::paletteColours(frame_.palette);
  for (std::size_t i = 0; i < frame_.pixels.size(); ++i) {
    const std::uint32_t rgb = colours[frame_.pixels[i] & 0x0F];
    rgba_[i * 4] = static_cast<std::uint8_t>(rgb >> 16);
    rgba_[i * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
    rgba_[i * 4 + 2] = static_cast<std::uint8_t>(rgb);
    rgba_[i * 4 + 3] = 0xFF;
  }
  return rgba_.data();
}

std::span<const float> WebSession::renderAudio(std::size_t count) {
  return audio_.render(count, common::PaceClock::Clock::now());
}

}  // namespace host::web
