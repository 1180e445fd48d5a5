// Renderer choice, letterboxing and presenting one converted frame.
#include "host/sdl/window.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace host::sdl {

namespace {

constexpr int kDefaultRefreshHz = 60;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, for glGetString

bool containsIgnoringCase(std::string_view text, std::string_view word) {
  auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      same = lower(static_cast<unsigned char>(text[at + i])) ==
             lower(static_cast<unsigned char>(word[i]));
    }
    if (same) return true;
  }
  return false;
}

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
      const std::string_view renderer(reinterpret_cast<const char*>(name));
      hardware = !containsIgnoringCase(renderer, "llvmpipe") &&
                 !containsIgnoringCase(renderer, "softpipe") &&
                 !containsIgnoringCase(renderer, "swrast") &&
                 !containsIgnoringCase(renderer, "software");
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

std::unique_ptr<Window> Window::open(bool fullScreen, std::string& error) {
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
  SDL_Window* window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
  if (window == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, services::kScreenWidth / 4, services::kScreenHeight / 4);

  SDL_Renderer* renderer = nullptr;
  if (hardware) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  const bool software = renderer == nullptr;
  if (software) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(window, renderer, software));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, bool software)
    : window_(window), renderer_(renderer), software_(software) {}

Window::~Window() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void Window::toggleFullScreen() {
  const bool isFullScreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, isFullScreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int Window::refreshHz() const {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return kDefaultRefreshHz;
}

const char* Window::rendererName() const {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "unknown";
}

bool Window::prepareTexture(int pictureWidth) {
  if (texture_ != nullptr && converter_ && converter_->outputWidth() == pictureWidth) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // One texel per picture column and one per screen row: the rows are scaled by SDL, nearest.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               pictureWidth, services::kScreenHeight);
  if (texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  converter_.emplace(pictureWidth);
  return true;
}

void Window::present(const common::Frame& frame) {
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
  const common::PictureRect picture = common::fitPicture(outputWidth, outputHeight);
  if (picture.width <= 0 || !prepareTexture(picture.width)) return;

  const common::FrameConverter::RowRange changed = converter_->update(frame.pixels, frame.palette);
  if (changed.first != changed.end) {
    const SDL_Rect rows{0, changed.first, picture.width, changed.end - changed.first};
    const int pitchBytes = picture.width * static_cast<int>(sizeof(std::uint32_t));
    SDL_UpdateTexture(
        texture_, &rows,
        converter_->pixels().data() + static_cast<std::size_t>(changed.first) * picture.width,
        pitchBytes);
  }

  // The bars around the picture show the adapter's border colour.
  drawBars(picture, outputWidth, outputHeight,
           services::egaColourToRgb(frame.palette.borderColour));
  const SDL_Rect target = toSdl(picture);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void Window::drawBars(const common::PictureRect& picture, int outputWidth, int outputHeight,
                      const services::Rgb& border) {
  // A GPU's back buffer holds nothing defined after a present: it is drawn whole every time.
  if (software_ && barsValid_ && outputWidth == barsOutputWidth_ &&
      outputHeight == barsOutputHeight_ && border == barsColour_) {
    return;
  }
  SDL_SetRenderDrawColor(renderer_, border.r, border.g, border.b, SDL_ALPHA_OPAQUE);
  const std::array<SDL_Rect, 4> bars = {
      SDL_Rect{0, 0, outputWidth, picture.y},
      SDL_Rect{0, picture.y + picture.height, outputWidth,
               outputHeight - picture.y - picture.height},
      SDL_Rect{0, picture.y, picture.x, picture.height},
      SDL_Rect{picture.x + picture.width, picture.y, outputWidth - picture.x - picture.width,
               picture.height}};
  SDL_RenderFillRects(renderer_, bars.data(), static_cast<int>(bars.size()));
  barsValid_ = true;
  barsOutputWidth_ = outputWidth;
  barsOutputHeight_ = outputHeight;
  barsColour_ = border;
}

}  // namespace host::sdl
