// Key to photon on a live X display: presses an arrow key through XTest at a known instant and
// polls the game window's pixels until the targeting cursor shows at its new place.
//
// Usage: key_to_photon_probe WINDOW_ID [PRESSES] [GAP_MS]
// The game must be in play with the cursor where a new game puts it. Prints one latency per press
// on stderr and a summary on stdout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/common/picture_geometry.h"
#include "services/palette.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Where a new game puts the cursor, one arrow step to the right of it, and the attribute of its
// filled box.
constexpr int kCursorStartX = 320;
constexpr int kCursorStartY = 75;
constexpr int kCursorStepX = 8;
constexpr int kCursorAttribute = 14;

constexpr auto kPollPause = std::chrono::microseconds(100);
constexpr auto kGiveUpAfter = std::chrono::seconds(2);
constexpr auto kGapJitter = std::chrono::milliseconds(50);  // spreads presses over the refresh

struct Options {
  Window window = 0;
  int presses = 20;
  int gapMs = 500;
};

std::optional<Options> parse(int argc, char** argv) {
  if (argc < 2 || argc > 4) return std::nullopt;
  Options options;
  options.window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  if (argc > 2) options.presses = std::atoi(argv[2]);
  if (argc > 3) options.gapMs = std::atoi(argv[3]);
  if (options.window == 0 || options.presses <= 0 || options.gapMs < 0) return std::nullopt;
  return options;
}

// The window pixel at the centre of screen pixel (x, y), as the letterbox places it.
struct WindowPoint {
  int x = 0;
  int y = 0;
};

class ScreenProbe {
 public:
  ScreenProbe(Display* display, Window window, const XWindowAttributes& attributes)
      : display_(display),
        window_(window),
        picture_(host::common::fitPicture(attributes.width, attributes.height)),
        visual_(attributes.visual) {}

  WindowPoint at(int screenX, int screenY) const {
    return WindowPoint{
        picture_.x + (2 * screenX + 1) * picture_.width / (2 * services::kScreenWidth),
        picture_.y + (2 * screenY + 1) * picture_.height / (2 * services::kScreenHeight)};
  }

  // The colour shown at screen pixel (x, y), as 0xRRGGBB; nullopt if the window cannot be read.
  std::optional<unsigned long> rgbAt(int screenX, int screenY) const {
    const WindowPoint point = at(screenX, screenY);
    XImage* image = XGetImage(display_, window_, point.x, point.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (channel(pixel, visual_->red_mask) << 16) | (channel(pixel, visual_->green_mask) << 8) |
           channel(pixel, visual_->blue_mask);
  }

 private:
  static unsigned long channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
      ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = mask >> shift;
    return value * 0xFF / maximum;
  }

  Display* display_;
  Window window_;
  host::common::PictureRect picture_;
  Visual* visual_;
};

double percentile(std::vector<double> sorted, double fraction) {
  // Nearest rank.
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

double median(const std::vector<double>& sorted) {
  const std::size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

int run(const Options& options) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("key to photon: cannot open the display (is DISPLAY set?)\n", stderr);
    return 1;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    std::fputs("key to photon: the X server has no XTest extension\n", stderr);
    return 1;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, options.window, &attributes) == 0) {
    std::fputs("key to photon: no such window\n", stderr);
    return 1;
  }
  const ScreenProbe probe(display, options.window, attributes);
  const services::Rgb cursor =
      services::egaColourToRgb(services::kDefaultPalette[kCursorAttribute]);
  const unsigned long cursorRgb = (static_cast<unsigned long>(cursor.r) << 16) |
                                  (static_cast<unsigned long>(cursor.g) << 8) | cursor.b;
  if (probe.rgbAt(kCursorStartX, kCursorStartY) != cursorRgb) {
    std::fprintf(stderr, "key to photon: the cursor is not at (%d, %d); is the game in play?\n",
                 kCursorStartX, kCursorStartY);
    return 1;
  }

  XSetInputFocus(display, options.window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  const KeyCode right = XKeysymToKeycode(display, XK_Right);
  const KeyCode left = XKeysymToKeycode(display, XK_Left);

  std::mt19937 jitter(12345);
  std::uniform_int_distribution<int> jitterUs(
      0, static_cast<int>(std::chrono::microseconds(kGapJitter).count()));
  std::vector<double> latenciesMs;
  int cursorX = kCursorStartX;
  for (int press = 0; press < options.presses; ++press) {
    std::this_thread::sleep_for(std::chrono::milliseconds(options.gapMs) +
                                std::chrono::microseconds(jitterUs(jitter)));
    // Right from the start position, left back to it, and so on.
    const bool toRight = cursorX == kCursorStartX;
    const int targetX = toRight ? cursorX + kCursorStepX : cursorX - kCursorStepX;
    if (probe.rgbAt(targetX, kCursorStartY) == cursorRgb) {
      std::fprintf(stderr, "key to photon: the cursor's next place already shows it\n");
      return 1;
    }
    const KeyCode key = toRight ? right : left;
    const Clock::time_point pressed = Clock::now();
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XFlush(display);
    bool seen = false;
    Clock::time_point shown;
    while (Clock::now() - pressed < kGiveUpAfter) {
      if (probe.rgbAt(targetX, kCursorStartY) == cursorRgb) {
        shown = Clock::now();
        seen = true;
        break;
      }
      std::this_thread::sleep_for(kPollPause);
    }
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
    if (!seen) {
      std::fprintf(stderr, "key to photon: press %d: the cursor did not move within %lld s\n",
                   press + 1,
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::seconds>(kGiveUpAfter).count()));
      return 1;
    }
    const double latencyMs = Milliseconds(shown - pressed).count();
    std::fprintf(stderr, "press %2d (%s): %6.2f ms\n", press + 1, toRight ? "right" : "left ",
                 latencyMs);
    latenciesMs.push_back(latencyMs);
    cursorX = targetX;
  }
  XCloseDisplay(display);

  std::sort(latenciesMs.begin(), latenciesMs.end());
  std::printf(
      "key to photon over %zu presses: median %.1f ms, 90th percentile %.1f ms"
      " (min %.1f, max %.1f)\n",
      latenciesMs.size(), median(latenciesMs), percentile(latenciesMs, 0.9), latenciesMs.front(),
      latenciesMs.back());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fputs("usage: key_to_photon_probe WINDOW_ID [PRESSES] [GAP_MS]\n", stderr);
    return 2;
  }
  return run(*options);
}
