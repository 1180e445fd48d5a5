// The window's size from the X server itself, and its place where no window manager runs.
#include "host/sdl/window_size.h"

#include <SDL.h>
#if !defined(CIS_HAVE_X11)
#undef SDL_VIDEO_DRIVER_X11  // without Xlib's headers: SDL's window information, no X11 part
#endif
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace host::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Both values are borrowed from SDL, which goes on owning the connection and the window, so
// nothing here closes or destroys them.
struct X11Window {
  Display* display = nullptr;
  ::Window window = 0;
};

std::optional<X11Window> x11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version to learn which struct layout the caller was built with, so it must be
  // set before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return X11Window{info.info.x11.display, info.info.x11.window};
}

// A window manager of today announces itself on the root window (_NET_SUPPORTING_WM_CHECK).
bool windowManagerRuns(Display* display) {
  // True asks only for an atom that already exists, so None means that no client has named this
  // property on the server.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Reads a single item from offset 0 and leaves the property in place. A missing property still
  // returns Success, with type None, hence the checks on type and count below.
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && type == XA_WINDOW && count == 1;
}

}  // namespace
#endif

std::optional<common::WindowSize> displayedWindowSize(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  XWindowAttributes attributes{};
  // This asks the server rather than SDL's own record; zero means the query failed.
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
    return std::nullopt;
  }
  return common::WindowSize{attributes.width, attributes.height};
#else
  (void)window;
  return std::nullopt;
#endif
}

std::optional<SDL_Rect> unmanagedWindowPlace(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x11 = x11Window(window);
  if (!x11 || windowManagerRuns(x11->display)) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x11->display, x11->window, &attributes) == 0) return std::nullopt;
  // With no window manager to put the window in a frame, x and y count from the root window, as
  // XMoveResizeWindow expects later.
  return SDL_Rect{attributes.x, attributes.y, attributes.width, attributes.height};
#else
  (void)window;
  return std::nullopt;
#endif
}

void placeUnmanagedWindow(SDL_Window* window, const SDL_Rect& place) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x11 = x11Window(window);
  if (!x11) return;
  // Width and height must be above zero: X refuses zero, and a negative value would wrap to a huge
  // unsigned one.
  XMoveResizeWindow(x11->display, x11->window, place.x, place.y, static_cast<unsigned>(place.w),
                    static_cast<unsigned>(place.h));
  XRaiseWindow(x11->display, x11->window);
  // Xlib buffers requests; this sends them now, without waiting for the server to carry them out.
  XFlush(x11->display);
#else
  (void)window;
  (void)place;
#endif
}

}  // namespace host::sdl
