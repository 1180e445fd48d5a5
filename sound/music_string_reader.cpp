// The music notation: T L O > < A-G (# + -, length, dots) N P and MN ML MS MF MB.
#include "sound/music_string_reader.h"

#include "services/program_end.h"

namespace sound {
namespace {

constexpr int kLowestTempo = 32;
constexpr int kHighestTempo = 255;
constexpr int kLongestLength = 1;  // a whole note
constexpr int kShortestLength = 64;
constexpr int kHighestNumberedNote = (kHighestOctave + 1) * kSemitonesPerOctave;
// Longer numbers are out of every range anyway; stop counting before they overflow.
constexpr int kNumberCeiling = 100'000;
// Past this many dots a note's duration no longer grows.
constexpr int kDotCeiling = 32;

constexpr char foldCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// C D E F G A B as semitones from C.
constexpr int semitoneOf(char letter) {
  switch (letter) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    default:
      return 11;  // B
  }
}

}  // namespace

// Moves position_ past the spaces but not past the character it returns, so a skip() right after
// it drops exactly that character. Every read goes through here, so spaces may stand anywhere,
// even inside a number: "T1 2 0" sets tempo 120.
std::optional<char> MusicStringReader::peek() {
  while (position_ < text_.size() && text_[position_] == ' ')
    ++position_;
  if (position_ == text_.size()) return std::nullopt;
  return foldCase(text_[position_]);
}

// At the end of the text peek() gives nothing, which equals no character, so the answer is false
// and the position stays within the text.
bool MusicStringReader::skipIf(char wanted) {
  if (peek() != wanted) return false;
  skip();
  return true;
}

// No digits gives nothing rather than 0, so readNumber can reject a missing number while readNote
// falls back to the default length.
std::optional<int> MusicStringReader::readDigits() {
  std::optional<int> number;
  for (auto c = peek(); c && isDigit(*c); c = peek()) {
    const int value = number.value_or(0) * 10 + (*c - '0');
    // Holding the value at the ceiling after each digit keeps the next step at 1,000,009 or less,
    // well within an int.
    number = value < kNumberCeiling ? value : kNumberCeiling;
    skip();
  }
  return number;
}

int MusicStringReader::readNumber(int lowest, int highest) {
  const std::optional<int> number = readDigits();
  if (!number || *number < lowest || *number > highest) services::failIllegalFunctionCall();
  return *number;
}

int MusicStringReader::readDots() {
  int dots = 0;
  while (skipIf('.')) {
    // Dots past the ceiling are still consumed; left in the text, they would reach next() as bad
    // elements.
    if (dots < kDotCeiling) ++dots;
  }
  return dots;
}

// Settings are written straight into the caller's MusicSettings, so they hold for later notes and
// for the next string too.
std::optional<NoteSegments> MusicStringReader::next() {
  while (const std::optional<char> c = peek()) {
    skip();
    switch (*c) {
      case 'T':
        settings_->tempo = static_cast<std::uint8_t>(readNumber(kLowestTempo, kHighestTempo));
        break;
      case 'L':
        settings_->defaultLength =
            static_cast<std::uint8_t>(readNumber(kLongestLength, kShortestLength));
        break;
      case 'O':
        settings_->octave = static_cast<std::uint8_t>(readNumber(kLowestOctave, kHighestOctave));
        break;
      // At the top octave this does nothing, where an O with a number out of range is an error; <
      // does the same at the bottom.
      case '>':
        if (settings_->octave < kHighestOctave) ++settings_->octave;
        break;
      case '<':
        if (settings_->octave > kLowestOctave) --settings_->octave;
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G':
        return readNote(*c);
      case 'N':
        return readNumberedNote();
      case 'P':
        // P0 must not be returned: playMusic takes an empty result as the end of the string and
        // would drop the notes after it.
        if (auto rest = readRest()) return rest;
        break;
      case 'M':
        readMode();
        break;
      default:
        services::failIllegalFunctionCall();
    }
  }
  return std::nullopt;
}

NoteSegments MusicStringReader::readNote(char letter) {
  int semitone = semitoneOf(letter);
  if (skipIf('#') || skipIf('+')) {
    // B sharp would be semitone 12, past the end of the pitch table that pitchHz indexes.
    if (letter == 'B' || letter == 'E') services::failIllegalFunctionCall();
    ++semitone;
  } else if (skipIf('-')) {
    if (letter == 'C' || letter == 'F') services::failIllegalFunctionCall();
    --semitone;  // A flat is G sharp of the same octave
  }
  const std::optional<int> ownLength = readDigits();
  if (ownLength && *ownLength > kShortestLength) services::failIllegalFunctionCall();
  // A length of 0 counts as none given. At tempo 120, "C8." lasts 96000 / (120 x 8) = 100 units,
  // and its dot makes that 150.
  const int length = ownLength && *ownLength > 0 ? *ownLength : settings_->defaultLength;
  const int units = noteUnits(settings_->tempo, length, readDots());
  return noteSegments(units, settings_->articulation, pitchHz(settings_->octave, semitone));
}

// A numbered note takes no length of its own, only dots. N0 is a rest of the default length; N49
// is C of octave 4, from 48 / 12 = 4 remainder 0.
std::optional<NoteSegments> MusicStringReader::readNumberedNote() {
  const int number = readNumber(0, kHighestNumberedNote);
  const int units = noteUnits(settings_->tempo, settings_->defaultLength, readDots());
  if (number == 0) return restSegments(units);
  return noteSegments(units, settings_->articulation, numberedNoteHz(number));
}

std::optional<NoteSegments> MusicStringReader::readRest() {
  const int length = readNumber(0, kShortestLength);
  // The dots are read before the test for zero so that those of "P0." are used up with it.
  const int dots = readDots();
  if (length == 0) return std::nullopt;  // P0 is no rest at all
  return restSegments(noteUnits(settings_->tempo, length, dots));
}

// Articulation and mode are separate settings: MB after ML leaves the notes legato.
void MusicStringReader::readMode() {
  using Articulation = MusicSettings::Articulation;
  using Mode = MusicSettings::Mode;
  const std::optional<char> c = peek();
  if (!c) services::failIllegalFunctionCall();
  skip();
  switch (*c) {
    case 'N':
      settings_->articulation = Articulation::normal;
      break;
    case 'L':
      settings_->articulation = Articulation::legato;
      break;
    case 'S':
      settings_->articulation = Articulation::staccato;
      break;
    case 'F':
      settings_->mode = Mode::foreground;
      break;
    case 'B':
      settings_->mode = Mode::background;
      break;
    default:
      services::failIllegalFunctionCall();
  }
}

}  // namespace sound
