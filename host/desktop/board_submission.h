// The window's run sent to a score board when it ends (--submit URL --name NAME): the board
// plays the replay again and answers with the rank, or why it refused. A recording that no board
// took is kept aside, so a failure loses nothing.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "host/common/challenge.h"
#include "host/replay/replay_file.h"

namespace host::desktop {

struct BoardAnswer {
  bool ranked = false;
  std::string message;  // one line for the player
};

// POSTs to `boardUrl` + "api/submissions" ("http://host:port/" or with a path of its own).
BoardAnswer submitToBoard(const std::string& boardUrl, const std::string& name,
                          const std::string& replayText);

// The board's challenge of its day, or why there is none, in one line for the player.
using BoardChallenge = std::variant<common::Challenge, std::string>;

// GETs `boardUrl` + "api/challenge", with short timeouts: the day and the time of day that the
// board drew for it.
BoardChallenge fetchBoardChallenge(const std::string& boardUrl);

// Reads the board's answer to that request: {"day": "YYYY-MM-DD", "timeOfDay": H, ...} with 200,
// else an error's reason.
BoardChallenge readBoardChallenge(const std::string& boardUrl, int status, std::string_view body);

// Submits `recording`, tells the player the answer on standard error, and where the board did not
// take it, keeps it in the recordings folder and says how to send it again. Returns `exitCode`, or
// 1 when the board did not answer with a rank.
int submitRecording(const std::string& boardUrl, const std::string& name,
                    const replay::Replay& recording, int exitCode);

// Submits the replay read from `path` (a recording kept earlier), tells the answer on standard
// error as `program` and, where the board did not take it, how to send it again. Returns 0 when
// the board ranked it (or had it already), else 1.
int submitReplayFile(std::string_view program, const std::string& boardUrl, const std::string& name,
                     const std::string& path, const std::string& replayText);

// The command that sends the replay at `path` to the board: every word quoted for a shell and
// escaped, to be copied from a message and run.
std::string resendCommand(const std::string& path, const std::string& boardUrl,
                          const std::string& name);

}  // namespace host::desktop
