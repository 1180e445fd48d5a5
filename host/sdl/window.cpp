// Renderer choice, letterboxing, and presenting one frame scaled sharply to the picture's size.
#include "host/sdl/window.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace host::sdl {

namespace {

constexpr int kDefaultRefreshHz = 60;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, for glGetString

// A GPU shows itself as a DRM render node (or, with NVIDIA's own driver, its device). Without
// one, OpenGL can only be emulated, and loading it just to find that out costs tens of MB.
bool mayHaveGpu() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", error);
}

// Whether OpenGL here is a real GPU. Mesa's software rasterisers would spend a core drawing what
// SDL's software path blits for a fraction of it, so they count as no GPU.
bool hasHardwareOpenGl() {
  if (!mayHaveGpu()) return false;
  SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) return false;
  bool hardware = false;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe); context != nullptr) {
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name != nullptr) {
      std::string renderer(reinterpret_cast<const char*>(name));
      std::ranges::transform(renderer, renderer.begin(),
                             [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      hardware = std::ranges::none_of(
          std::array<std::string_view, 4>{"llvmpipe", "softpipe", "swrast", "software"},
          [&](std::string_view word) { return renderer.find(word) != std::string::npos; });
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return hardware;
}

SDL_Rect toSdl(const common::PictureRect& rect) {
  return SDL_Rect{rect.x, rect.y, rect.width, rect.height};
}

}  // namespace

std::unique_ptr<Window> Window::open(bool fullScreen, std::string& error, Scaling scaling) {
  const bool hardware = hasHardwareOpenGl();
  if (!hardware) {
    // The window's own framebuffer, shown by the X server's shared memory, not through GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }

  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const common::WindowSize size = common::initialWindowSize(usable.w, usable.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  WindowPtr window(SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    size.width, size.height, flags));
  if (!window) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window.get(), services::kScreenWidth / 4, services::kScreenHeight / 4);

  RendererPtr renderer;
  if (hardware) {
    renderer.reset(
        SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  }
  const bool software = !renderer;
  if (software) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer) {
    error = SDL_GetError();
    return nullptr;
  }
  if (scaling == Scaling::automatic) {
    // The CPU's resampling costs a core little next to the software renderer's own smooth
    // scaling; a GPU scales for nothing, where it can draw into a texture.
    scaling = !software && SDL_RenderTargetSupported(renderer.get()) ? Scaling::inTwoStages
                                                                     : Scaling::onCpu;
  }
  std::unique_ptr<Window> opened(
      new Window(std::move(window), std::move(renderer), software, scaling));
  if (fullScreen) {
    const SDL_Rect windowed{usable.x + (usable.w - size.width) / 2,
                            usable.y + (usable.h - size.height) / 2, size.width, size.height};
    opened->takeScreenIfUnmanaged(windowed);
  }
  return opened;
}

Window::Window(WindowPtr window, RendererPtr renderer, bool software, Scaling scaling)
    : window_(std::move(window)),
      renderer_(std::move(renderer)),
      software_(software),
      scaling_(scaling) {}

void Window::toggleFullScreen() {
  const bool toFullScreen =
      (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  const std::optional<SDL_Rect> place = unmanagedWindowPlace(window_.get());
  SDL_SetWindowFullscreen(window_.get(), toFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (place && toFullScreen) takeScreenIfUnmanaged(*place);
  if (place && !toFullScreen && windowedPlace_)
    placeUnmanagedWindow(window_.get(), *windowedPlace_);
  repaintAll();
}

void Window::takeScreenIfUnmanaged(const SDL_Rect& windowed) {
  // Without a window manager nobody grants full screen: the window takes the screen itself, and
  // gives it back at the place it had.
  if (!unmanagedWindowPlace(window_.get())) return;
  SDL_Rect screen{};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_.get())), &screen) != 0) {
    return;
  }
  windowedPlace_ = windowed;
  placeUnmanagedWindow(window_.get(), screen);
}

int Window::refreshHz() const {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return kDefaultRefreshHz;
}

bool Window::outputSize(int& width, int& height) {
  if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) return false;
  if (!windowValid_) {
    // Asked again after each change (a round trip to the display server, so not every frame).
    displayed_ = displayedWindowSize(window_.get());
  }
  if (displayed_) {
    int pointsWidth = 0;
    int pointsHeight = 0;
    SDL_GetWindowSize(window_.get(), &pointsWidth, &pointsHeight);
    if (pointsWidth > 0 && pointsHeight > 0) {
      // SDL's size is in points, the display server's too; the output's pixels may be more.
      width = std::min(width, displayed_->width * width / pointsWidth);
      height = std::min(height, displayed_->height * height / pointsHeight);
    }
  }
  return width > 0 && height > 0;
}

bool Window::preparePicture(const common::PictureRect& picture) {
  const bool samePlace = picture == picture_;
  if (samePlace && texture_) return true;
  if (scaling_ == Scaling::onCpu) {
    if (!texture_ || !scaler_ || scaler_->width() != picture.width ||
        scaler_->height() != picture.height) {
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height));
      if (!texture_) return false;
      scaler_.emplace(picture.width, picture.height);
    }
  } else {
    if (!texture_) {
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, services::kScreenWidth,
                                       services::kScreenHeight));
      if (!texture_) return false;
      SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
      scaler_.emplace(services::kScreenWidth, services::kScreenHeight);
    }
    const common::PrescaleFactors factors = common::prescaleFor(picture);
    int width = 0;
    int height = 0;
    if (prescaled_) SDL_QueryTexture(prescaled_.get(), nullptr, nullptr, &width, &height);
    if (!prescaled_ || width != factors.columns * services::kScreenWidth ||
        height != factors.rows * services::kScreenHeight) {
      prescaled_.reset(SDL_CreateTexture(
          renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
          factors.columns * services::kScreenWidth, factors.rows * services::kScreenHeight));
      if (!prescaled_) return false;
      SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
    }
  }
  picture_ = picture;
  windowValid_ = false;
  return true;
}

void Window::present(const common::Frame& frame) {
  int outputWidth = 0;
  int outputHeight = 0;
  if (!outputSize(outputWidth, outputHeight)) return;
  const common::PictureRect picture = common::fitPicture(outputWidth, outputHeight);
  if (picture.width <= 0 || !preparePicture(picture)) return;

  // The bars around the picture show the adapter's border colour.
  drawBars(outputWidth, outputHeight, services::egaColourToRgb(frame.palette.borderColour));
  if (scaling_ == Scaling::onCpu) {
    presentOnCpu(frame);
  } else {
    presentInTwoStages(frame);
  }
  windowValid_ = true;
  SDL_RenderPresent(renderer_.get());
}

common::ColumnScaler::RowRange Window::uploadChangedRows(const common::Frame& frame) {
  const common::ColumnScaler::RowRange changed = scaler_->update(frame.pixels, frame.palette);
  if (changed.first == changed.end) return changed;
  const SDL_Rect rows{0, changed.first, scaler_->width(), changed.end - changed.first};
  void* pixels = nullptr;
  int pitchBytes = 0;
  if (SDL_LockTexture(texture_.get(), &rows, &pixels, &pitchBytes) != 0) return changed;
  scaler_->writeRows(changed, static_cast<std::uint32_t*>(pixels),
                     static_cast<std::size_t>(pitchBytes) / sizeof(std::uint32_t));
  SDL_UnlockTexture(texture_.get());
  return changed;
}

void Window::presentOnCpu(const common::Frame& frame) {
  const common::ColumnScaler::RowRange changed = uploadChangedRows(frame);
  if (software_ && windowValid_) {
    // The window still shows the rest: only the changed rows are copied to it.
    if (changed.first == changed.end) return;
    const SDL_Rect from{0, changed.first, picture_.width, changed.end - changed.first};
    const SDL_Rect to{picture_.x, picture_.y + changed.first, from.w, from.h};
    SDL_RenderCopy(renderer_.get(), texture_.get(), &from, &to);
    return;
  }
  const SDL_Rect target = toSdl(picture_);
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
}

void Window::presentInTwoStages(const common::Frame& frame) {
  uploadChangedRows(frame);
  SDL_SetRenderTarget(renderer_.get(), prescaled_.get());
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  const SDL_Rect target = toSdl(picture_);
  SDL_RenderCopy(renderer_.get(), prescaled_.get(), nullptr, &target);
}

void Window::drawBars(int outputWidth, int outputHeight, const services::Rgb& border) {
  // A GPU's back buffer holds nothing defined after a present: it is drawn whole every time.
  if (software_ && windowValid_ && outputWidth == barsOutputWidth_ &&
      outputHeight == barsOutputHeight_ && border == barsColour_) {
    return;
  }
  SDL_SetRenderDrawColor(renderer_.get(), border.r, border.g, border.b, SDL_ALPHA_OPAQUE);
  const common::PictureRect& picture = picture_;
  const std::array<SDL_Rect, 4> bars = {
      SDL_Rect{0, 0, outputWidth, picture.y},
      SDL_Rect{0, picture.y + picture.height, outputWidth,
               outputHeight - picture.y - picture.height},
      SDL_Rect{0, picture.y, picture.x, picture.height},
      SDL_Rect{picture.x + picture.width, picture.y, outputWidth - picture.x - picture.width,
               picture.height}};
  // Only the bars there are: SDL's software renderer paints a pixel for an empty rectangle.
  std::array<SDL_Rect, 4> drawn{};
  int count = 0;
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) drawn[static_cast<std::size_t>(count++)] = bar;
  }
  SDL_RenderFillRects(renderer_.get(), drawn.data(), count);
  barsOutputWidth_ = outputWidth;
  barsOutputHeight_ = outputHeight;
  barsColour_ = border;
}

}  // namespace host::sdl
