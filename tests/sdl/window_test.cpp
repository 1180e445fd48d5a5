#include "host/sdl/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/common/picture_geometry.h"
#include "services/palette.h"

namespace host::sdl {
namespace {

using namespace host::common;

// The game's window on SDL's dummy video driver, which keeps the window's pixels in memory.
// Both ways of scaling: the CPU's, and the GPU's two stages, which SDL's software renderer can
// draw too.
class DummyWindow : public ::testing::TestWithParam<Window::Scaling> {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    window_ = Window::open(false, error, GetParam());
    ASSERT_NE(window_, nullptr) << error;
    sdlWindow_ = window_->sdlWindow();
  }
  void TearDown() override {
    window_.reset();
    SDL_Quit();
  }

  void resize(int width, int height) {
    SDL_SetWindowSize(sdlWindow_, width, height);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(sdlWindow_, &w, &h);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
  }

  services::Rgb pixelAt(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow_);
    EXPECT_NE(surface, nullptr);
    if (surface == nullptr) return {};
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    Uint32 value = 0;
    std::memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    services::Rgb rgb;
    SDL_GetRGB(value, surface->format, &rgb.r, &rgb.g, &rgb.b);
    return rgb;
  }

  // The window's pixels lost, as the window system may lose them.
  void scribble() {
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow_);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xFF, 0x00, 0xFF));
  }

  // Each bar's middle shows the border colour, the picture's middle attribute 0's colour.
  void expectBarsAndPicture(int width, int height, const Frame& frame, const char* when) {
    const PictureRect picture = fitPicture(width, height);
    ASSERT_GT(picture.x + picture.y, 1);
    const services::Rgb border = services::egaColourToRgb(frame.palette.borderColour);
    const int middleX = picture.x + picture.width / 2;
    const int middleY = picture.y + picture.height / 2;
    if (picture.y > 1) {
      EXPECT_EQ(pixelAt(middleX, picture.y / 2), border) << when << ": the top bar";
      EXPECT_EQ(pixelAt(middleX, (picture.y + picture.height + height) / 2), border)
          << when << ": the bottom bar";
    }
    if (picture.x > 1) {
      EXPECT_EQ(pixelAt(picture.x / 2, middleY), border) << when << ": the left bar";
      EXPECT_EQ(pixelAt((picture.x + picture.width + width) / 2, middleY), border)
          << when << ": the right bar";
    }
    const services::Rgb inside = services::egaColourToRgb(frame.palette.colourOf[0]);
    EXPECT_EQ(pixelAt(middleX, middleY), inside) << when << ": the picture";
    EXPECT_EQ(pixelAt(picture.x, picture.y), inside) << when << ": the picture's corner";
    EXPECT_EQ(pixelAt(picture.x + picture.width - 1, picture.y + picture.height - 1), inside)
        << when << ": the picture's far corner";
  }

  std::unique_ptr<Window> window_;
  SDL_Window* sdlWindow_ = nullptr;
};

// The bars are drawn again only when they must be: the window's pixels lost and said so, a new
// border colour, a new size.
TEST_P(DummyWindow, TheBordersBarsAreRightAfterAnExposureANewColourAndANewSize) {
  Frame frame;
  frame.serial = 1;
  frame.palette.colourOf[0] = 0x01;   // blue
  frame.palette.borderColour = 0x04;  // red
  resize(1000, 600);
  window_->present(frame);
  expectBarsAndPicture(1000, 600, frame, "the first present");

  scribble();
  window_->repaintAll();
  window_->present(frame);
  expectBarsAndPicture(1000, 600, frame, "after an exposure");

  frame.palette.borderColour = 0x12;  // green
  ++frame.serial;
  window_->present(frame);
  expectBarsAndPicture(1000, 600, frame, "a new border colour");

  scribble();
  resize(700, 900);
  window_->present(frame);
  expectBarsAndPicture(700, 900, frame, "a new size");
}

// A screen of thin stripes at a size of no whole row multiple: every screen row shows, at most one
// picture row blends two of them, and the picture fills the window's 4:3.
TEST_P(DummyWindow, APictureOfNoWholeRowMultipleKeepsEveryRow) {
  Frame frame;
  frame.serial = 1;
  frame.palette.colourOf[0] = 0x00;  // black
  frame.palette.colourOf[1] = 0x3F;  // white
  for (int y = 0; y < services::kScreenHeight; y += 2) {
    for (int x = 0; x < services::kScreenWidth; ++x)
      frame.pixels[static_cast<std::size_t>(y * services::kScreenWidth + x)] = 1;
  }
  resize(1280, 960);
  window_->present(frame);
  EXPECT_EQ(window_->picture(), (PictureRect{0, 0, 1280, 960}));
  int stripes = 0;
  bool wasWhite = false;
  for (int y = 0; y < 960; ++y) {
    const services::Rgb pixel = pixelAt(640, y);
    const bool white = pixel.r > 0x80;
    if (white && !wasWhite) ++stripes;
    wasWhite = white;
  }
  EXPECT_EQ(stripes, services::kScreenHeight / 2);
}

INSTANTIATE_TEST_SUITE_P(Scalings, DummyWindow,
                         ::testing::Values(Window::Scaling::onCpu, Window::Scaling::inTwoStages));

}  // namespace
}  // namespace host::sdl
