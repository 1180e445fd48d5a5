// Writes the game state and the run's outcome as JSON.
#include "host/headless/state_writer.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/common/output_file.h"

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

Json number(float value) {
  return static_cast<double>(value);
}

}  // namespace

std::string stateToJson(const game::GameState& state, const common::RunEnd& outcome) {
  Json json;
  game::visitFields(state, [&json](std::string_view name, const auto& value) {
    using Value = std::decay_t<decltype(value)>;
    Json& field = json[std::string(name)];
    if constexpr (std::is_same_v<Value, float>) {
      field = number(value);
    } else if constexpr (std::is_same_v<Value, std::string>) {
      field = bytesAsUtf8(value);
    } else {
      field = Json::array();
      for (const float element : value)
        field.push_back(number(element));
    }
  });

  json["stop"] = common::endKindName(outcome.kind);
  json["exitCode"] =
      outcome.kind == common::EndKind::until ? Json(nullptr) : Json(outcome.exitCode);
  json["error"] =
      outcome.kind == common::EndKind::error ? Json(bytesAsUtf8(outcome.message)) : Json(nullptr);
  json["emulatedSeconds"] =
      static_cast<double>(outcome.atNs) / static_cast<double>(services::kNsPerSecond);
  return json.dump(2) + "\n";
}

void writeStateFile(const game::GameState& state, const common::RunEnd& outcome,
                    common::OutputFile& file) {
  file.write(stateToJson(state, outcome));
  file.commit();
}

}  // namespace host::headless
