// A key as every host hands it to the machine: the scan-code bytes the keyboard sends at one
// emulated instant, and the character that the host's own layout gives its key-down.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

#include "services/emulated_time.h"
#include "services/keyboard.h"
#include "services/pc_keys.h"

namespace host::common {

// One key's bytes without an allocation, for the queue between a host's input and the game.
struct KeyBytes {
  std::array<std::uint8_t, services::kLongestKeyBytes> bytes{};
  std::size_t count = 0;
  // For a key-down, the character of its keyboard-buffer entry; none lets the machine's own
  // US layout decide. It goes with the last byte.
  std::optional<std::uint8_t> character;

  std::span<const std::uint8_t> view() const { return std::span(bytes).first(count); }
  void append(std::uint8_t byte) { bytes[count++] = byte; }
  void append(std::span<const std::uint8_t> more) {
    for (const std::uint8_t byte : more)
      append(byte);
  }
};

// The scan-code bytes of one key event, up to eight, held in place: a recorded run of
// millions of keys costs its events and no allocation for each.
class ScanBytes {
 public:
  static constexpr std::size_t kCapacity = 8;

  constexpr ScanBytes() = default;
  constexpr ScanBytes(std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes)
      push_back(byte);
  }
  constexpr explicit ScanBytes(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes)
      push_back(byte);
  }

  // A byte past the capacity is a caller's fault: it is dropped, never written past the end.
  constexpr void push_back(std::uint8_t byte) {
    assert(count_ < kCapacity);
    if (count_ < kCapacity) bytes_[count_++] = byte;
  }

  constexpr const std::uint8_t* data() const { return bytes_.data(); }
  constexpr const std::uint8_t* begin() const { return bytes_.data(); }
  constexpr const std::uint8_t* end() const { return bytes_.data() + count_; }
  constexpr std::size_t size() const { return count_; }
  constexpr bool empty() const { return count_ == 0; }
  constexpr std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
  constexpr std::uint8_t front() const { return bytes_[0]; }
  constexpr std::uint8_t back() const { return bytes_[count_ - 1]; }

  // std::equal, not std::ranges::equal, which the page's standard library lacks.
  friend constexpr bool operator==(const ScanBytes& a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend constexpr bool operator==(const ScanBytes& a, const ScanBytes& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::uint8_t count_ = 0;
};

static_assert(services::kLongestKeyBytes <= ScanBytes::kCapacity);

// A key at the emulated instant the machine takes it: from a script, a replay or a player.
struct KeyEvent {
  KeyEvent() = default;
  KeyEvent(services::EmulatedNs at, ScanBytes keyBytes,
           std::optional<std::uint8_t> keyCharacter = std::nullopt)
      : atNs(at), bytes(keyBytes), character(keyCharacter) {}

  services::EmulatedNs atNs = 0;
  ScanBytes bytes;
  // Goes with the last byte, a key-down: the keyboard-buffer character that a host's own layout
  // gave it (a recorded window run). None lets the machine's US layout decide.
  std::optional<std::uint8_t> character;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// What a host's key-down or key-up sends, the same in every host: an ordinary key its make or
// break code; the Pause key all of its bytes on its press and nothing on its release, and with
// Ctrl Break instead; Print Screen a fake Shift and itself, released in reverse.
inline KeyBytes strokeBytes(services::PcKey key, bool pressed) {
  KeyBytes out;
  const services::KeyCodeBytes stroke = services::keyBytes(key, pressed);
  out.append(std::span(stroke.bytes).first(stroke.count));
  return out;
}
inline KeyBytes pauseKeyBytes(bool pressed, bool ctrl) {
  KeyBytes out;
  if (pressed) {
    out.append(ctrl ? std::span<const std::uint8_t>(services::kCtrlBreakBytes)
                    : std::span<const std::uint8_t>(services::kPauseBytes));
  }
  return out;
}
inline KeyBytes printScreenBytes(bool pressed) {
  KeyBytes out;
  out.append(pressed ? services::kPrintScreenDownBytes : services::kPrintScreenUpBytes);
  return out;
}

inline KeyEvent keyEventAt(services::EmulatedNs atNs, const KeyBytes& key) {
  return KeyEvent(atNs, ScanBytes(key.view()), key.character);
}

// Records the bytes into the keyboard in order, the character with the last.
inline void deliverKey(services::Keyboard& keyboard, std::span<const std::uint8_t> bytes,
                       std::optional<std::uint8_t> character) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool last = i + 1 == bytes.size();
    keyboard.recordScanByte(bytes[i], last ? character : std::nullopt);
  }
}
inline void deliverKey(services::Keyboard& keyboard, const KeyEvent& event) {
  deliverKey(keyboard, event.bytes, event.character);
}

}  // namespace host::common
