#include "platform/sdl/sdl_backend.hpp"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/app.hpp"
#include "platform/save_store.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/gl_api.hpp"
#include "platform/sdl/raster_threads.hpp"
#include "platform/sdl/sdl_audio.hpp"
#include "platform/sdl/start_profile.hpp"
#include "platform/sdl/text_renderer.hpp"
#include "platform/sdl/x11_present.hpp"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/web_page.hpp"
#endif

namespace pk {
namespace {

void SetGlAttributes(bool gles, int samples) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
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
    const double fit = std::min({1.0, (usable.w - 40) / static_cast<double>(w), (usable.h - 60) / static_cast<double>(h)});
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
  const std::string noData = "save: no per-user data folder (neither XDG_DATA_HOME nor HOME is an absolute path)";
  // Named for the user, so that players of one machine never share it, and private, so that
  // nobody else can plant files or links in it.
  const fs::path fallback = TempFolder() / ("pipkings-" + std::to_string(::geteuid()));
  if (SaveStore::MakePrivateFolder(fallback, why)) {
    log(noData + ", using " + fallback.string());
    return fallback;
  }
  log(noData + " and no private one under the temp folder (" + why + "); the game plays on without saving");
  return {};
}

SdlBackend::SdlBackend(SdlOptions options) : options_(std::move(options)) {
  if (StartProfile::Wanted()) startProfile_ = std::make_unique<StartProfile>();
  const std::string driver = StartVideo();
  StartClock();
  const SDL_Point size = WindowSize(options_);
  const bool software = OpenWindow(size.x, size.y);
  const Log log = [this](const std::string& line) { WriteLog(line); };
  StartText(log);
  StartRenderer(driver, software, log);
  StartAudio(log);
  saveFolder_ = ChooseSaveFolder(options_.saveFolder, log);
}

void SdlBackend::Mark(const char* phase) {
  if (startProfile_) startProfile_->Mark(phase);
}

// SDL with its hints; the name of the video driver it found.
std::string SdlBackend::StartVideo() {
  LimitRasteriserThreads();
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");   // a mouse click is not also a touch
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

// The window with its OpenGL context; whether the context is a software rasteriser.
bool SdlBackend::OpenWindow(int w, int h) {
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // A plain context first. Multisampling is asked for only on a GPU: it costs a software
  // rasteriser (Mesa's llvmpipe) about half its frame rate.
  auto open = [&](int samples) {
    SetGlAttributes(options_.gles, samples);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (window_) gl_ = SDL_GL_CreateContext(window_);
    if (window_ && !gl_) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    return gl_ != nullptr;
  };
  bool software = false;
#ifdef __EMSCRIPTEN__
  // One canvas and one WebGL2 context, paced by the browser's animation frames.
  if (!open(options_.samples)) {
    const std::string why = SDL_GetError();
    SDL_Quit();
    throw SdlStartError("no WebGL2 context (" + why + "); the browser does not offer WebGL2");
  }
#else
  const char* const glName = options_.gles ? "OpenGL ES 3.0" : "OpenGL 3.3";
  if (open(0)) {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    if (!software && options_.samples > 0) {
      SDL_GL_DeleteContext(gl_);
      SDL_DestroyWindow(window_);
      gl_ = nullptr;
      window_ = nullptr;
      if (!open(options_.samples)) open(0);
    }
  }
  if (!window_ || !gl_) {
    const std::string why = SDL_GetError();
    SDL_Quit();
    throw SdlStartError(std::string("no ") + glName + " context (" + why + "); install Mesa (libgl1-mesa-dri)");
  }
  if (epoxy_gl_version() < (options_.gles ? 30 : 33)) {
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw SdlStartError(std::string("the OpenGL driver offers less than ") + glName);
  }
  SDL_SetWindowMinimumSize(window_, 180, 240);
  Mark("window");
  vsync_ = SDL_GL_SetSwapInterval(1) == 0;
#endif
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) refreshRate_ = mode.refresh_rate;
  UpdateDrawableSize();
  return software;
}

void SdlBackend::StartText(const Log& log) {
  text_ = std::make_unique<TextRenderer>(log);
  Mark("fonts");
}

// The renderer, and how its frames reach the window.
void SdlBackend::StartRenderer(const std::string& driver, bool software, const Log& log) {
  renderer_ = std::make_unique<Renderer>(*text_, log);
  // With Mesa's software rasteriser the renderer need only shade what changed, where the back
  // buffer keeps its picture from one frame to the next: in an X11 window that shows frames by
  // copying out their changed rectangles (the back buffer is never swapped away), or where a
  // swap is seen to keep it (offscreen, where the swap does nothing). A Mesa that flipped
  // buffers would fail that look and get whole frames.
#ifndef __EMSCRIPTEN__
  if (driver == "x11") x11_ = X11Presenter::For(window_, software, log);
#endif
  keepsPicture_ = (x11_ && x11_->CopiesRects()) ||
                  (software && (driver == "x11" || driver == "offscreen") && SwapKeepsPicture([this] { Swap(); }));
  renderer_->SetKeepsPicture(keepsPicture_);
  Mark("renderer");
}

void SdlBackend::StartAudio(const Log& log) {
  if (!options_.audio) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  audio_ = std::make_unique<SdlAudio>(log, [this] { return MonotonicSeconds(); });
  Mark("audio");
}

void SdlBackend::SetIcon() {
  // The ivory five, painted like the dice, with rounded corners.
  constexpr int N = DIE_FACE_SIZE;
  const std::vector<std::uint8_t> face = PaintDieFace(Material::DotDiceWhite, 5, nullptr);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_LockSurface(icon);
  for (int y = 0; y < N; ++y) {
    auto* row = static_cast<std::uint8_t*>(icon->pixels) + y * icon->pitch;
    const std::uint8_t* src = face.data() + static_cast<std::size_t>((N - 1 - y) * N) * 4;  // face rows run bottom-up
    for (int x = 0; x < N; ++x) {
      const float r = N * 0.18f;
      const float dx = std::max(0.0f, std::abs(static_cast<float>(x) + 0.5f - N * 0.5f) - (N * 0.5f - r));
      const float dy = std::max(0.0f, std::abs(static_cast<float>(y) + 0.5f - N * 0.5f) - (N * 0.5f - r));
      const float alpha = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      std::copy(src + x * 4, src + x * 4 + 3, row + x * 4);
      row[x * 4 + 3] = static_cast<std::uint8_t>(alpha * 255.0f);
    }
  }
  SDL_UnlockSurface(icon);
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  renderer_.reset();  // GL objects go while the context still exists
  text_.reset();
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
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
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.quitRequested = true;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.paused = true;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) in.resumed = true;
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateDrawableSize();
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
          in.pointerDowns.push_back(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_FINGERDOWN:
        // One finger plays: a touch while another finger is down is not a tap.
        if (fingers_.empty())
          in.pointerDowns.push_back({e.tfinger.x * drawable_.x, (1.0f - e.tfinger.y) * drawable_.y});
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
  if (x11_ && x11_->Follow(static_cast<int>(drawable_.x), static_cast<int>(drawable_.y))) renderer_->ForgetPicture();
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
    else if (!x11_->Show(renderer_->LastDrawnRects())) renderer_->ForgetPicture();
#ifndef __EMSCRIPTEN__
    renderer_->FrameSubmitted();  // a page's frames are paced by the browser
#endif
    ++drawnFrames;
  }
  ++presentedFrames;
  if (startProfile_) {
    glFinish();
    startProfile_->Mark("first frame");
    WriteLog(startProfile_->Line());
    startProfile_.reset();
  }
  // Off the first frame's way: the window icon (a page has none), then the sound effects,
  // one a frame.
#ifndef __EMSCRIPTEN__
  if (presentedFrames == 1) SetIcon();
#endif
  if (presentedFrames > 1) audio_->SynthesiseNext();
  if (options_.pace) Pace();
}

void SdlBackend::Swap() {
  if (x11_) x11_->Swap();
  else SDL_GL_SwapWindow(window_);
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
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return WallTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
}

void SdlBackend::SetTargetFrameRate(int fps) { targetFps_ = fps > 0 ? fps : 60; }

Vec2 SdlBackend::ScreenSize() const { return drawable_; }

Rect SdlBackend::SafeArea() const {
#ifdef __EMSCRIPTEN__
  return web::SafeArea(drawable_);
#else
  return {0, 0, drawable_.x, drawable_.y};
#endif
}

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
      const bool letters = std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
      if (letters && code.size() >= 2 && code.size() <= 3 && code != "posix") lang = code;
    }
    SDL_free(locales);
  }
  return lang.empty() ? "en" : lang;
}

void SdlBackend::OpenURL(const std::string& url) {
#ifdef __EMSCRIPTEN__
  web::OpenURL(url);
#else
  if (SDL_OpenURL(url.c_str()) != 0) WriteLog("browser: cannot open " + url + " (" + SDL_GetError() + ")");
#endif
}

std::unique_ptr<WebSocket> SdlBackend::OpenWebSocket(const std::string& url) {
  if (!sockets_) sockets_ = std::make_unique<PlatformWebSockets>();
  return sockets_->Open(url);
}

std::string SdlBackend::PlayServerUrl() const {
  return options_.playServer.empty() ? PlatformWebSockets::DefaultPlayServer() : options_.playServer;
}

void SdlBackend::ShowBanner(BannerPosition position) {
  banner_.shown = true;
  banner_.top = position == BannerPosition::Top;
}

void SdlBackend::DestroyBanner() { banner_.shown = false; }

void SdlBackend::WriteLog(const std::string& line) {
#ifdef __EMSCRIPTEN__
  web::ConsoleLog(line);
#else
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
#endif
}

}  // namespace pk
