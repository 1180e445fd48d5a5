// Note durations, their split into sound and gap, and pitches, against the notation's figures.
#include "sound/note_timing.h"

#include <gtest/gtest.h>

namespace sound {
namespace {

using Articulation = MusicSettings::Articulation;

TEST(NoteTiming, DurationsInUnitsWithDots) {
  struct Case {
    int tempo, length, dots, units;
  };
  const Case cases[] = {
      {120, 4, 0, 200},                   // the defaults
      {255, 64, 0, 5},                    // the game's notes
      {120, 4, 1, 300},                   // a dot adds half
      {120, 4, 2, 350},                   // the next dot half of that
      {120, 4, 3, 375}, {255, 64, 1, 7},  // 5 + 2, the half rounded down
      {255, 64, 3, 8},                    // 5 + 2 + 1 + 0
      {255, 64, 40, 8},                   // dots past the last half add nothing
      {32, 1, 0, 3000},                   // the longest note
      {100, 3, 0, 320},                   // any length in range is allowed
      {33, 7, 0, 415},                    // 96000 / 231, rounded down
  };
  for (const Case& c : cases) {
    EXPECT_EQ(noteUnits(c.tempo, c.length, c.dots), c.units)
        << "T" << c.tempo << " L" << c.length << " dots " << c.dots;
  }
}

TEST(NoteTiming, ArticulationSplitsSoundAndGap) {
  struct Case {
    int units;
    Articulation articulation;
    NoteParts parts;
  };
  const Case cases[] = {
      {200, Articulation::normal, {175, 25}},    {5, Articulation::normal, {4, 0}},
      {1, Articulation::normal, {1, 0}},         {200, Articulation::legato, {200, 0}},
      {5, Articulation::legato, {5, 0}},         {200, Articulation::staccato, {150, 50}},
      {5, Articulation::staccato, {3, 1}},       {1, Articulation::staccato, {1, 0}},
      {3000, Articulation::normal, {2625, 375}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitNote(c.units, c.articulation), c.parts)
        << c.units << " units, articulation " << static_cast<int>(c.articulation);
  }
}

TEST(NoteTiming, PartsLastOneAndAHalfTicksPerUnit) {
  const std::pair<int, int> unitsToTicks[] = {{175, 262}, {25, 37}, {4, 6}, {1, 1}, {5, 7}};
  for (auto [units, ticks] : unitsToTicks)
    EXPECT_EQ(ticksForUnits(units), ticks) << units;
}

TEST(NoteTiming, SegmentsOfANoteAndARest) {
  // At the defaults: 262 ticks of sound and a 37-tick gap.
  EXPECT_EQ(noteSegments(200, Articulation::normal, 440),
            (NoteSegments{{ToneSegment::Kind::note, 262, 440},
                          ToneSegment{ToneSegment::Kind::gap, 37, 0}}));
  // A gap of no units adds no segment.
  EXPECT_EQ(noteSegments(5, Articulation::normal, 131),
            (NoteSegments{{ToneSegment::Kind::note, 6, 131}, std::nullopt}));
  // A rest is one silent part whatever the articulation.
  EXPECT_EQ(restSegments(200), (NoteSegments{{ToneSegment::Kind::rest, 300, 0}, std::nullopt}));
}

TEST(NoteTiming, PitchesOfTheOctavesTheGamePlays) {
  // C D E F G A B of octaves 1 to 5.
  const int expected[5][7] = {
      {131, 147, 165, 175, 196, 220, 247},        {262, 294, 330, 349, 392, 440, 494},
      {523, 587, 659, 699, 784, 880, 988},        {1047, 1175, 1319, 1397, 1568, 1760, 1976},
      {2093, 2350, 2637, 2794, 3136, 3520, 3951},
  };
  const int naturals[7] = {0, 2, 4, 5, 7, 9, 11};
  for (int octave = 1; octave <= 5; ++octave) {
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(pitchHz(octave, naturals[i]), expected[octave - 1][i])
          << "octave " << octave << " semitone " << naturals[i];
    }
  }
}

TEST(NoteTiming, PitchesAtTheEndsOfTheRange) {
  EXPECT_EQ(pitchHz(0, 0), 65);    // 4186 / 64 = 65.4
  EXPECT_EQ(pitchHz(0, 11), 123);  // 7902 / 64 = 123.47
  EXPECT_EQ(pitchHz(6, 0), 4186);
  EXPECT_EQ(pitchHz(6, 11), 7902);
  EXPECT_EQ(pitchHz(3, 5), 699);  // 5588 / 8 = 698.5: halves round up
  EXPECT_EQ(pitchHz(2, 1), 277);  // C sharp
  EXPECT_EQ(numberedNoteHz(1), 65);
  EXPECT_EQ(numberedNoteHz(34), 440);  // A of octave 2
  EXPECT_EQ(numberedNoteHz(84), 7902);
}

}  // namespace
}  // namespace sound
