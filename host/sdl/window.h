// The window and its presentation: the picture letterboxed at whole row multiples, drawn with
// the GPU where there is one and with SDL's own software path where OpenGL is only emulated.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "host/common/frame_conversion.h"
#include "host/common/frame_mailbox.h"
#include "host/common/picture_geometry.h"

namespace host::sdl {

inline constexpr const char* kWindowTitle = "Continental Intercept Shield";

class Window {
 public:
  // Opens the window, or gives the reason why it cannot. Needs SDL's video to be initialised.
  static std::unique_ptr<Window> open(bool fullScreen, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void toggleFullScreen();
  // Draws `frame` and shows it.
  void present(const common::Frame& frame);
  // The next present draws the whole window, as after an exposure or a change of size.
  void repaintAll() { barsValid_ = false; }
  // The display's refresh rate, 60 Hz where it does not say.
  int refreshHz() const;
  bool softwareRendering() const { return software_; }
  const char* rendererName() const;

 private:
  Window(SDL_Window* window, SDL_Renderer* renderer, bool software);
  bool prepareTexture(int pictureWidth);
  void drawBars(const common::PictureRect& picture, int outputWidth, int outputHeight,
                const services::Rgb& border);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  bool software_;
  SDL_Texture* texture_ = nullptr;
  std::optional<common::FrameConverter> converter_;
  // The software path draws into the window's own framebuffer, which keeps its pixels from one
  // present to the next: bars drawn for this output size and colour need no drawing again.
  bool barsValid_ = false;
  int barsOutputWidth_ = 0;
  int barsOutputHeight_ = 0;
  services::Rgb barsColour_{};
};

}  // namespace host::sdl
