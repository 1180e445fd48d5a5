// The one picture that the game thread hands to the window: the screen's attributes and palette,
// copied in and out under a lock, so that neither side ever sees the other half-way.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "services/palette.h"
#include "services/screen.h"

namespace host::common {

struct Frame {
  std::array<std::uint8_t, services::kScreenWidth * services::kScreenHeight> pixels{};
  services::Palette palette{};
  std::uint64_t serial = 0;  // 0: nothing published yet
};

class FrameMailbox {
 public:
  // Game thread: a copy of the screen as it is now.
  void publish(const services::Screen& screen);
  // Window thread: copies the latest frame into `frame` if it is newer than the one there.
  bool takeIfNewer(Frame& frame) const;

 private:
  mutable std::mutex mutex_;
  Frame latest_;
};

}  // namespace host::common
