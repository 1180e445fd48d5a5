// Reads a music string element by element: settings change as they are read, and each note,
// numbered note or rest comes out as the segments it queues.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "sound/music_settings.h"
#include "sound/note_timing.h"

namespace sound {

class MusicStringReader {
 public:
  MusicStringReader(std::string_view text, MusicSettings& settings)
      : text_(text), settings_(&settings) {}

  // Reads on to the next note, numbered note or rest, applying every setting on the way; nothing
  // at the end of the text. A bad element stops the program with "Illegal function call".
  std::optional<NoteSegments> next();

 private:
  // The next character after any spaces, folded to upper case; nothing at the end.
  std::optional<char> peek();
  void skip() { ++position_; }
  bool skipIf(char wanted);

  // A number in [lowest, highest]; a missing one or one out of range is an error.
  int readNumber(int lowest, int highest);
  // The digits standing next, if any.
  std::optional<int> readDigits();
  int readDots();

  NoteSegments readNote(char letter);
  std::optional<NoteSegments> readNumberedNote();
  std::optional<NoteSegments> readRest();
  void readMode();

  std::string_view text_;
  std::size_t position_ = 0;
  MusicSettings* settings_;
};

}  // namespace sound
