// The keyboard as the game sees it: key traps whose handlers run at event-dispatch points, the
// machine's keyboard buffer for every other key, and the pause. Everything runs on the game
// thread: the host records the keys it delivers there, at their emulated instants.
//
// A game that can only wait costs nothing: a read that finds no key, repeated at a fixed period
// with nothing changed in between, is a wait for a key, and so is the pause. Then the clock skips
// whole turns of the wait up to where the host says a key can come, so that every key is seen at
// the instant the loop itself would have seen it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/emulated_clock.h"
#include "services/input_listener.h"
#include "services/pc_keys.h"

namespace services {

using KeyHandler = std::function<void()>;

// The traps the machine offers: 1-10 for F1-F10, 11-14 for the keypad's Up, Left, Right, Down.
inline constexpr int kFirstTrap = 1;
inline constexpr int kLastTrap = 14;
namespace trap {
inline constexpr int kF1 = 1;
inline constexpr int kUp = 11;
inline constexpr int kLeft = 12;
inline constexpr int kRight = 13;
inline constexpr int kDown = 14;
}  // namespace trap

// The machine's keyboard buffer holds 15 keys; a key that finds it full is dropped.
inline constexpr int kKeyBufferCapacity = 15;

class Keyboard {
 public:
  explicit Keyboard(EmulatedClock& clock);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // --- Recording: one byte of the keyboard's stream (prefixes and key-ups included). ---
  // For an untrapped key-down, `character` is the character code to store in the keyboard buffer
  // (a host that knows the player's layout gives it); without it the machine's own US layout and
  // its Shift and Caps Lock state decide.
  void recordScanByte(std::uint8_t byte, std::optional<std::uint8_t> character = std::nullopt);

  // --- The game's own calls. ---
  // Disables and unbinds every trap, clears every flag, empties the pending queue.
  void resetKeyTraps();
  // Enables the trap: its key is consumed from now on and never reaches readKey.
  void armKeyTrap(int trapNumber);
  // Binds the handler; a press already pending is queued at once.
  void bindKeyHandler(int trapNumber, KeyHandler handler);
  // The event-dispatch point. With nothing recorded it costs one flag test.
  void pollEvents();
  // The oldest key of the buffer at once: "" for none, one character, or NUL and the scan code.
  std::string readKey();

  // For hosts: is the game paused (by Pause or Ctrl+NumLock) inside pollEvents?
  bool paused() const;
  // For hosts: told of each handler that starts and each key read; none by default.
  void setInputListener(InputListener* listener) { listener_ = listener; }

 private:
  struct State;  // defined in keyboard.cpp
  // pollEvents past its one flag test: the pause, collecting the presses, the oldest handler.
  void dispatch();
  void startPause();
  // The steps of recording one byte.
  bool recordPauseSequenceByte(std::uint8_t byte);
  void recordWhilePaused(std::uint8_t code, bool extended);
  bool recordTrappedPress(std::uint8_t code, bool extended);
  void recordBufferedKey(std::uint8_t code, bool extended, std::optional<std::uint8_t> character);
  // Before a read finds no key: skips the whole turns of a wait for one.
  void skipIdleReads();

  EmulatedClock* clock_;
  // "Work to do": set by recording (a trapped press, the pause) and while a queued handler waits,
  // so that an idle dispatch point tests this flag alone.
  bool somethingRecorded_ = false;
  std::unique_ptr<State> state_;
  InputListener* listener_ = nullptr;
};

}  // namespace services
