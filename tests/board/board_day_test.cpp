// The instants the board writes: the API's, to the second, and the request log's, to the
// millisecond, from the same milliseconds since the epoch.
#include "host/board/board_day.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "host/board/request_log.h"

namespace {

using host::board::InstantPrecision;
using host::board::isoInstant;

TEST(BoardInstant, WrittenToTheSecondOrToTheMillisecond) {
  struct Case {
    std::int64_t unixMs;
    const char* seconds;
    const char* milliseconds;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z"},
      // The last millisecond of a day stays in it: nothing is rounded up.
      {1'798'243'199'999, "2026-12-25T23:59:59Z", "2026-12-25T23:59:59.999Z"},
      {1'798'200'000'007, "2026-12-25T12:00:00Z", "2026-12-25T12:00:00.007Z"},
      // Before the epoch, each part counts forward from the earlier instant.
      {-1, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isoInstant(c.unixMs), c.seconds) << c.unixMs;
    EXPECT_EQ(isoInstant(c.unixMs, InstantPrecision::milliseconds), c.milliseconds) << c.unixMs;
  }
}

TEST(BoardInstant, TheRequestLogLineBeginsWithItsInstantToTheMillisecond) {
  const std::chrono::system_clock::time_point when{std::chrono::milliseconds(1'798'243'199'999)};
  const std::string line = host::board::requestLogLine(
      {when, "203.0.113.7", "GET", "/api/boards", 200, std::chrono::milliseconds(3), ""});
  EXPECT_EQ(line, "2026-12-25T23:59:59.999Z 203.0.113.7 GET /api/boards 200 3.0ms");
}

}  // namespace
