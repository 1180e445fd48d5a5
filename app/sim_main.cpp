// The headless runner: the game on a virtual clock with scripted keys, its output written to files.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "host/common/output_file.h"
#include "host/headless/runner_options.h"
#include "host/headless/simulation.h"
#include "host/headless/state_writer.h"
#include "host/headless/tone_log_writer.h"
#include "host/headless/wav_writer.h"
#include "host/png/png_writer.h"
#include "host/replay/headless_replay.h"
#include "host/replay/replay_file.h"
#include "sound/square_wave.h"

#ifdef CIS_WITH_VIDEO
#include <unistd.h>

#include "host/video/run_video.h"
#include "host/video/video_encoder.h"
#endif

namespace {

constexpr std::string_view kProgramName = "intercept-shield-sim";
constexpr int kExitRunFailed = 1;  // also a replay that differs from its recording
constexpr int kExitBadCommandLine = 2;

void complain(std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(kProgramName.size()), kProgramName.data(),
               static_cast<int>(message.size()), message.data());
}

void writeRequestedFiles(const host::headless::RunnerOptions& options,
                         const host::headless::Simulation& simulation,
                         const host::headless::RunOutcome& outcome) {
  using namespace host::headless;
  if (options.screenPath) host::png::writeScreenPng(simulation.screen(), *options.screenPath);
  if (options.audioPath) {
    writeWav(simulation.renderAudio(), sound::kSampleRateHz, *options.audioPath);
  }
  if (options.tonesPath) writeToneLogFile(simulation.toneLog(), *options.tonesPath);
  if (options.statePath) writeStateFile(simulation.state(), outcome, *options.statePath);
}

#ifdef CIS_WITH_VIDEO
// A progress line for a long video, where standard error is a terminal.
void showProgress(::services::EmulatedNs doneNs, ::services::EmulatedNs totalNs) {
  std::fprintf(stderr, "\r%s: video %.0f s of %.0f s", std::string(kProgramName).c_str(),
               static_cast<double>(doneNs) / ::services::kNsPerSecond,
               static_cast<double>(totalNs) / ::services::kNsPerSecond);
}

std::unique_ptr<host::video::RunFilm> startFilm(
    const host::headless::VideoRequest& request, ::services::EmulatedNs untilNs,
    host::headless::Simulation& simulation, std::unique_ptr<host::video::VideoEncoder>& encoder) {
  encoder = std::make_unique<host::video::VideoEncoder>(request.path, request.format, request.size);
  host::video::ClipSpan span{request.fromNs, untilNs};
  if (request.toNs && *request.toNs < *span.toNs) span.toNs = request.toNs;
  auto film = std::make_unique<host::video::RunFilm>(simulation, *encoder, span);
  if (::isatty(STDERR_FILENO) == 1) {
    const ::services::EmulatedNs totalNs = *span.toNs;
    film->setProgress([totalNs](::services::EmulatedNs doneNs) { showProgress(doneNs, totalNs); });
  }
  return film;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace host::headless;
  using namespace host::common;
  using namespace host::replay;
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parseRunnerOptions(arguments);
  if (const auto* error = std::get_if<RunnerOptionsError>(&parsed)) {
    complain(error->message);
    std::fprintf(stderr, "Try '%s --help'.\n", std::string(kProgramName).c_str());
    return kExitBadCommandLine;
  }
  RunnerOptions& options = std::get<RunnerOptions>(parsed);
  if (options.help) {
    const std::string usage = runnerUsage();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", std::string(kProgramName).c_str(), app::kVersion);
    return 0;
  }
#ifndef CIS_WITH_VIDEO
  if (options.video) {
    complain("'--video': this intercept-shield-sim was built without FFmpeg's libraries");
    return kExitBadCommandLine;
  }
#endif
  std::optional<Replay> replay;
  if (options.replayPath) {
    auto read = readReplayFile(*options.replayPath);
    if (const auto* error = std::get_if<ReplayError>(&read)) {
      complain(error->message);
      return kExitBadCommandLine;
    }
    replay = std::get<Replay>(std::move(read));
    options.simulation = simulationOptionsOf(*replay);
  }

  Simulation simulation(options.simulation);
#ifdef CIS_WITH_VIDEO
  std::unique_ptr<host::video::VideoEncoder> encoder;
  std::unique_ptr<host::video::RunFilm> film;
  if (options.video) {
    try {
      film = startFilm(*options.video, options.simulation.untilNs, simulation, encoder);
    } catch (const host::video::VideoUnavailable& error) {
      complain(error.what());
      return kExitBadCommandLine;
    } catch (const host::video::VideoWriteError& error) {
      complain(error.what());
      return kExitRunFailed;
    }
  }
#endif
  const RunOutcome outcome = simulation.run();
  try {
#ifdef CIS_WITH_VIDEO
    if (film) {
      film->finish();
      if (::isatty(STDERR_FILENO) == 1) std::fputc('\n', stderr);
    }
#endif
    writeRequestedFiles(options, simulation, outcome);
    if (options.recordPath && outcome.stop != RunEnd::error) {
      writeReplayFile(headlessReplay(options.simulation, simulation, outcome), *options.recordPath);
    }
  } catch (const OutputFileError& error) {
    complain(error.what());
    return kExitRunFailed;
  }
#ifdef CIS_WITH_VIDEO
  catch (const host::video::VideoWriteError& error) {
    complain(error.what());
    return kExitRunFailed;
  }
#endif
  if (outcome.stop == RunEnd::error) {
    complain(outcome.error);
    return kExitRunFailed;
  }
  if (options.verify) {
    const ReplayCheck check = checkReplay(*replay, headlessResult(simulation, outcome));
    std::printf("%s\n", check.verdict().c_str());
    return check.matches() ? 0 : kExitRunFailed;
  }
  return outcome.stop == RunEnd::exit ? outcome.exitCode : 0;
}
