/*
 * Builds the log line of one answered request from views into that request, which must stay valid
 * for the call. The client, the method, both parts of the target and the two answer fields pass
 * through escapedForLog, while the instant, the status and the duration are formatted here.
 */
#include "host/board/request_log.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/board/board_day.h"

namespace host::board {

namespace {

// Limits count bytes before escaping: a path of 160 escaped bytes takes 640 characters, plus three
// for the cut mark.
constexpr std::size_t kPathLimit = 160;
constexpr std::size_t kQueryLimit = 64;
constexpr std::size_t kMethodLimit = 16;
constexpr std::size_t kReasonLimit = 200;

}  // namespace

std::string escapedForLog(std::string_view text, std::size_t limit, bool keepSpaces) {
  std::string out;
  const bool cut = text.size() > limit;
  // Cutting before escaping means no escape is split.
  if (cut) text = text.substr(0, limit);
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as more than two
    // digits.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte > 0x20 || (keepSpaces && c == ' ')) && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  if (cut) out += "...";
  return out;
}

std::string requestLogLine(const LoggedRequest& request) {
  const std::string_view target = request.target;
  const auto question = target.find('?');
  std::string path = escapedForLog(target.substr(0, question), kPathLimit);
  if (question != std::string_view::npos)
    path += "?" + escapedForLog(target.substr(question + 1), kQueryLimit);
  char took[32];
  std::snprintf(took, sizeof took, "%.1fms",
                std::chrono::duration<double, std::milli>(request.took).count());
  std::string line = isoInstant(unixMs(request.when), InstantPrecision::milliseconds) + ' ' +
                     escapedForLog(request.client, 64) + ' ' +
                     escapedForLog(request.method, kMethodLimit) + ' ' + path + ' ' +
                     std::to_string(request.status) + ' ' + took;
  if (request.status >= 400) {
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object, so
    // the line gets error=- and an empty reason.
    const auto body = nlohmann::json::parse(request.answerBody, nullptr, false);
    const auto text = [&body](const char* key) -> std::string {
      if (!body.is_object()) return {};
      const auto found = body.find(key);
      return found != body.end() && found->is_string() ? found->get<std::string>() : "";
    };
    line += " error=" + escapedForLog(text("error").empty() ? "-" : text("error"), 40);
    line += " reason=\"" + escapedForLog(text("reason"), kReasonLimit, true) + '"';
  }
  return line;
}

}  // namespace host::board
