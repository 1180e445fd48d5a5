// The keyboard as the game sees it: key traps whose handlers run at event-dispatch points, the
// machine's keyboard buffer for every other key, and the pause.
//
// Two sides. Recording (recordScanByte) runs where keys are struck, possibly on another thread:
// it only sets a trap key's pressed flag and the "something was recorded" flag, one atomic write
// each, or puts an entry into the keyboard buffer, a single-producer single-consumer queue.
// Everything else (traps, pending queue, handlers, readKey) belongs to the game thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/emulated_clock.h"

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

// Set-1 scan codes (key-down; the key-up is the same code with bit 7 set).
namespace scan {
inline constexpr std::uint8_t kExtendedPrefix = 0xE0;
inline constexpr std::uint8_t kPausePrefix = 0xE1;
inline constexpr std::uint8_t kBreakBit = 0x80;
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kDown = 0x50;
}  // namespace scan

// The machine's keyboard buffer holds 15 keys; a key that finds it full is dropped.
inline constexpr int kKeyBufferCapacity = 15;

class Keyboard {
 public:
  explicit Keyboard(EmulatedClock& clock);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // --- Recording side: one byte of the keyboard's stream (prefixes and key-ups included). ---
  // For an untrapped key-down, `character` is the character code to store in the keyboard buffer
  // (a host that knows the player's layout gives it); without it the machine's own US layout and
  // its Shift and Caps Lock state decide.
  void recordScanByte(std::uint8_t byte, std::optional<std::uint8_t> character = std::nullopt);

  // --- Game side. ---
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

 private:
  struct State;  // defined in keyboard.cpp
  // pollEvents past its one flag test: the pause, collecting the presses, the oldest handler.
  void dispatch();
  void startPause();

  EmulatedClock* clock_;
  // "Work to do": set by recording (a trapped press, the pause) and by the game thread while a
  // queued handler waits, so that an idle dispatch point tests this flag alone.
  std::atomic<bool> somethingRecorded_{false};
  std::unique_ptr<State> state_;
};

}  // namespace services
