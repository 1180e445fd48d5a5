// The music notation as the reader takes it: each element, spaces and case, and every error.
#include "sound/music_string_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/program_end.h"

namespace sound {
namespace {

using Kind = ToneSegment::Kind;

std::vector<NoteSegments> readAll(std::string_view text, MusicSettings& settings) {
  MusicStringReader reader(text, settings);
  std::vector<NoteSegments> notes;
  while (auto note = reader.next())
    notes.push_back(*note);
  return notes;
}

std::vector<NoteSegments> readAll(std::string_view text) {
  MusicSettings settings;
  return readAll(text, settings);
}

std::vector<int> frequencies(std::string_view text) {
  std::vector<int> result;
  for (const NoteSegments& note : readAll(text))
    result.push_back(note.sound.frequencyHz);
  return result;
}

TEST(MusicStringReader, SettingElementsChangeTheSettings) {
  MusicSettings settings;
  EXPECT_TRUE(readAll("T255L64", settings).empty());
  EXPECT_EQ(settings.tempo, 255);
  EXPECT_EQ(settings.defaultLength, 64);
  readAll("O6 MS MB", settings);
  EXPECT_EQ(settings.octave, 6);
  EXPECT_EQ(settings.articulation, MusicSettings::Articulation::staccato);
  EXPECT_EQ(settings.mode, MusicSettings::Mode::background);
  readAll("ml mf T32 L1 O0", settings);
  EXPECT_EQ(settings, (MusicSettings{32, 1, 0, MusicSettings::Articulation::legato,
                                     MusicSettings::Mode::foreground}));
  readAll("MN", settings);
  EXPECT_EQ(settings.articulation, MusicSettings::Articulation::normal);
}

TEST(MusicStringReader, CaseAndSpacesChangeNothing) {
  const auto expected = readAll("T255L64O1GFEDCP8N13A#4.");
  EXPECT_EQ(readAll("t255l64o1gfedcp8n13a#4."), expected);
  EXPECT_EQ(readAll(" T 2 55 L 64 O1 g f e d c P 8 N 13 A # 4 . "), expected);
  EXPECT_EQ(expected.size(), 8u);
}

TEST(MusicStringReader, NoteLettersSharpsAndFlatsInTheCurrentOctave) {
  // An octave runs from C up to B: A and B lie above G.
  EXPECT_EQ(frequencies("O2CDEFGAB"), (std::vector<int>{262, 294, 330, 349, 392, 440, 494}));
  EXPECT_EQ(frequencies("O2C#D+D-G#A-A#B-"), (std::vector<int>{277, 311, 277, 415, 415, 466, 466}));
  // Sharps and flats that stay within a semitone of a real note.
  EXPECT_EQ(frequencies("O2E-F#G-"), (std::vector<int>{311, 370, 370}));
}

TEST(MusicStringReader, OctaveStepsStopAtTheEnds) {
  EXPECT_EQ(frequencies("O3>C<<C"), (std::vector<int>{1047, 262}));
  EXPECT_EQ(frequencies("O6>C"), (std::vector<int>{4186}));
  EXPECT_EQ(frequencies("O0<C"), (std::vector<int>{65}));
  EXPECT_EQ(frequencies("O5>>>><<<<<<<<C"), (std::vector<int>{65}));
}

TEST(MusicStringReader, NoteLengthsAndDots) {
  struct Case {
    std::string_view text;
    std::uint16_t soundTicks, gapTicks;
  };
  const Case cases[] = {
      {"C", 262, 37},                          // 200 units: 175 sound, 25 gap
      {"C0", 262, 37},                         // length 0 is the default length
      {"C4", 262, 37},     {"C8", 130, 18},    // 100 units: 87 + 12
      {"L8C", 130, 18},    {"L8C4", 262, 37},  // the note's own length for this note only
      {"C.", 393, 55},                         // 300 units: 262 + 37
      {"C4..", 459, 64},                       // 350 units: 306 + 43
      {"T255L64C", 6, 0},                      // 5 units: 4 sound, no gap
      {"MLC", 300, 0},                         // legato: all sound
      {"MSC", 225, 75},                        // staccato: 150 + 50 units
      {"T255MSC64", 4, 1},
  };
  for (const Case& c : cases) {
    const auto notes = readAll(c.text);
    ASSERT_EQ(notes.size(), 1u) << c.text;
    EXPECT_EQ(notes[0].sound.kind, Kind::note) << c.text;
    EXPECT_EQ(notes[0].sound.ticks, c.soundTicks) << c.text;
    EXPECT_EQ(notes[0].gap ? notes[0].gap->ticks : 0, c.gapTicks) << c.text;
  }
}

TEST(MusicStringReader, NumberedNotesAndRests) {
  struct Case {
    std::string_view text;
    NoteSegments segments;
  };
  const Case cases[] = {
      {"N1", {{Kind::note, 262, 65}, ToneSegment{Kind::gap, 37, 0}}},
      {"N84", {{Kind::note, 262, 7902}, ToneSegment{Kind::gap, 37, 0}}},
      {"N34.", {{Kind::note, 393, 440}, ToneSegment{Kind::gap, 55, 0}}},
      {"N0", {{Kind::rest, 300, 0}, std::nullopt}},  // a rest of the default length
      {"L8N0", {{Kind::rest, 150, 0}, std::nullopt}},
      {"P4", {{Kind::rest, 300, 0}, std::nullopt}},
      {"P4.", {{Kind::rest, 450, 0}, std::nullopt}},
      {"MSP2", {{Kind::rest, 600, 0}, std::nullopt}},  // a rest ignores articulation
  };
  for (const Case& c : cases) {
    const auto notes = readAll(c.text);
    ASSERT_EQ(notes.size(), 1u) << c.text;
    EXPECT_EQ(notes[0], c.segments) << c.text;
  }
  // A numbered note leaves the octave alone; P0 is nothing at all.
  MusicSettings settings;
  EXPECT_EQ(readAll("O1N60P0P0.", settings).size(), 1u);
  EXPECT_EQ(settings.octave, 1);
}

TEST(MusicStringReader, BadElementsStopTheProgram) {
  const std::string_view bad[] = {
      "X",   "=",    "Z",
      "!",   "C,",   "H",  // no element begins so
      "T",   "TC",   "L",
      "O",   "N",    "P",
      "O;",                                    // a missing number
      "T31", "T256", "T99999999999999999999",  // out of range
      "L0",  "L65",  "O7",
      "N85", "P65",  "C65",
      "B#",  "E#",   "b+",
      "e+",  "C-",   "f-",  // no such note
      "M",   "MX",   "MT",
      "M1",  "M ",  // M with no articulation or mode
  };
  for (std::string_view text : bad) {
    try {
      readAll(text);
      ADD_FAILURE() << "\"" << text << "\" was accepted";
    } catch (const services::ProgramEnd& end) {
      EXPECT_EQ(end.message, "Illegal function call") << text;
      EXPECT_NE(end.exitCode, 0) << text;
    }
  }
}

TEST(MusicStringReader, AFaultKeepsWhatWasSetBeforeIt) {
  MusicSettings settings;
  EXPECT_THROW(readAll("T200 O3 C X O5", settings), services::ProgramEnd);
  EXPECT_EQ(settings.tempo, 200);
  EXPECT_EQ(settings.octave, 3);
}

}  // namespace
}  // namespace sound
