// The run's life: run the game, catch its end, keep its recording.
#include "host/web/page_host.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "host/common/screen_colours.h"
#include "host/web/browser_keys.h"
#include "services/palette.h"

namespace host::web {

// Ties one run of the game to the page: it starts the run, passes keys and pauses in, and hands
// pictures and samples out. Screens go from the run through mailbox_ to takeFrame(), which turns
// them into the page's pixels, while audio_ draws on the run's segments. pace_ is shared by the
// waiter, the run and the sound, so it has to be built before them. Hiding and stalls both pause
// the game by key strokes, each with a flag of its own.
PageHost::PageHost(Options options, void (*framePublished)())
    : pace_(common::PaceClock::Clock::now()),
      waiter_(pace_, {[this] { pageOverslept(); }, [this] { pageCaughtUp(); }}),
      paced_(
          mailbox_,
          [this, framePublished] {
            // Noted before the page is told, so that screenPublished() already holds inside
            // framePublished().
            publishedGeneration_ = paced_.emulation().machine.screen.generation();
            framePublished();
          },
          pace_, waiter_, kFramePeriod, options.start, std::move(options.replay)),
      audio_(paced_.segments(), pace_) {}

void PageHost::run() {
  const common::RunEnd& end = paced_.run();
  // The last screen, whatever the frame period said.
  mailbox_.publish(paced_.emulation().machine.screen);
  if (!replaying()) {
    if (const auto replay = paced_.recording()) recording_ = replay::formatReplay(*replay);
    return;
  }
  // A replay left early gets no verdict, so this test comes before the end is judged.
  if (quitRequested_) return;
  if (end.kind == common::EndKind::error) {
    replayVerdict_ = ReplayVerdict{.check = {}, .stoppedByError = true};
    return;
  }
  replayVerdict_ = ReplayVerdict{.check = paced_.checkAgainstReplay(), .stoppedByError = false};
}

void PageHost::keyStruck(const common::KeyBytes& key) {
  paced_.keyStruck(key);
}

void PageHost::pageHidden(bool hidden) {
  // Only a change counts: a second "hidden" in a row, or "shown" when this function had not paused
  // the game, sends nothing.
  if (replaying() || hidden == pausedByPage_) return;
  // A game the player paused stays paused when the page comes back.
  if (hidden && paced_.emulation().machine.keyboard.paused()) return;
  pausedByPage_ = hidden;
  if (hidden) {
    paced_.host().keyStruck(pauseKey());
  } else {
    paced_.host().keyStruck(resumeKeyDown());
    paced_.host().keyStruck(resumeKeyUp());
  }
}

void PageHost::pageOverslept() {
  // With the game already paused, pausedForStall_ stays false, so pageCaughtUp() will not end a
  // pause it did not cause.
  if (replaying() || paced_.emulation().machine.keyboard.paused()) return;
  paced_.host().keyStruck(pauseKey());
  pausedForStall_ = true;
}

void PageHost::pageCaughtUp() {
  // The flag is cleared even if the player has ended the pause meanwhile; then no key is sent.
  if (!std::exchange(pausedForStall_, false) || !paced_.emulation().machine.keyboard.paused())
    return;
  paced_.host().keyStruck(resumeKeyDown());
  paced_.host().keyStruck(resumeKeyUp());
}

const std::uint8_t* PageHost::takeFrame() {
  if (!mailbox_.takeIfNewer(frame_)) return nullptr;
  // Each attribute's four bytes once (the colours every output shows), then one copy a pixel.
  const common::AttributeColours colours = common::attributeColours(frame_.palette);
  std::array<std::array<std::uint8_t, 4>, services::kAttributeCount> rgbaOf{};
  for (std::size_t a = 0; a < rgbaOf.size(); ++a)
    rgbaOf[a] = {colours[a].r, colours[a].g, colours[a].b, 0xFF};
  // The row marks begin right after the pixels, at byte 640 * 350 * 4 = 896000.
  std::uint8_t* const marks = page_.data() + kPixelBytes;
  std::array<std::uint8_t, kRowBytes> row{};
  for (std::size_t y = 0; y < services::kScreenHeight; ++y) {
    std::uint8_t* out = row.data();
    for (std::size_t x = 0; x < services::kScreenWidth; ++x) {
      // The mask keeps the index within 0 to 15.
      out =
          std::copy_n(rgbaOf[frame_.pixels[y * services::kScreenWidth + x] & 0x0F].data(), 4, out);
    }
    std::uint8_t* const shown = page_.data() + y * kRowBytes;
    // Compared before the copy, while page_ still holds the row given last time.
    const bool changed = everyRowDue_ || !std::equal(row.begin(), row.end(), shown);
    if (changed) std::copy(row.begin(), row.end(), shown);
    marks[y] = changed ? 1 : 0;
  }
  everyRowDue_ = false;
  return page_.data();
}

// The span shows audio_'s own buffer, which the next call overwrites.
std::span<const float> PageHost::renderAudio(std::size_t count) {
  return audio_.render(count, common::PaceClock::Clock::now());
}

}  // namespace host::web
