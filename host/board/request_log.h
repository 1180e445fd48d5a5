// The line the board writes on stderr for each request it answers:
//   2027-01-04T21:50:00.123Z 203.0.113.7 POST /api/submissions 422 41.2ms error=bad-name
//   reason="a name is ..."
// (one line). Whatever the client chose (the path, the method) is cut to a bounded length and
// every byte outside printable ASCII is escaped, so no request can forge or stretch a line; the
// request's body (a replay, a name) is never written, only the error code and reason of the
// answer's JSON {"error", "reason"}.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace host::board {

struct LoggedRequest {
  std::chrono::system_clock::time_point when;
  std::string_view client;
  std::string_view method;
  std::string_view target;
  int status = 0;
  std::chrono::steady_clock::duration took{};
  std::string_view answerBody;  // read only for a 4xx or 5xx in JSON
};

// The line, without its newline.
std::string requestLogLine(const LoggedRequest& request);

// `text` with every byte outside printable ASCII, '"', '\' and (unless kept) the space written
// \xHH, cut to `limit` bytes of the original ("..." marks the cut).
std::string escapedForLog(std::string_view text, std::size_t limit, bool keepSpaces = false);

}  // namespace host::board
