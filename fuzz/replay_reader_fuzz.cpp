// Fuzzes the replay reader: any bytes give a replay or an error with a message, never a crash.
// A replay it accepts keeps the file's promises (times in order and within the run, 1 to 8
// bytes an event) and is written back as exactly the text that was read, since each replay has
// one spelling. The input is also read a second time sealed with its correct checksum, so that
// mutations reach the fields behind it, once as each version the reader knows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_check.h"
#include "host/common/fingerprints.h"
#include "host/replay/replay_file.h"

namespace {

using namespace host::common;
using namespace host::replay;
using fuzz::require;

void check(std::string_view text) {
  const auto parsed = parseReplay(text);
  if (const auto* error = std::get_if<ReplayError>(&parsed)) {
    require(!error->message.empty(), "an error without a message");
    return;
  }
  const Replay& replay = std::get<Replay>(parsed);
  require(replay.start.startHundredths < services::kHundredthsPerDay,
          "a time of day past midnight");
  require(replay.endNs >= 0 && replay.endNs <= kMaxRunNs, "an end out of bounds");
  services::EmulatedNs previousNs = 0;
  for (const host::common::KeyEvent& event : replay.keys) {
    require(event.atNs >= previousNs, "a key event earlier than the one before it");
    require(event.atNs <= replay.endNs, "a key event after the end");
    require(!event.bytes.empty() && event.bytes.size() <= kMaxKeyEventBytes,
            "a key event with too few or too many bytes");
    previousNs = event.atNs;
  }
  require(formatReplay(replay) == text, "an accepted file that is not written back the same");
}

// The input as the body of a file: the magic line before it, its checksum after it.
std::string sealed(std::string_view body, int version) {
  std::string text =
      std::string(kReplayMagic) + " " + std::to_string(version) + "\n" + std::string(body);
  if (!text.ends_with('\n')) text.push_back('\n');
  const auto hash =
      fnv1a64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return text + "checksum " + digits + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  // A seed is a whole file: its body lies between the magic line and the checksum line.
  std::string_view body = input;
  if (body.starts_with(kReplayMagic))
    body.remove_prefix(std::min(body.size(), body.find('\n') + 1));
  if (const auto at = body.rfind("checksum "); at != std::string_view::npos)
    body = body.substr(0, at);
  for (int version = 1; version <= kReplayFormatVersion; ++version)
    check(sealed(body, version));
  return 0;
}
