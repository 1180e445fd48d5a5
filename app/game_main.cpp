// The game in a window: reads the host's options and runs the window host.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/version.h"
#include "host/common/quoted.h"
#include "host/common/standard_output.h"
#include "host/sdl/options.h"
#include "host/sdl/window_host.h"

// A fault no part of the run expected (no memory) is told, never an abort.
int main(int argc, char** argv) try {
  host::common::guardStandardStreams("intercept-shield");
  const std::string_view program = "intercept-shield";
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const auto parsed = host::sdl::parseOptions(arguments);
  if (const auto* error = std::get_if<host::sdl::OptionsError>(&parsed)) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", std::string(program).c_str(),
                 error->message.c_str(), std::string(program).c_str());
    return 2;
  }
  const auto& options = std::get<host::sdl::Options>(parsed);
  switch (options.action) {
    case host::sdl::Options::Action::showHelp:
      std::fputs(host::sdl::usageText(program).c_str(), stdout);
      return 0;
    case host::sdl::Options::Action::showVersion:
      std::printf("%s %s\n", std::string(program).c_str(), app::kVersion);
      return 0;
    case host::sdl::Options::Action::play:
      break;
  }
  host::sdl::endProcess(host::sdl::runInWindow(options));
} catch (const std::exception& error) {
  std::fprintf(stderr, "intercept-shield: stopped by a fault: %s\n",
               host::common::printable(error.what()).c_str());
  return 1;
}
