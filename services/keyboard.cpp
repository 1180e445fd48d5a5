// Key recording, the machine's keyboard handling, the pause, and trap dispatch at pollEvents.
//
// Scan code set 1: a key-down sends its code, the key-up the same code with bit 7 set; the keys
// an enhanced keyboard added send E0h first, and Pause sends E1 1D 45 E1 9D C5 without a key-up.
#include "services/keyboard.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

#include "services/key_buffer.h"
#include "services/program_end.h"
#include "services/us_keyboard_layout.h"

namespace services {
namespace {

constexpr std::uint8_t kScanCodeMask = 0x7F;
constexpr std::uint8_t kCtrlScan = 0x1D;  // E0h-prefixed: the right Ctrl
constexpr std::uint8_t kLeftShiftScan = 0x2A;
constexpr std::uint8_t kRightShiftScan = 0x36;
constexpr std::uint8_t kAltScan = 0x38;  // E0h-prefixed: the right Alt
constexpr std::uint8_t kCapsLockScan = 0x3A;
constexpr std::uint8_t kNumLockScan = 0x45;
constexpr std::uint8_t kScrollLockScan = 0x46;  // E0h-prefixed, with Ctrl: Break
constexpr std::uint8_t kInsertScan = 0x52;
constexpr std::uint8_t kFirstFunctionKeyScan = 0x3B;  // F1; F2-F10 follow
constexpr std::uint8_t kLastFunctionKeyScan = 0x44;   // F10

// The bytes that follow E1h: 1D 45 for the Pause key's press, 9D C5 for its release.
constexpr int kPauseSequenceBytes = 2;

// While paused the game thread lets emulated time pass in steps this long.
constexpr EmulatedNs kPauseWaitStepNs = kNsPerMs;

constexpr KeyBufferEntry kBreakEntry{0, 0};

constexpr int trapForScanCode(std::uint8_t code) {
  if (code >= kFirstFunctionKeyScan && code <= kLastFunctionKeyScan) {
    return trap::kF1 + (code - kFirstFunctionKeyScan);
  }
  switch (code) {
    case scan::kUp:
      return trap::kUp;
    case scan::kLeft:
      return trap::kLeft;
    case scan::kRight:
      return trap::kRight;
    case scan::kDown:
      return trap::kDown;
    default:
      return 0;
  }
}
static_assert(trapForScanCode(0x44) == 10);
static_assert(trapForScanCode(0x47) == 0);

constexpr bool isModifier(std::uint8_t code) {
  return code == kCtrlScan || code == kAltScan || code == kLeftShiftScan || code == kRightShiftScan;
}

constexpr bool isLock(std::uint8_t code, bool extended) {
  return !extended && (code == kCapsLockScan || code == kNumLockScan || code == kScrollLockScan);
}

void checkTrapNumber(int trapNumber) {
  if (trapNumber < kFirstTrap || trapNumber > kLastTrap) failIllegalFunctionCall();
}

}  // namespace

struct Keyboard::State {
  // --- Shared between recording and the game thread: atomics and the single-producer buffer. ---
  std::array<std::atomic<bool>, kLastTrap + 1> trapEnabled{};
  std::array<std::atomic<bool>, kLastTrap + 1> pressed{};
  std::atomic<bool> paused{false};
  KeyRing<kKeyBufferCapacity> buffer;

  // --- Recording side only. ---
  bool afterExtendedPrefix = false;
  int pauseSequenceLeft = 0;
  std::uint8_t pauseSequenceFirst = 0;
  bool leftShift = false, rightShift = false;
  bool leftCtrl = false, rightCtrl = false;
  bool leftAlt = false, rightAlt = false;
  bool capsLock = false, numLock = false, scrollLock = false;
  // A held lock key toggles once, however often it repeats.
  bool capsLockHeld = false, numLockHeld = false, scrollLockHeld = false;

  bool ctrl() const { return leftCtrl || rightCtrl; }
  KeyModifiers modifiers() const {
    return {leftShift || rightShift, ctrl(), leftAlt || rightAlt, capsLock, numLock};
  }

  void setModifier(std::uint8_t code, bool extended, bool down) {
    switch (code) {
      case kLeftShiftScan:
        leftShift = down;
        break;
      case kRightShiftScan:
        rightShift = down;
        break;
      case kCtrlScan:
        (extended ? rightCtrl : leftCtrl) = down;
        break;
      case kAltScan:
        (extended ? rightAlt : leftAlt) = down;
        break;
      default:
        break;
    }
  }

  void pressLock(std::uint8_t code) {
    auto toggle = [](bool& state, bool& held) {
      if (!held) state = !state;
      held = true;
    };
    if (code == kCapsLockScan) toggle(capsLock, capsLockHeld);
    if (code == kNumLockScan) toggle(numLock, numLockHeld);
    if (code == kScrollLockScan) toggle(scrollLock, scrollLockHeld);
  }

  void releaseKey(std::uint8_t code, bool extended) {
    setModifier(code, extended, false);
    if (extended) return;
    if (code == kCapsLockScan) capsLockHeld = false;
    if (code == kNumLockScan) numLockHeld = false;
    if (code == kScrollLockScan) scrollLockHeld = false;
  }

  // --- Game side only. ---
  struct Trap {
    bool held = false;
    bool pending = false;
    KeyHandler handler;
  };
  std::array<Trap, kLastTrap + 1> traps;
  std::deque<int> queue;  // first in, first out; one entry per trap at most

  bool queued(int trapNumber) const {
    return std::find(queue.begin(), queue.end(), trapNumber) != queue.end();
  }
};

Keyboard::Keyboard(EmulatedClock& clock) : clock_(&clock), state_(std::make_unique<State>()) {}
Keyboard::~Keyboard() = default;

void Keyboard::recordScanByte(std::uint8_t byte, std::optional<std::uint8_t> character) {
  State& s = *state_;
  if (s.pauseSequenceLeft > 0) {
    --s.pauseSequenceLeft;
    if (s.pauseSequenceLeft == 1) {
      s.pauseSequenceFirst = byte;
    } else if (s.pauseSequenceFirst == kCtrlScan && byte == kNumLockScan) {
      startPause();
    }
    return;
  }
  if (byte == scan::kExtendedPrefix) {
    s.afterExtendedPrefix = true;
    return;
  }
  if (byte == scan::kPausePrefix) {
    s.afterExtendedPrefix = false;
    s.pauseSequenceLeft = kPauseSequenceBytes;
    return;
  }
  const bool extended = std::exchange(s.afterExtendedPrefix, false);
  const auto code = static_cast<std::uint8_t>(byte & kScanCodeMask);
  // An enhanced keyboard wraps its grey keys in E0h-prefixed Shift presses and releases that
  // mean nothing to the machine.
  if (extended && (code == kLeftShiftScan || code == kRightShiftScan)) return;
  if ((byte & scan::kBreakBit) != 0) {
    s.releaseKey(code, extended);
    return;
  }

  if (s.paused.load()) {
    // Shift, Ctrl, Alt, Insert and the locks keep the pause; any other key ends it, unseen.
    if (isModifier(code)) {
      s.setModifier(code, extended, true);
    } else if (isLock(code, extended)) {
      if (!(code == kNumLockScan && s.ctrl())) s.pressLock(code);
    } else if (code != kInsertScan) {
      s.paused.store(false);
    }
    return;
  }

  if (!extended) {
    const int trapNumber = trapForScanCode(code);
    if (trapNumber != 0 && s.trapEnabled[trapNumber].load()) {
      s.pressed[trapNumber].store(true);
      somethingRecorded_.store(true);
      return;
    }
  }
  if (isModifier(code)) {
    s.setModifier(code, extended, true);
    return;
  }
  if (code == kScrollLockScan && s.ctrl()) {
    s.buffer.push(kBreakEntry);  // Ctrl+Break: two zero bytes, which readKey passes over
    return;
  }
  if (isLock(code, extended)) {
    if (code == kNumLockScan && s.ctrl()) {
      startPause();
    } else {
      s.pressLock(code);
    }
    return;
  }
  const std::optional<KeyBufferEntry> entry =
      character ? KeyBufferEntry{code, *character} : translateUsKey(code, extended, s.modifiers());
  if (entry) s.buffer.push(*entry);  // a full buffer drops the key
}

void Keyboard::startPause() {
  state_->paused.store(true);
  somethingRecorded_.store(true);
}

void Keyboard::resetKeyTraps() {
  State& s = *state_;
  for (int t = kFirstTrap; t <= kLastTrap; ++t) {
    s.trapEnabled[t].store(false);
    s.pressed[t].store(false);
    s.traps[t] = {};
  }
  s.queue.clear();
  clock_->advance(cost::kStepNs);
}

void Keyboard::armKeyTrap(int trapNumber) {
  checkTrapNumber(trapNumber);
  state_->trapEnabled[trapNumber].store(true);
  clock_->advance(cost::kStepNs);
}

void Keyboard::bindKeyHandler(int trapNumber, KeyHandler handler) {
  checkTrapNumber(trapNumber);
  State& s = *state_;
  State::Trap& trap = s.traps[trapNumber];
  trap.handler = std::move(handler);
  if (trap.pending && !trap.held && trap.handler && !s.queued(trapNumber)) {
    s.queue.push_back(trapNumber);
    somethingRecorded_.store(true);
  }
  clock_->advance(cost::kStepNs);
}

void Keyboard::pollEvents() {
  if (!somethingRecorded_.load(std::memory_order_acquire)) return;
  dispatch();
}

void Keyboard::dispatch() {
  State& s = *state_;
  // Cleared before the flags are read: a press recorded from here on raises it again.
  somethingRecorded_.store(false);
  while (s.paused.load())
    clock_->advance(kPauseWaitStepNs);

  for (int t = kFirstTrap; t <= kLastTrap; ++t) {
    if (!s.pressed[t].exchange(false) || !s.trapEnabled[t].load()) continue;
    State::Trap& trap = s.traps[t];
    const bool wasPending = std::exchange(trap.pending, true);
    if (!wasPending && !trap.held && trap.handler) s.queue.push_back(t);
  }
  if (s.queue.empty()) return;

  const int trapNumber = s.queue.front();
  s.queue.pop_front();
  State::Trap& trap = s.traps[trapNumber];
  if (!s.queue.empty()) somethingRecorded_.store(true);  // the next one runs at the next point
  if (!trap.handler) return;                             // unbound meanwhile: stays pending
  trap.pending = false;
  trap.held = true;
  const KeyHandler handler = trap.handler;  // the handler may bind its own trap anew
  handler();
  trap.held = false;
  if (trap.pending && trap.handler && !s.queued(trapNumber)) s.queue.push_back(trapNumber);
  if (!s.queue.empty()) somethingRecorded_.store(true);
}

std::string Keyboard::readKey() {
  std::optional<KeyBufferEntry> entry = state_->buffer.tryPop();
  while (entry && *entry == kBreakEntry)
    entry = state_->buffer.tryPop();
  clock_->advance(cost::kStepNs);
  if (!entry) return {};
  if (entry->character != 0) return std::string(1, static_cast<char>(entry->character));
  return std::string{'\0', static_cast<char>(entry->scanCode)};
}

bool Keyboard::paused() const {
  return state_->paused.load();
}

}  // namespace services
