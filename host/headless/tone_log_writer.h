// The tone log as a table: one row per segment as playback took it, tab-separated.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sound/timed_segment.h"

namespace host::headless {

// The header "start_tick ticks kind frequency" and a row per segment; kind is note, rest or gap,
// frequency 0 when silent.
void writeToneLog(const std::vector<sound::TimedSegment>& log, std::ostream& out);

// Writes the table to `path`; throws OutputFileError.
void writeToneLogFile(const std::vector<sound::TimedSegment>& log, const std::string& path);

}  // namespace host::headless
