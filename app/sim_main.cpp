// The headless runner: the game on a virtual clock with scripted keys, its output written to files.
// Built twice: as the runner, which loads no encoder and hands a run with --video over to the
// video program beside it, and as that program (CIS_WITH_VIDEO), the same runner with the encoder.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "host/common/output_file.h"
#include "host/common/quoted.h"
#include "host/common/standard_output.h"
#include "host/common/video_request.h"
#include "host/desktop/board_submission.h"
#include "host/headless/headless_replay.h"
#include "host/headless/run_film.h"
#include "host/headless/runner_options.h"
#include "host/headless/simulation.h"
#include "host/headless/state_writer.h"
#include "host/headless/tone_log_writer.h"
#include "host/headless/wav_writer.h"
#include "host/png/png_writer.h"
#include "host/replay/replay_file.h"
#include "sound/sample_clock.h"
#include "sound/speaker_filter.h"
#include "sound/square_wave.h"
#include "sound/tone_render.h"

#ifdef CIS_WITH_VIDEO
#include <chrono>

#include "host/video/video_encoder.h"
#endif

namespace {

constexpr std::string_view kProgramName = CIS_PROGRAM_NAME;
constexpr int kExitRunFailed = 1;  // also a replay that differs from its recording
constexpr int kExitBadCommandLine = 2;

// Every message goes out printable: it may quote a file's bytes or an argument.
void complain(std::string_view message) {
  const std::string shown = host::common::printable(message);
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(kProgramName.size()), kProgramName.data(),
               shown.c_str());
}

// A second of sound at a time, however long the run.
constexpr std::size_t kAudioPieceSamples = sound::kSampleRateHz;

void writeAudio(const host::headless::Simulation& simulation, host::headless::AudioSound kind,
                host::common::OutputFile& file) {
  const std::int64_t sampleCount = sound::samplesIn(simulation.stopNs());
  host::headless::WavWriter wav(file, sampleCount, sound::kSampleRateHz);
  sound::SpeakerFilter filter;  // continues from piece to piece
  std::vector<std::int16_t> shaped;
  sound::renderTimedSegmentsInPieces(simulation.toneLog(), sampleCount, kAudioPieceSamples,
                                     [&](std::span<const std::int16_t> piece) {
                                       if (kind != host::headless::AudioSound::speaker) {
                                         wav.append(piece);
                                         return;
                                       }
                                       shaped.assign(piece.begin(), piece.end());
                                       filter.process(shaped, 1.0f);
                                       wav.append(shaped);
                                     });
  wav.finish();
}

// Each file on its own: one that fails is reported and the others are written all the same.
// Returns whether every one was.
bool writeOutputs(host::headless::RunnerOutputs& outputs,
                  const host::headless::RunnerOptions& options,
                  const host::headless::Simulation& simulation,
                  const host::common::RunEnd& outcome) {
  using namespace host::headless;
  bool allWritten = true;
  const auto attempt = [&allWritten](std::optional<host::common::OutputFile>& file,
                                     const auto& write) {
    if (!file) return;
    try {
      write(*file);
    } catch (const host::common::OutputFileError& error) {
      complain(error.what());
      allWritten = false;
    }
  };
  attempt(outputs.screen,
          [&](auto& file) { host::png::writeScreenPng(simulation.screen(), file); });
  attempt(outputs.audio, [&](auto& file) { writeAudio(simulation, options.audioSound, file); });
  attempt(outputs.tones, [&](auto& file) { writeToneLogFile(simulation.toneLog(), file); });
  attempt(outputs.state, [&](auto& file) { writeStateFile(simulation.state(), outcome, file); });
  // A run stopped by an error has no replay to give: what was there stays.
  if (outcome.kind != host::common::EndKind::error) {
    attempt(outputs.record, [&](auto& file) {
      file.write(host::replay::formatReplay(
          host::replay::headlessReplay(options.simulation, simulation, outcome)));
      file.commit();
    });
  }
  return allWritten;
}

#ifdef CIS_WITH_VIDEO
// A line on a terminal that says how far the video is and how long it has left, rewritten as the
// run goes. Nothing where standard error is not a terminal (a log, a pipe, the window's clips).
class ProgressLine {
 public:
  explicit ProgressLine(::services::EmulatedNs totalNs)
      : totalNs_(totalNs), startedAt_(std::chrono::steady_clock::now()) {}

  void show(::services::EmulatedNs doneNs) const {
    const double done = static_cast<double>(doneNs) / ::services::kNsPerSecond;
    const double total = static_cast<double>(totalNs_) / ::services::kNsPerSecond;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count();
    const double left = doneNs > 0 ? spent * (total - done) / done : 0;
    std::fprintf(stderr, "\r%s: video %.0f s of %.0f s (%.0f%%), about %.0f s left   ",
                 std::string(kProgramName).c_str(), done, total, 100 * done / total, left);
  }
  void end() const {
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count();
    std::fprintf(stderr, "\r%s: video of %.0f s made in %.0f s%30s\n",
                 std::string(kProgramName).c_str(),
                 static_cast<double>(totalNs_) / ::services::kNsPerSecond, spent, "");
  }

 private:
  ::services::EmulatedNs totalNs_;
  std::chrono::steady_clock::time_point startedAt_;
};

std::unique_ptr<host::headless::RunFilm> startFilm(
    const host::common::VideoRequest& request, const host::headless::ClipSpan& span,
    host::headless::Simulation& simulation, std::unique_ptr<host::video::VideoEncoder>& encoder,
    std::unique_ptr<ProgressLine>& progress) {
  encoder = std::make_unique<host::video::VideoEncoder>(request.path, request.format, request.size,
                                                        request.existing);
  auto film = std::make_unique<host::headless::RunFilm>(simulation, *encoder, span);
  if (::isatty(STDERR_FILENO) == 1) {
    progress = std::make_unique<ProgressLine>(*span.toNs);
    film->setProgress([line = progress.get()](::services::EmulatedNs ns) { line->show(ns); });
  }
  return film;
}
#else
// The run goes on in the video program beside this one, with the same arguments, in this
// process: its output and exit status are the run's.
int handOverToVideoProgram(char** argv) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path program =
      (error ? std::filesystem::path(".") : self.parent_path()) / host::common::kVideoProgram;
  ::execv(program.c_str(), argv);
  const int reason = errno;
  complain("'--video' needs " + program.string() + ", the video encoder" +
           (reason == ENOENT ? std::string(", which this build or install lacks")
                             : ": " + std::string(std::strerror(reason))));
  return kExitBadCommandLine;
}
#endif

}  // namespace

// A fault no part of the run expected (no memory) is told, never an abort.
int main(int argc, char** argv) try {
  using namespace host::headless;
  using namespace host::common;
  using namespace host::replay;
  guardStandardStreams(CIS_PROGRAM_NAME);
  // A pipe whose reader has gone is a write that fails with its reason, not the end of the run.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parseRunnerOptions(arguments);
  if (const auto* error = std::get_if<RunnerOptionsError>(&parsed)) {
    complain(error->message);
    std::fprintf(stderr, "Try '%s --help'.\n", std::string(kProgramName).c_str());
    return kExitBadCommandLine;
  }
  RunnerOptions& options = std::get<RunnerOptions>(parsed);
  if (options.help) {
    const std::string usage = runnerUsage(kProgramName);
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", std::string(kProgramName).c_str(), app::kVersion);
    return 0;
  }
#ifndef CIS_WITH_VIDEO
  // Handed over before anything is read: a replay may come through a pipe, read once.
  if (options.video) return handOverToVideoProgram(argv);
#endif
  std::optional<Replay> replay;
  if (options.replayPath) {
    auto text = readReplayText(*options.replayPath);
    if (const auto* error = std::get_if<ReplayError>(&text)) {
      complain(error->message);
      return kExitBadCommandLine;
    }
    auto read = parseReplayOf(*options.replayPath, std::get<std::string>(text));
    if (const auto* error = std::get_if<ReplayError>(&read)) {
      complain(error->message);
      return kExitBadCommandLine;
    }
    // A kept recording sent to a board as it was read; the board plays it again.
    if (options.submitUrl) {
      return host::desktop::submitReplayFile(kProgramName, *options.submitUrl, *options.playerName,
                                             *options.replayPath, std::get<std::string>(text));
    }
    text = std::string();  // the events are held once, by the run
    replay = std::get<Replay>(std::move(read));
    options.simulation = takeSimulationOptions(*replay);
  }
  auto opened = openRunnerOutputs(options);
  if (const auto* problems = std::get_if<std::vector<std::string>>(&opened)) {
    for (const std::string& problem : *problems)
      complain(problem);
    return kExitBadCommandLine;
  }
  RunnerOutputs& outputs = std::get<RunnerOutputs>(opened);

  if (options.video) {
    const ClipSpan span = clipSpanOf(*options.video, options.simulation.untilNs);
    if (const auto reason = emptyClipReason(span)) {
      complain(*reason);
      return kExitBadCommandLine;
    }
  }

  // The keys go to the run, and stay here too only where its own replay is made from them.
  Simulation simulation(options.recordPath ? options.simulation : std::move(options.simulation));
#ifdef CIS_WITH_VIDEO
  std::unique_ptr<host::video::VideoEncoder> encoder;
  std::unique_ptr<ProgressLine> progress;
  std::unique_ptr<RunFilm> film;
  if (options.video) {
    try {
      film = startFilm(*options.video, clipSpanOf(*options.video, options.simulation.untilNs),
                       simulation, encoder, progress);
    } catch (const host::video::VideoUnavailable& error) {
      complain(error.what());
      return kExitBadCommandLine;
    } catch (const host::video::VideoWriteError& error) {
      complain(error.what());
      return kExitRunFailed;
    }
  }
#endif
  const RunEnd outcome = simulation.run();
  bool allWritten = true;
#ifdef CIS_WITH_VIDEO
  if (film) {
    try {
      film->finish();
      if (progress) progress->end();
      // A name of its own choosing is said, for whoever asked for the plain one.
      if (options.video->existing == host::common::ExistingFile::kept)
        complain("video saved to " + encoder->path());
    } catch (const host::video::VideoWriteError& error) {
      if (progress) std::fputc('\n', stderr);
      complain(error.what());
      allWritten = false;
    } catch (const EmptyFilmError& error) {
      complain(error.what());
      allWritten = false;
    }
  }
#endif
  allWritten = writeOutputs(outputs, options, simulation, outcome) && allWritten;
  if (outcome.kind == EndKind::error) {
    complain(outcome.message);
    return kExitRunFailed;
  }
  if (!allWritten) return kExitRunFailed;
  if (options.verify) {
    const ReplayCheck check = checkReplay(*replay, headlessResult(simulation, outcome));
    std::printf("%s\n", check.verdict().c_str());
    return check.matches() ? 0 : kExitRunFailed;
  }
  return outcome.kind == EndKind::exit ? outcome.exitCode : 0;
} catch (const std::exception& error) {
  complain(std::string("stopped by a fault: ") + error.what());
  return kExitRunFailed;
}
