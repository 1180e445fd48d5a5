/*
 * Sends a finished replay to a score board over HTTP, asks the board for its challenge, and turns
 * each outcome into one line of text. Both requests split the board's address into an origin and a
 * path, and accept only a JSON object as an answer. Submitting yields a flag and a message; the
 * two callers print the message and derive the exit code from the flag. When the flag is false,
 * one caller stores the recording in a folder first, the other points to the file that already
 * exists, and both print a command for sending it again.
 */
#include "host/desktop/board_submission.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "host/board/board_protocol.h"
#include "host/common/output_file.h"
#include "host/common/quoted.h"
#include "host/desktop/free_name.h"
#include "host/desktop/recording_file.h"
#include "services/time_of_day.h"

namespace host::desktop {

namespace {

using nlohmann::json;
namespace field = board::protocol::field;

// "http://host:port/board/" -> the client's "http://host:port" and the path "/board/".
std::pair<std::string, std::string> splitUrl(const std::string& url) {
  const std::size_t hostStart = url.find("://");
  const std::size_t pathStart = url.find('/', hostStart == std::string::npos ? 0 : hostStart + 3);
  if (pathStart == std::string::npos) return {url, "/"};
  std::string path = url.substr(pathStart);
  // The callers append an API path stripped of its first character, so the slash between the two
  // has to come from here.
  if (!path.ends_with('/')) path.push_back('/');
  return {url.substr(0, pathStart), path};
}

// Expects a JSON object. The two readers below test for a key before indexing, because indexing a
// const json object with a missing key is undefined; a field that is missing or of another type
// reads as "" or 0.
std::string describe(const json& answer) {
  const auto text = [&](const char* key) {
    return answer.contains(key) && answer[key].is_string() ? answer[key].get<std::string>()
                                                           : std::string();
  };
  const auto number = [&](const char* key) {
    return answer.contains(key) && answer[key].is_number_integer() ? answer[key].get<int>() : 0;
  };
  // Has to come before the general error test, which would otherwise report a game already on the
  // board as one it did not rank.
  if (text(field::kError) == board::protocol::error::kSentTwice)
    return "this game is on the board already, ranked " + std::to_string(number(field::kRank));
  if (!text(field::kError).empty())
    return "the board did not rank the game: " + text(field::kReason);
  return "ranked " + std::to_string(number(field::kRank)) + " on the " + text(field::kBoard) +
         " board of " + text(field::kDay) + " with " + std::to_string(number(field::kScore)) +
         " missiles destroyed";
}

// How long the client waits to connect, and for the board's answer: a submission waits while the
// board plays the whole run again; the day's challenge is asked before the window opens, where a
// slow board is better told at once.
constexpr std::time_t kConnectSeconds = 10;
constexpr std::time_t kVerifiedAnswerSeconds = 60;
constexpr std::time_t kChallengeSeconds = 5;

}  // namespace

// A fault on the way (no memory, a library's exception) is a game not sent, never the end of the
// program with the game lost.
BoardAnswer submitToBoard(const std::string& boardUrl, const std::string& name,
                          const std::string& replayText) try {
  const auto [origin, path] = splitUrl(boardUrl);
  httplib::Client client(origin);
  if (!client.is_valid()) return {false, "the board's address " + boardUrl + " is not one"};
  client.set_connection_timeout(kConnectSeconds, 0);
  client.set_read_timeout(kVerifiedAnswerSeconds, 0);
  std::string body;
  // dump() throws on text that is not valid UTF-8. Catching it here gives the player that cause
  // instead of the general message of the function's last handler.
  try {
    body = json{{field::kName, name}, {field::kReplay, replayText}}.dump();
  } catch (const json::exception&) {
    // A name or a replay that is not UTF-8 (both are checked before): nothing a board could read.
    return {false, "the game cannot be sent: its name or its replay is not UTF-8 text"};
  }
  const auto result =
      client.Post((path + std::string(board::protocol::kSubmissionsPath.substr(1))).c_str(), body,
                  std::string(board::protocol::kContentType).c_str());
  // An empty result means that no HTTP response arrived at all; a response with an error status
  // passes this test and is judged by its body below.
  if (!result)
    return {false, "the board at " + boardUrl + " did not answer (" +
                       httplib::to_string(result.error()) + ")"};
  // With exceptions turned off, malformed JSON becomes a discarded value, which is not an object,
  // so the next test covers broken text, arrays and plain numbers alike.
  const json answer = json::parse(result->body, nullptr, false);
  if (!answer.is_object())
    return {false, "the board at " + boardUrl + " answered HTTP " + std::to_string(result->status) +
                       " with no answer of a board"};
  // A game sent twice counts as ranked whatever the HTTP status, so sending again after an answer
  // was lost ends in success and the callers do not offer another resend.
  return {result->status == 200 || (answer.contains(field::kError) &&
                                    answer[field::kError] == board::protocol::error::kSentTwice),
          describe(answer)};
} catch (const std::exception& error) {
  return {false, "the game could not be sent to " + boardUrl + " (" + error.what() + ")"};
}

std::string resendCommand(const std::string& path, const std::string& boardUrl,
                          const std::string& name) {
  return "intercept-shield-sim --replay " + common::shellWord(path) + " --submit " +
         common::shellWord(boardUrl) + " --name " + common::shellWord(name);
}

int submitReplayFile(std::string_view program, const std::string& boardUrl, const std::string& name,
                     const std::string& path, const std::string& replayText) {
  const BoardAnswer answer = submitToBoard(boardUrl, name, replayText);
  // A string_view need not end in a null character, which %s requires, hence the copy.
  const std::string shownProgram(program);
  std::fprintf(stderr, "%s: %s\n", shownProgram.c_str(), common::printable(answer.message).c_str());
  if (answer.ranked) return 0;
  std::fprintf(stderr, "%s: the replay stays in %s; send it again with: %s\n", shownProgram.c_str(),
               common::printable(path).c_str(), resendCommand(path, boardUrl, name).c_str());
  return 1;
}

// Does no network work itself: it takes the status and body as given, and returns either the
// challenge or, as the variant's string, the line to show.
BoardChallenge readBoardChallenge(const std::string& boardUrl, int status, std::string_view body) {
  const std::string board = "the board at " + boardUrl;
  const json answer = json::parse(body, nullptr, false);
  if (!answer.is_object())
    return board + " answered HTTP " + std::to_string(status) + " with no answer of a board";
  // The board's own reason is preferred; a 404 without a text reason ends in "(HTTP 404)".
  if (status != 200) {
    const auto reason = answer.find(field::kReason);
    return board + " has no challenge to play (" +
           (reason != answer.end() && reason->is_string() ? reason->get<std::string>()
                                                          : "HTTP " + std::to_string(status)) +
           ")";
  }
  const auto day = answer.find(field::kDay);
  const auto value = answer.find(field::kTimeOfDay);
  const auto parsedDay = day != answer.end() && day->is_string()
                             ? common::parseChallengeDay(day->get<std::string>())
                             : std::nullopt;
  // The order matters: the iterator is compared with end() before it is read, and the type is
  // tested before get(). Negative numbers and fractions are not unsigned and are refused. The
  // range is checked at 64 bits, before the cast below, since 4294967296 would otherwise shrink to
  // 0 and pass for a time of day.
  if (!parsedDay || value == answer.end() || !value->is_number_unsigned() ||
      value->get<std::uint64_t>() >= services::kHundredthsPerDay)
    return board + " answered with no challenge it could be (a day and a time of day)";
  return common::Challenge{*parsedDay, static_cast<std::uint32_t>(value->get<std::uint64_t>())};
}

BoardChallenge fetchBoardChallenge(const std::string& boardUrl) {
  const auto [origin, path] = splitUrl(boardUrl);
  httplib::Client client(origin);
  if (!client.is_valid()) return "the board's address " + boardUrl + " is not one";
  client.set_connection_timeout(kChallengeSeconds, 0);
  client.set_read_timeout(kChallengeSeconds, 0);
  const auto result =
      client.Get((path + std::string(board::protocol::kChallengePath.substr(1))).c_str());
  if (!result)
    return "the board at " + boardUrl + " did not answer (" + httplib::to_string(result.error()) +
           ")";
  // Error statuses are handed on too, so that the board's reason can reach the player.
  return readBoardChallenge(boardUrl, result->status, result->body);
}

int submitRecording(const std::string& boardUrl, const std::string& name,
                    const replay::Replay& recording, int exitCode) {
  const BoardAnswer answer = submitToBoard(boardUrl, name, replay::formatReplay(recording));
  // The board's words are another program's: shown printable, never as terminal controls.
  std::fprintf(stderr, "intercept-shield: %s\n", common::printable(answer.message).c_str());
  // Nothing is written to disk for a ranked game, and the run's exit code passes through
  // unchanged.
  if (answer.ranked) return exitCode;
  const auto folder = keptRecordingsFolder();
  if (!folder) {
    std::fputs("intercept-shield: the recording is lost: HOME is not set\n", stderr);
    // An unsent game turns exit code 0 into 1, while a higher code such as 3 is kept.
    return std::max(exitCode, 1);
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  // The result, such as "unsent-2024-05-17-093015", has 24 characters and fits the buffer with its
  // ending null.
  std::strftime(stamp, sizeof stamp, "unsent-%Y-%m-%d-%H%M%S", &local);
  try {
    std::error_code ignored;
    // The error code is not examined: if the folder cannot be made, keepAsNewFile fails to write
    // there and throws, and the handler below reports it.
    std::filesystem::create_directories(*folder, ignored);
    const auto kept =
        keepAsNewFile(*folder, std::string(stamp) + ".replay", replay::formatReplay(recording));
    std::fprintf(stderr, "intercept-shield: the recording is kept in %s; send it with: %s\n",
                 common::printable(kept.string()).c_str(),
                 resendCommand(kept.string(), boardUrl, name).c_str());
  } catch (const std::exception& error) {  // a file's fault, or a folder that cannot be searched
    std::fprintf(stderr, "intercept-shield: the recording is lost: %s\n",
                 common::printable(error.what()).c_str());
  }
  // Reached whether the recording was kept or lost, since in both cases the board did not take the
  // game.
  return std::max(exitCode, 1);
}

}  // namespace host::desktop
