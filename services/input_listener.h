// Hears what the game takes from the machine that decides its course: the seed its random values
// start from, each key handler as it starts, each key a read finds. For a host that names a game
// by what it played; told on the game thread, at no cost in emulated time, changing nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace services {

class InputListener {
 public:
  virtual ~InputListener() = default;
  // The generator was seeded from the time of day: its seed now.
  virtual void seeded(std::uint32_t seed) = 0;
  // A trap's handler is about to run, at the dispatch point that runs it.
  virtual void handlerStarts(int trapNumber) = 0;
  // readKey found a key and returns `key`.
  virtual void keyRead(std::string_view key) = 0;
};

}  // namespace services
