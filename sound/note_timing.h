// Note durations, their split into sound and gap, and note pitches: the arithmetic of the music
// notation as pure functions.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <optional>

#include "sound/music_settings.h"
#include "sound/tone_segment.h"

namespace sound {

// A note of length L at tempo T lasts 96000 / (T x L) units; a tick-long part is 2/3 of a unit.
inline constexpr int kUnitsPerWholeNoteAtTempo1 = 96'000;

inline constexpr int kLowestOctave = 0;
inline constexpr int kHighestOctave = 6;
inline constexpr int kSemitonesPerOctave = 12;

// The top octave's pitches, C to B; every lower octave halves them.
inline constexpr std::array<int, kSemitonesPerOctave> kOctave6Hz = {
    4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};

// The duration of a note, numbered note or rest in units, with its dots.
constexpr int noteUnits(int tempo, int length, int dots) {
  int units = kUnitsPerWholeNoteAtTempo1 / (tempo * length);
  // Each dot adds half of what the one before it added; the halves run out quickly.
  for (int added = units / 2; dots > 0 && added > 0; --dots, added /= 2)
    units += added;
  return units;
}

struct NoteParts {
  int soundUnits = 0;
  int gapUnits = 0;
  friend constexpr bool operator==(const NoteParts&, const NoteParts&) = default;
};

// How a note of `units` splits into its sounding part and its silent gap.
constexpr NoteParts splitNote(int units, MusicSettings::Articulation articulation) {
  using Articulation = MusicSettings::Articulation;
  switch (articulation) {
    case Articulation::legato:
      return {units, 0};
    case Articulation::staccato:
      return {units * 3 / 4 > 0 ? units * 3 / 4 : 1, units / 4};
    case Articulation::normal:
      break;
  }
  return {units * 7 / 8 > 0 ? units * 7 / 8 : 1, units / 8};
}

// A part of n units plays for n + n/2 ticks.
constexpr int ticksForUnits(int units) {
  return units + units / 2;
}

// The frequency of semitone 0-11 (C to B) of octave 0-6: the top octave's value halved, halves up.
constexpr int pitchHz(int octave, int semitone) {
  assert(octave >= kLowestOctave && octave <= kHighestOctave);
  assert(semitone >= 0 && semitone < kSemitonesPerOctave);
  const int shift = kHighestOctave - octave;
  const int top = kOctave6Hz[static_cast<std::size_t>(semitone)];
  return shift == 0 ? top : (top + (1 << (shift - 1))) >> shift;
}

// Numbered note 1 (C of octave 0) to 84 (B of octave 6).
constexpr int numberedNoteHz(int number) {
  assert(number >= 1 && number <= (kHighestOctave + 1) * kSemitonesPerOctave);
  return pitchHz((number - 1) / kSemitonesPerOctave, (number - 1) % kSemitonesPerOctave);
}

// What one note or rest puts into the tone queue: its sounding part (or the rest) and its gap.
struct NoteSegments {
  ToneSegment sound;
  std::optional<ToneSegment> gap;
  friend constexpr bool operator==(const NoteSegments&, const NoteSegments&) = default;
};

constexpr ToneSegment partSegment(ToneSegment::Kind kind, int units, int frequencyHz) {
  const int ticks = ticksForUnits(units);
  assert(ticks >= 1 && ticks <= UINT16_MAX);
  return {kind, static_cast<std::uint16_t>(ticks), static_cast<std::uint16_t>(frequencyHz)};
}

constexpr NoteSegments noteSegments(int units, MusicSettings::Articulation articulation,
                                    int frequencyHz) {
  const NoteParts parts = splitNote(units, articulation);
  NoteSegments segments{partSegment(ToneSegment::Kind::note, parts.soundUnits, frequencyHz), {}};
  if (parts.gapUnits > 0) segments.gap = partSegment(ToneSegment::Kind::gap, parts.gapUnits, 0);
  return segments;
}

// A rest is one silent part, whatever the articulation.
constexpr NoteSegments restSegments(int units) {
  return {partSegment(ToneSegment::Kind::rest, units, 0), {}};
}

}  // namespace sound
