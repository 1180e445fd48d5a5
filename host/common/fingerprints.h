// Stable 64-bit fingerprints of what a run leaves behind: the screen, the game's variables and
// the tones it played.
#pragma once

#include <cstdint>
#include <span>

#include "game/game_state.h"
#include "services/screen.h"
#include "sound/timed_segment.h"

namespace host::common {

// FNV-1a, 64 bits: every byte changes the hash, so one damaged byte is always noticed.
inline constexpr std::uint64_t kFnvOffsetBasis = 14'695'981'039'346'656'037ULL;
inline constexpr std::uint64_t kFnvPrime = 1'099'511'628'211ULL;

constexpr std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes,
                                std::uint64_t hash = kFnvOffsetBasis) {
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

// The 224 000 attributes row by row, then the 16 palette colours, then the border colour.
std::uint64_t screenHash(const services::Screen& screen);

// Every GameState field in the order it is declared: each float as its four IEEE bytes, least
// significant first; lastKey as its length (four bytes, least significant first) and its bytes.
std::uint64_t stateHash(const game::GameState& state);

// The tone log folded in as playback takes it, so that a paced host need not keep the log: each
// segment as its start tick (eight bytes), its kind (one byte: note 0, rest 1, gap 2), its length
// in ticks and its frequency (two bytes each, the frequency 0 unless it is a note), every number
// least significant byte first. No segment leaves the offset basis.
class ToneLogHash {
 public:
  void add(const sound::TimedSegment& entry);
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = kFnvOffsetBasis;
};

std::uint64_t toneLogHash(std::span<const sound::TimedSegment> log);

}  // namespace host::common
