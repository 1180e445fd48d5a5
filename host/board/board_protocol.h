// The board's API as its server, the window's client, the fuzzer and the page know it: the paths,
// the fields, the error codes and the limits, written once. Header only, with no library behind
// it, so that the page's build reads it too (boardFactsJson()).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host::board::protocol {

// Paths, below the board's address.
inline constexpr std::string_view kSubmissionsPath = "/api/submissions";
inline constexpr std::string_view kBoardsPath = "/api/boards";
inline constexpr std::string_view kReplaysPath = "/api/replays/";  // + the entry's id
inline constexpr std::string_view kChallengePath = "/api/challenge";
inline constexpr std::string_view kHealthPath = "/api/health";
inline constexpr std::string_view kContentType = "application/json";

// Fields of a submission and of the answers.
namespace field {
inline constexpr const char* kName = "name";
inline constexpr const char* kReplay = "replay";
inline constexpr const char* kError = "error";
inline constexpr const char* kReason = "reason";
inline constexpr const char* kId = "id";
inline constexpr const char* kBoard = "board";
inline constexpr const char* kDay = "day";
inline constexpr const char* kScore = "score";
inline constexpr const char* kRank = "rank";
inline constexpr const char* kWhen = "when";
// An entry whose replay may be watched now: a challenge's are not until its day has closed.
inline constexpr const char* kWatchable = "watchable";
inline constexpr const char* kTimeOfDay = "timeOfDay";
inline constexpr const char* kClosesAt = "closesAt";
inline constexpr const char* kStatus = "status";
}  // namespace field

// The "error" of a refusal; its "reason" is a sentence for the player.
namespace error {
inline constexpr const char* kBadRequest = "bad-request";
inline constexpr const char* kBadName = "bad-name";
inline constexpr const char* kSentTwice = "sent-twice";
inline constexpr const char* kNotTodaysChallenge = "not-todays-challenge";
inline constexpr const char* kWrongDay = "wrong-day";
inline constexpr const char* kTooMany = "too-many";
inline constexpr const char* kTooManyToday = "too-many-today";
inline constexpr const char* kNotYet = "not-yet";
inline constexpr const char* kNotFound = "not-found";
inline constexpr const char* kMethod = "method";
inline constexpr const char* kBusy = "busy";
inline constexpr const char* kUnavailable = "unavailable";
inline constexpr const char* kInternal = "internal";
}  // namespace error

// The name a player gives: 1 to 16 printable ASCII characters (space to tilde), no space at
// either end. The board shows a name as text, so markup in it is only characters.
inline constexpr std::size_t kMaxNameChars = 16;
inline constexpr char kFirstNameChar = ' ';
inline constexpr char kLastNameChar = '~';
inline constexpr const char* kNameRule =
    "a name is 1 to 16 printable characters (ASCII), with no space at either end";

inline constexpr bool isValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameChars) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  for (const char c : name)
    if (c < kFirstNameChar || c > kLastNameChar) return false;
  return true;
}

// The same rule as an ECMAScript pattern, for the page's check before it sends: a printable
// character other than space at either end, any printable between.
inline std::string namePattern() {
  const std::string edge =
      std::string("[") + static_cast<char>(kFirstNameChar + 1) + '-' + kLastNameChar + ']';
  const std::string inner = std::string("[") + kFirstNameChar + '-' + kLastNameChar + ']';
  return "^" + edge + "(" + inner + "{0," + std::to_string(kMaxNameChars - 2) + "}" + edge + ")?$";
}

// A request's body: the replay's limit and room for its JSON quoting and the name.
inline constexpr std::size_t kMaxReplayBytes = 64 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 160 * 1024;
// The entries each board shows.
inline constexpr int kBoardLength = 20;

// The facts a page reads, as one JSON object.
inline std::string boardFactsJson() {
  return std::string("{\"nameMaxChars\":") + std::to_string(kMaxNameChars) + ",\"namePattern\":\"" +
         namePattern() + "\",\"nameRule\":\"" + kNameRule +
         "\",\"maxReplayBytes\":" + std::to_string(kMaxReplayBytes) +
         ",\"boardLength\":" + std::to_string(kBoardLength) + ",\"paths\":{\"submissions\":\"" +
         std::string(kSubmissionsPath.substr(1)) + "\",\"boards\":\"" +
         std::string(kBoardsPath.substr(1)) + "\",\"replays\":\"" +
         std::string(kReplaysPath.substr(1)) + "\",\"challenge\":\"" +
         std::string(kChallengePath.substr(1)) + "\"},\"errors\":{\"sentTwice\":\"" +
         error::kSentTwice + "\",\"notTodaysChallenge\":\"" + error::kNotTodaysChallenge +
         "\",\"notYet\":\"" + error::kNotYet + "\",\"busy\":\"" + error::kBusy +
         "\",\"unavailable\":\"" + error::kUnavailable + "\",\"tooMany\":\"" + error::kTooMany +
         "\",\"internal\":\"" + error::kInternal + "\"}}";
}

}  // namespace host::board::protocol
