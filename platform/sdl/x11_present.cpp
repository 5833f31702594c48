#include "platform/sdl/x11_present.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <epoxy/glx.h>

#include <string>
#include <utility>

namespace pk {
namespace {

// Catches the X errors of the requests made while it lives. Xlib hands an error over when the
// server's answer comes in, which may be long after the request: Finish waits until the server
// has answered everything sent so far, so that every error of the scope is seen inside it.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    active_ = this;
    previous_ = XSetErrorHandler(&ErrorTrap::Catch);
  }
  ~ErrorTrap() { Finish(); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // The first error in words, "" when there was none.
  std::string Finish() {
    if (!finished_) {
      XSync(display_, False);
      XSetErrorHandler(previous_);
      active_ = nullptr;
      finished_ = true;
    }
    if (!caught_) return "";
    char text[256] = {};
    XGetErrorText(display_, first_.error_code, text, sizeof text);
    return std::string(text) + " in request " + std::to_string(first_.request_code) + "." +
           std::to_string(first_.minor_code);
  }

 private:
  static int Catch(Display*, XErrorEvent* e) {
    if (active_ && !active_->caught_) {
      active_->caught_ = true;
      active_->first_ = *e;
    }
    return 0;
  }

  static inline ErrorTrap* active_ = nullptr;
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
  bool finished_ = false;
  bool caught_ = false;
  XErrorEvent first_{};
};

class Presenter final : public X11Presenter {
 public:
  Presenter(SDL_Window* window, Display* display, ::Window xwindow, bool copy, Log log)
      : window_(window), display_(display), xwindow_(xwindow), copy_(copy), log_(std::move(log)) {
    SDL_GL_GetDrawableSize(window, &width_, &height_);
  }

  bool CopiesRects() const override { return copy_; }

  bool Follow(int width, int height) override {
    if (!copy_ || width < 1 || height < 1 || (width == width_ && height == height_)) return false;
    width_ = width;
    height_ = height;
    Swap();
    return true;
  }

  bool Show(const std::vector<PixelRect>& rects) override {
    if (!copy_) return Swap();
    ErrorTrap trap(display_);
    for (const PixelRect& r : rects)
      glXCopySubBufferMESA(display_, xwindow_, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    const std::string error = trap.Finish();
    if (error.empty()) {
      failedInARow_ = 0;
      return true;
    }
    Report(error + " while copying the frame's rectangles; the frame is shown by a plain swap");
    // Copies that keep failing are given up: swaps keep the back buffer as well.
    if (++failedInARow_ == 3) {
      copy_ = false;
      if (log_) log_("present: showing whole frames by swaps from now on");
    }
    Swap();
    return false;
  }

  bool Swap() override {
    ErrorTrap trap(display_);
    SDL_GL_SwapWindow(window_);
    const std::string error = trap.Finish();
    if (error.empty()) return true;
    Report(error + " in a swap");
    return false;
  }

  int Errors() const override { return errors_; }

 private:
  // Every error is logged up to a point: a window that errs every frame would flood the log.
  void Report(const std::string& what) {
    ++errors_;
    if (!log_ || reported_ > MAX_REPORTS) return;
    log_(++reported_ > MAX_REPORTS ? "present: further X errors are not logged"
                                   : "present: X error " + what);
  }

  static constexpr int MAX_REPORTS = 10;
  SDL_Window* window_;
  Display* display_;
  ::Window xwindow_;
  bool copy_;
  Log log_;
  int width_ = 0, height_ = 0;  // what the driver's buffers were last made to follow
  int failedInARow_ = 0;
  int errors_ = 0;
  int reported_ = 0;
};

}  // namespace

std::unique_ptr<X11Presenter> X11Presenter::For(SDL_Window* window, bool copyRects, Log log) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  const bool copy = copyRects && epoxy_has_glx_extension(display, DefaultScreen(display),
                                                         "GLX_MESA_copy_sub_buffer");
  return std::make_unique<Presenter>(window, display, info.info.x11.window, copy, std::move(log));
}

}  // namespace pk
