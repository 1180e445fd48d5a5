#include "host/board/request_log.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace host::board {

namespace {

constexpr std::size_t kPathLimit = 160;
constexpr std::size_t kQueryLimit = 64;
constexpr std::size_t kMethodLimit = 16;
constexpr std::size_t kReasonLimit = 200;

std::string utcInstant(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

}  // namespace

std::string escapedForLog(std::string_view text, std::size_t limit, bool keepSpaces) {
  std::string out;
  const bool cut = text.size() > limit;
  if (cut) text = text.substr(0, limit);
  for (const char c : text) {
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
  std::string line = utcInstant(request.when) + ' ' + escapedForLog(request.client, 64) + ' ' +
                     escapedForLog(request.method, kMethodLimit) + ' ' + path + ' ' +
                     std::to_string(request.status) + ' ' + took;
  if (request.status >= 400) {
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
