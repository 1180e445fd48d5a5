// Key recording, the machine's keyboard handling, the pause, and trap dispatch at pollEvents.
// The bytes are those of scan code set 1 (services/pc_keys.h).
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
constexpr std::uint8_t kCtrlScan = pc_key::kLeftCtrl.make;  // E0h-prefixed: the right Ctrl
constexpr std::uint8_t kLeftShiftScan = pc_key::kLeftShift.make;
constexpr std::uint8_t kRightShiftScan = pc_key::kRightShift.make;
constexpr std::uint8_t kAltScan = pc_key::kLeftAlt.make;  // E0h-prefixed: the right Alt
constexpr std::uint8_t kCapsLockScan = pc_key::kCapsLock.make;
constexpr std::uint8_t kNumLockScan = pc_key::kNumLock.make;
constexpr std::uint8_t kScrollLockScan = pc_key::kScrollLock.make;  // with Ctrl: Break
constexpr std::uint8_t kInsertScan = pc_key::kKeypad0.make;
constexpr std::uint8_t kFirstFunctionKeyScan = pc_key::kF1.make;  // F2-F10 follow
constexpr std::uint8_t kLastFunctionKeyScan = pc_key::kF10.make;

// The bytes that follow E1h: 1D 45 for the Pause key's press, 9D C5 for its release.
constexpr int kPauseSequenceBytes = 2;

// While paused the game lets emulated time pass in steps this long.
constexpr EmulatedNs kPauseWaitStepNs = kNsPerMs;

// A wait for a key is known once two periods between reads that found nothing came out equal.
constexpr int kEqualPeriodsOfAWait = 2;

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
  // --- The keyboard's own state, as recording leaves it. ---
  std::array<bool, kLastTrap + 1> trapEnabled{};
  std::array<bool, kLastTrap + 1> pressed{};
  bool paused = false;
  KeyBuffer buffer{kKeyBufferCapacity};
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

  // --- The traps' handlers and their queue. ---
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

  // --- Reads that found no key, to tell a wait for one. ---
  struct IdleReads {
    EmulatedNs lastNs = -1;  // none yet since the last change
    std::uint64_t changesAtLast = 0;
    EmulatedNs periodNs = 0;
    int equalPeriods = 0;
  } idleReads;
};

Keyboard::Keyboard(EmulatedClock& clock) : clock_(&clock), state_(std::make_unique<State>()) {}
Keyboard::~Keyboard() = default;

void Keyboard::recordScanByte(std::uint8_t byte, std::optional<std::uint8_t> character) {
  State& s = *state_;
  clock_->noteChange();  // whatever the byte does, the game's wait may end on it
  if (recordPauseSequenceByte(byte)) return;
  if (byte == scan::kExtendedPrefix) {
    s.afterExtendedPrefix = true;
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
  if (s.paused) {
    recordWhilePaused(code, extended);
    return;
  }
  if (recordTrappedPress(code, extended)) return;
  recordBufferedKey(code, extended, character);
}

bool Keyboard::recordPauseSequenceByte(std::uint8_t byte) {
  State& s = *state_;
  if (byte == scan::kPausePrefix) {
    s.afterExtendedPrefix = false;
    s.pauseSequenceLeft = kPauseSequenceBytes;
    return true;
  }
  if (s.pauseSequenceLeft == 0) return false;
  --s.pauseSequenceLeft;
  if (s.pauseSequenceLeft == 1) {
    s.pauseSequenceFirst = byte;
  } else if (s.pauseSequenceFirst == kCtrlScan && byte == kNumLockScan) {
    startPause();
  }
  return true;
}

void Keyboard::recordWhilePaused(std::uint8_t code, bool extended) {
  State& s = *state_;
  // Shift, Ctrl, Alt, Insert and the locks keep the pause; any other key ends it, unseen.
  if (isModifier(code)) {
    s.setModifier(code, extended, true);
  } else if (isLock(code, extended)) {
    if (!(code == kNumLockScan && s.ctrl())) s.pressLock(code);
  } else if (code != kInsertScan) {
    s.paused = false;
  }
}

bool Keyboard::recordTrappedPress(std::uint8_t code, bool extended) {
  State& s = *state_;
  if (extended) return false;
  const int trapNumber = trapForScanCode(code);
  if (trapNumber == 0 || !s.trapEnabled[trapNumber]) return false;
  s.pressed[trapNumber] = true;
  somethingRecorded_ = true;
  return true;
}

void Keyboard::recordBufferedKey(std::uint8_t code, bool extended,
                                 std::optional<std::uint8_t> character) {
  State& s = *state_;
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
  state_->paused = true;
  somethingRecorded_ = true;
}

void Keyboard::resetKeyTraps() {
  State& s = *state_;
  for (int t = kFirstTrap; t <= kLastTrap; ++t) {
    s.trapEnabled[t] = false;
    s.pressed[t] = false;
    s.traps[t] = {};
  }
  s.queue.clear();
  clock_->advance(cost::kStepNs);
}

void Keyboard::armKeyTrap(int trapNumber) {
  checkTrapNumber(trapNumber);
  state_->trapEnabled[trapNumber] = true;
  clock_->advance(cost::kStepNs);
}

void Keyboard::bindKeyHandler(int trapNumber, KeyHandler handler) {
  checkTrapNumber(trapNumber);
  State& s = *state_;
  State::Trap& trap = s.traps[trapNumber];
  trap.handler = std::move(handler);
  if (trap.pending && !trap.held && trap.handler && !s.queued(trapNumber)) {
    s.queue.push_back(trapNumber);
    somethingRecorded_ = true;
  }
  clock_->advance(cost::kStepNs);
}

void Keyboard::pollEvents() {
  if (!somethingRecorded_) return;
  dispatch();
}

void Keyboard::dispatch() {
  State& s = *state_;
  clock_->noteChange();
  // Cleared before the flags are read: a press recorded from here on raises it again.
  somethingRecorded_ = false;
  while (s.paused) {
    // Only a key ends the pause: the steps before the next one can pass at once.
    const std::int64_t turns = clock_->waitForQuietTurns(kPauseWaitStepNs);
    if (turns > 0) clock_->skip(turns * kPauseWaitStepNs);
    clock_->advanceWithoutChange(kPauseWaitStepNs);
  }

  for (int t = kFirstTrap; t <= kLastTrap; ++t) {
    if (!std::exchange(s.pressed[t], false) || !s.trapEnabled[t]) continue;
    State::Trap& trap = s.traps[t];
    const bool wasPending = std::exchange(trap.pending, true);
    if (!wasPending && !trap.held && trap.handler) s.queue.push_back(t);
  }
  if (s.queue.empty()) return;

  const int trapNumber = s.queue.front();
  s.queue.pop_front();
  State::Trap& trap = s.traps[trapNumber];
  if (!s.queue.empty()) somethingRecorded_ = true;  // the next one runs at the next point
  if (!trap.handler) return;                        // unbound meanwhile: stays pending
  trap.pending = false;
  trap.held = true;
  const KeyHandler handler = trap.handler;  // the handler may bind its own trap anew
  if (listener_) listener_->handlerStarts(trapNumber);
  handler();
  trap.held = false;
  if (trap.pending && trap.handler && !s.queued(trapNumber)) s.queue.push_back(trapNumber);
  if (!s.queue.empty()) somethingRecorded_ = true;
}

void Keyboard::skipIdleReads() {
  State::IdleReads& idle = state_->idleReads;
  const EmulatedNs nowNs = clock_->nowNs();
  const std::uint64_t changes = clock_->changeCount();
  if (idle.lastNs >= 0 && changes == idle.changesAtLast) {
    const EmulatedNs periodNs = nowNs - idle.lastNs;
    idle.equalPeriods = periodNs == idle.periodNs ? idle.equalPeriods + 1 : 1;
    idle.periodNs = periodNs;
  } else {
    idle.equalPeriods = 0;
    idle.periodNs = 0;
  }
  idle.lastNs = nowNs;
  idle.changesAtLast = changes;
  if (idle.equalPeriods < kEqualPeriodsOfAWait || idle.periodNs <= 0) return;
  // Nothing has changed for two equal turns, so every later turn repeats them until a key comes:
  // the turns that end before the next key can come pass at once.
  const std::int64_t turns = clock_->waitForQuietTurns(idle.periodNs);
  if (turns <= 0) return;
  clock_->skip(turns * idle.periodNs);
  idle.lastNs = clock_->nowNs();
}

std::string Keyboard::readKey() {
  State& s = *state_;
  if (s.buffer.empty() && !somethingRecorded_) skipIdleReads();
  std::optional<KeyBufferEntry> entry = s.buffer.tryPop();
  while (entry && *entry == kBreakEntry)
    entry = s.buffer.tryPop();
  if (!entry) {
    clock_->advanceWithoutChange(cost::kStepNs);
    return {};
  }
  clock_->advance(cost::kStepNs);
  std::string key = entry->character != 0 ? std::string(1, static_cast<char>(entry->character))
                                          : std::string{'\0', static_cast<char>(entry->scanCode)};
  if (listener_) listener_->keyRead(key);
  return key;
}

bool Keyboard::paused() const {
  return state_->paused;
}

}  // namespace services
