// Writes the tone log as tab-separated values.
#include "host/headless/tone_log_writer.h"

#include <sstream>
#include <string_view>

#include "host/common/output_file.h"

namespace host::headless {

namespace {

// Turns a list of timed segments into a tab-separated table. The rows go to whatever stream the
// caller gives, and the file version builds them in memory first, so the output gets one write and
// then the commit.
std::string_view kindName(sound::ToneSegment::Kind kind) {
  switch (kind) {
    case sound::ToneSegment::Kind::note:
      return "note";
    case sound::ToneSegment::Kind::rest:
      return "rest";
    case sound::ToneSegment::Kind::gap:
      return "gap";
  }
  // Reached by a value that matches no case; with no default above, a compiler can warn when an
  // enumerator is added.
  return "gap";
}

}  // namespace

void writeToneLog(const std::vector<sound::TimedSegment>& log, std::ostream& out) {
  out << "start_tick\tticks\tkind\tfrequency\n";
  for (const sound::TimedSegment& entry : log) {
    const sound::ToneSegment& segment = entry.segment;
    // Only a note shows its frequencyHz; the other kinds print 0 whatever that field holds.
    const bool sounds = segment.kind == sound::ToneSegment::Kind::note;
    out << entry.startTick << '\t' << segment.ticks << '\t' << kindName(segment.kind) << '\t'
        << (sounds ? segment.frequencyHz : 0) << '\n';
  }
}

void writeToneLogFile(const std::vector<sound::TimedSegment>& log, common::OutputFile& file) {
  std::ostringstream table;
  writeToneLog(log, table);
  file.write(table.view());
  file.commit();
}

}  // namespace host::headless
