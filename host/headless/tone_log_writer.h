// The tone log as a table: one row per segment as playback took it, tab-separated.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/common/output_file.h"
#include "sound/timed_segment.h"

namespace host::headless {

// The header "start_tick ticks kind frequency" and a row per segment; kind is note, rest or gap,
// frequency 0 when silent.
void writeToneLog(const std::vector<sound::TimedSegment>& log, std::ostream& out);

// Writes the table into `file` and commits it; throws OutputFileError.
void writeToneLogFile(const std::vector<sound::TimedSegment>& log, common::OutputFile& file);

}  // namespace host::headless
