// Writes the game state and the run's outcome as JSON.
#include "host/headless/state_writer.h"

#include <nlohmann/json.hpp>

#include "host/headless/output_file.h"

namespace host::headless {

namespace {

using Json = nlohmann::ordered_json;

// The game's key strings are bytes (NUL and a scan code for a key without a character); each
// byte becomes the character of the same number, so that none is lost and the text stays UTF-8.
std::string bytesAsUtf8(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

std::string_view stopName(StopReason stop) {
  switch (stop) {
    case StopReason::until:
      return "until";
    case StopReason::exit:
      return "exit";
    case StopReason::error:
      return "error";
  }
  return "error";
}

Json number(float value) {
  return static_cast<double>(value);
}

}  // namespace

std::string stateToJson(const game::GameState& state, const RunOutcome& outcome) {
  Json json;
  json["cursorX"] = number(state.cursorX);
  json["cursorY"] = number(state.cursorY);
  json["cursorStepX"] = number(state.cursorStepX);
  json["cursorStepY"] = number(state.cursorStepY);
  json["missileX"] = number(state.missileX);
  json["missileY"] = number(state.missileY);
  json["missileSpeed"] = number(state.missileSpeed);
  json["stepsPerKeyCheck"] = number(state.stepsPerKeyCheck);
  json["peopleLeft"] = number(state.peopleLeft);
  json["missilesDestroyed"] = number(state.missilesDestroyed);
  json["lastKey"] = bytesAsUtf8(state.lastKey);
  Json ground = Json::array();
  for (const float y : state.groundLineY)
    ground.push_back(number(y));
  json["groundLineY"] = std::move(ground);
  json["alarmRound"] = number(state.alarmRound);
  json["stepCount"] = number(state.stepCount);
  json["sweepRound"] = number(state.sweepRound);
  json["ringRadius"] = number(state.ringRadius);

  json["stop"] = stopName(outcome.stop);
  json["exitCode"] = outcome.stop == StopReason::until ? Json(nullptr) : Json(outcome.exitCode);
  json["error"] =
      outcome.stop == StopReason::error ? Json(bytesAsUtf8(outcome.error)) : Json(nullptr);
  json["emulatedSeconds"] =
      static_cast<double>(outcome.emulatedNs) / static_cast<double>(services::kNsPerSecond);
  return json.dump(2) + "\n";
}

void writeStateFile(const game::GameState& state, const RunOutcome& outcome,
                    const std::string& path) {
  const std::string text = stateToJson(state, outcome);
  std::ofstream out = openOutputFile(path);
  out << text;
  closeOutputFile(out, path);
}

}  // namespace host::headless
