// The window and its presentation: the largest 4:3 picture that fits, letterboxed in the border's
// colour, scaled sharply: on a GPU by whole factors with the nearest pixel and then smoothly to
// the final size; without one, resampled the same way by the CPU into the picture's own size.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "host/common/frame_conversion.h"
#include "host/common/frame_mailbox.h"
#include "host/common/picture_geometry.h"
#include "host/sdl/window_size.h"

namespace host::sdl {

inline constexpr const char* kWindowTitle = "Continental Intercept Shield";

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

class Window {
 public:
  // How the picture is scaled: chosen by what the renderer can do, or asked for by a test.
  enum class Scaling {
    automatic,
    onCpu,        // resampled to the picture's size by the CPU, copied 1:1
    inTwoStages,  // whole factors, nearest, into a render target; then linear to the picture
  };

  // Opens the window, full screen if asked (see toggleFullScreen), or gives the reason why it
  // cannot. Needs SDL's video to be initialised.
  static std::unique_ptr<Window> open(bool fullScreen, std::string& error,
                                      Scaling scaling = Scaling::automatic);

  // Full screen and back. Where no window manager grants it (an X server alone, as in a kiosk),
  // the window makes itself the screen's size, and goes back to where it was.
  void toggleFullScreen();
  // Draws `frame` and shows it.
  void present(const common::Frame& frame);
  // The next present draws the whole window, as after an exposure or a change of size.
  void repaintAll() { windowValid_ = false; }
  // The display's refresh rate, 60 Hz where it does not say.
  int refreshHz() const;
  // Where the picture stood at the last present, in the output's pixels.
  const common::PictureRect& picture() const { return picture_; }
  SDL_Window* sdlWindow() const { return window_.get(); }

 private:
  Window(WindowPtr window, RendererPtr renderer, bool software, Scaling scaling);
  // Where no window manager runs: covers the screen, to go back to `windowed` later.
  void takeScreenIfUnmanaged(const SDL_Rect& windowed);
  // The part of the renderer's output that the window really shows.
  bool outputSize(int& width, int& height);
  bool preparePicture(const common::PictureRect& picture);
  void drawBars(int outputWidth, int outputHeight, const services::Rgb& border);
  // Converts the frame's changed rows into the texture; says which rows they were.
  common::ColumnScaler::RowRange uploadChangedRows(const common::Frame& frame);
  void presentOnCpu(const common::Frame& frame);
  void presentInTwoStages(const common::Frame& frame);

  WindowPtr window_;
  RendererPtr renderer_;
  bool software_;
  Scaling scaling_;
  common::PictureRect picture_{};
  std::optional<common::WindowSize> displayed_;  // the window's size on its display, where it tells
  std::optional<SDL_Rect> windowedPlace_;        // before it took the screen itself
  // On the CPU: the picture at its size. In two stages: the screen at 640 x 350, and the render
  // target holding it prescaled by whole factors.
  std::optional<common::PictureScaler> scaler_;
  TexturePtr texture_;
  TexturePtr prescaled_;
  // The software path draws into the window's own framebuffer, which keeps its pixels from one
  // present to the next: bars drawn for this output size and colour, and picture rows that did
  // not change, need no drawing again.
  bool windowValid_ = false;
  int barsOutputWidth_ = 0;
  int barsOutputHeight_ = 0;
  services::Rgb barsColour_{};
};

}  // namespace host::sdl
