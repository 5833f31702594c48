#include "platform/sdl/sdl_backend.hpp"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/app.hpp"
#include "platform/save_store.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/sdl/gl_api.hpp"
#include "platform/sdl/raster_threads.hpp"
#include "platform/sdl/sdl_audio.hpp"
#include "platform/sdl/start_profile.hpp"
#include "platform/sdl/text_renderer.hpp"
#include "platform/sdl/x11_present.hpp"

namespace pk {
namespace {

void SetGlAttributes(bool gles, int samples) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, gles ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// Whether the back buffer still holds the last frame's picture once it has been shown: two
// frames in two shades of the backdrop's navy (too close to see), then a look at the pixel
// the next frame would start from. A window that flips between buffers shows the older shade.
bool SwapKeepsPicture(const std::function<void()>& swap) {
  const auto show = [&swap](float blue) {
    glClearColor(0.106f, 0.133f, blue, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    swap();
  };
  show(50 / 255.0f);
  show(52 / 255.0f);
  std::uint8_t pixel[4] = {};
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return pixel[2] == 52;
}

// The window's size in screen points: as asked for, shrunk to fit a small display.
SDL_Point WindowSize(const SdlOptions& options) {
  int w = options.width, h = options.height;
  SDL_Rect usable;
  if (options.fitToDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
    // Keep the portrait shape on a display too small for the default size.
    const double fit = std::min(
        {1.0, (usable.w - 40) / static_cast<double>(w), (usable.h - 60) / static_cast<double>(h)});
    if (fit > 0.2) {
      w = static_cast<int>(w * fit);
      h = static_cast<int>(h * fit);
    }
  }
  return {w, h};
}

}  // namespace

std::filesystem::path ChooseSaveFolder(const std::filesystem::path& asked,
                                       const std::function<void(const std::string&)>& log) {
  namespace fs = std::filesystem;
  if (!asked.empty()) return asked;
  // The XDG rules: a variable that is empty or no absolute path is as good as unset.
  const auto absolute = [](const char* name) -> std::optional<fs::path> {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return fs::path(value);
    return std::nullopt;
  };
  std::optional<fs::path> data = absolute("XDG_DATA_HOME");
  if (const auto home = absolute("HOME"); !data && home) data = *home / ".local" / "share";
  std::string why;
  if (data) {
    const fs::path folder = *data / "pipkings";
    if (SaveStore::MakeOwnFolder(folder, why)) return folder;
    log("save: " + why + "; the game plays on without saving");
    return {};
  }
  const std::string noData =
      "save: no per-user data folder (neither XDG_DATA_HOME nor HOME is an absolute path)";
  // Named for the user, so that players of one machine never share it, and private, so that
  // nobody else can plant files or links in it.
  const fs::path fallback = TempFolder() / ("pipkings-" + std::to_string(::geteuid()));
  if (SaveStore::MakePrivateFolder(fallback, why)) {
    log(noData + ", using " + fallback.string());
    return fallback;
  }
  log(noData + " and no private one under the temp folder (" + why +
      "); the game plays on without saving");
  return {};
}

SdlBackend::SdlBackend(SdlOptions options, std::unique_ptr<SdlHost> host)
    : options_(std::move(options)),
      host_(std::move(host)),
      log_([this](const std::string& line) { WriteLog(line); }) {
  if (StartProfile::Wanted()) startProfile_ = std::make_unique<StartProfile>();
  const std::string driver = StartVideo();
  StartClock();
  const SDL_Point size = WindowSize(options_);
  const bool software = OpenWindow(size.x, size.y);
  StartText();
  StartRenderer(driver, software);
  StartAudio();
  saveFolder_ = ChooseSaveFolder(options_.saveFolder, log_);
  pagesBase_ = host_->PagesBase(log_);
}

void SdlBackend::Mark(const char* phase) {
  if (startProfile_) startProfile_->Mark(phase);
}

// SDL with its hints; the name of the video driver it found.
std::string SdlBackend::StartVideo() {
  LimitRasteriserThreads();
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // a mouse click is not also a touch
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the click that focuses also plays
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
    throw SdlStartError(std::string("no display to open a window on (") + SDL_GetError() + ")");
  // With no display SDL falls back to drivers that show nothing; only take those when asked
  // for by name (the tests and the screenshot tool do).
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_Quit();
    throw SdlStartError("no display to open a window on (no X11 or Wayland display found)");
  }
  Mark("sdl");
  return driver;
}

void SdlBackend::StartClock() {
  counterStart_ = SDL_GetPerformanceCounter();
  counterPeriod_ = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The window with its OpenGL context, as the host makes them; whether the context is a
// software rasteriser.
bool SdlBackend::OpenWindow(int w, int h) {
  bool software = false;
  try {
    software = host_->OpenContext([&](int samples) { return MakeWindow(w, h, samples); }, options_);
  } catch (...) {
    CloseWindow();
    SDL_Quit();
    throw;
  }
  vsync_ = host_->SetUpWindow(window_);
  Mark("window");
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    refreshRate_ = mode.refresh_rate;
  UpdateDrawableSize();
  return software;
}

bool SdlBackend::MakeWindow(int w, int h, int samples) {
  CloseWindow();
  SetGlAttributes(options_.gles, samples);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             w, h, flags);
  if (window_) gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) CloseWindow();
  return gl_ != nullptr;
}

void SdlBackend::CloseWindow() {
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  gl_ = nullptr;
  window_ = nullptr;
}

void SdlBackend::StartText() {
  text_ = std::make_unique<TextRenderer>(host_->Fonts(log_), log_);
  Mark("fonts");
}

// The renderer, and how its frames reach the window.
void SdlBackend::StartRenderer(const std::string& driver, bool software) {
  renderer_ = std::make_unique<Renderer>(*text_, log_);
  // With Mesa's software rasteriser the renderer need only shade what changed, where the back
  // buffer keeps its picture from one frame to the next: in an X11 window that shows frames by
  // copying out their changed rectangles (the back buffer is never swapped away), or where a
  // swap is seen to keep it (offscreen, where the swap does nothing). A Mesa that flipped
  // buffers would fail that look and get whole frames.
  x11_ = host_->Presenter(window_, driver, software, log_);
  keepsPicture_ =
      (x11_ && x11_->CopiesRects()) || (software && (driver == "x11" || driver == "offscreen") &&
                                        SwapKeepsPicture([this] { Swap(); }));
  renderer_->SetKeepsPicture(keepsPicture_);
  Mark("renderer");
}

void SdlBackend::StartAudio() {
  if (!options_.audio) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  host_->BeforeAudio();
  audio_ = std::make_unique<SdlAudio>(log_, [this] { return MonotonicSeconds(); });
  Mark("audio");
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  renderer_.reset();  // GL objects go while the context still exists
  text_.reset();
  CloseWindow();
  SDL_Quit();
}

void SdlBackend::UpdateDrawableSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  drawable_ = {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 WindowPointToPixels(Vec2 point, Vec2 window, Vec2 drawable) {
  const float sx = window.x > 0 ? drawable.x / window.x : 1.0f;
  const float sy = window.y > 0 ? drawable.y / window.y : 1.0f;
  return {(point.x + 0.5f) * sx, drawable.y - (point.y + 0.5f) * sy};
}

Vec2 SdlBackend::ToPixels(float x, float y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  return WindowPointToPixels({x, y}, {static_cast<float>(ww), static_cast<float>(wh)}, drawable_);
}

InputEvents SdlBackend::PollInput() {
  InputEvents in;
  UpdateDrawableSize();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        in.quitRequested = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
          in.quitRequested = true;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          in.paused = true;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
          in.resumed = true;
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          UpdateDrawableSize();
        // Uncovered or shown again: the window needs the whole picture once more.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
          renderer_->ForgetPicture();
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        in.paused = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        in.resumed = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          in.pointerDowns.push_back(
              ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_FINGERDOWN:
        // One finger plays: a touch while another finger is down is not a tap.
        if (fingers_.empty())
          in.pointerDowns.push_back(
              {e.tfinger.x * drawable_.x, (1.0f - e.tfinger.y) * drawable_.y});
        fingers_.push_back(e.tfinger.fingerId);
        break;
      case SDL_FINGERUP:
        std::erase(fingers_, e.tfinger.fingerId);
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK ||
                              e.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
          in.backKey = true;
        break;
      default:
        break;
    }
  }
  // Losing and regaining the foreground in one poll leaves the game running.
  if (in.paused && in.resumed) in.paused = in.resumed = false;
  return in;
}

void SdlBackend::Draw(const FrameView& frame) { renderer_->Draw(frame, banner_); }

std::vector<std::uint8_t> SdlBackend::ReadPixels() const {
  return renderer_->ReadPixels(static_cast<int>(drawable_.x), static_cast<int>(drawable_.y));
}

void SdlBackend::Present(const App& app) {
  if (startProfile_) startProfile_->Mark("scenes");
  UpdateDrawableSize();
  BuildFrameView(app, frame_);
  frame_.screen = drawable_;
  // A window that changed size gets buffers of its new size before the frame is drawn.
  if (x11_ && x11_->Follow(static_cast<int>(drawable_.x), static_cast<int>(drawable_.y)))
    renderer_->ForgetPicture();
  // A picture to keep must be in the framebuffer, which most windows lose after a swap.
  if (capture_ && !keepsPicture_) renderer_->ForgetPicture();
  const bool drawn = renderer_->Draw(frame_, banner_);
  if (capture_) {
    captured_ = ReadPixels();
    capture_ = false;
  }
  // An unchanged picture is not shown again: the window still shows it.
  if (drawn) {
    if (!x11_) Swap();
    // After an X error the window may show less than the back buffer holds: draw it all again.
    else if (!x11_->Show(renderer_->LastDrawnRects()))
      renderer_->ForgetPicture();
    if (host_->BoundsQueuedFrames()) renderer_->FrameSubmitted();
    ++drawnFrames;
  }
  ++presentedFrames;
  if (startProfile_) {
    glFinish();
    startProfile_->Mark("first frame");
    WriteLog(startProfile_->Line());
    startProfile_.reset();
  }
  // Off the first frame's way: what the host does then (the desktop's window icon), then the
  // sound effects, one a frame.
  if (presentedFrames == 1) host_->FirstFrameShown(window_);
  if (presentedFrames > 1) audio_->SynthesiseNext();
  if (options_.pace) Pace();
}

void SdlBackend::Swap() {
  if (x11_)
    x11_->Swap();
  else
    SDL_GL_SwapWindow(window_);
}

void SdlBackend::Pace() {
  // A swap that waits for the display already paces the game; sleep off only what is left,
  // and not the last moment (which could miss the display's next refresh). Drivers that do
  // not wait (offscreen, some virtual displays) get the whole rest of the frame slept off.
  const double period = 1.0 / std::max(1, targetFps_);
  const double now = MonotonicSeconds();
  nextFrameAt_ += period;
  if (nextFrameAt_ < now - period) nextFrameAt_ = now;  // fell behind: no burst to catch up
  const double wait = nextFrameAt_ - now;
  const double margin = vsync_ ? 0.002 : 0.0;
  if (wait > margin) SDL_Delay(static_cast<Uint32>((wait - margin) * 1000.0));
}

double SdlBackend::MonotonicSeconds() {
  return static_cast<double>(SDL_GetPerformanceCounter() - counterStart_) * counterPeriod_;
}

WallTime SdlBackend::Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return WallTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
                  tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}

void SdlBackend::SetTargetFrameRate(int fps) { targetFps_ = fps > 0 ? fps : 60; }

Vec2 SdlBackend::ScreenSize() const { return drawable_; }

AudioDevice& SdlBackend::Audio() { return *audio_; }

std::filesystem::path SdlBackend::SaveFolder() { return saveFolder_; }

std::string SdlBackend::SystemLanguage() {
  // The first preferred language that is a real language code; "C" and "POSIX" are not.
  std::string lang;
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    for (const SDL_Locale* l = locales; l->language && lang.empty(); ++l) {
      std::string code = l->language;
      std::transform(code.begin(), code.end(), code.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      const bool letters =
          std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
      if (letters && code.size() >= 2 && code.size() <= 3 && code != "posix") lang = code;
    }
    SDL_free(locales);
  }
  return lang.empty() ? "en" : lang;
}

std::unique_ptr<WebSocket> SdlBackend::OpenWebSocket(const std::string& url) {
  return host_->OpenWebSocket(url);
}

std::string SdlBackend::PlayServerUrl() const {
  return options_.playServer.empty() ? host_->DefaultPlayServer() : options_.playServer;
}

void SdlBackend::ShowBanner(BannerPosition position) {
  banner_.shown = true;
  banner_.top = position == BannerPosition::Top;
}

void SdlBackend::DestroyBanner() { banner_.shown = false; }

}  // namespace pk
