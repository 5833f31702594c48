#pragma once
// The real backend: an SDL2 window with an OpenGL 3.3 core context, mouse / touch / keys,
// SDL_mixer channels, the per-user data folder, the system language, the browser and the
// developer log on standard error. What differs where it runs comes from its host
// (sdl_host.hpp): a desktop process's (desktop_host.hpp), or a browser page's (platform/web/:
// the canvas with a WebGL2 context, the save folder on the browser's storage, the log in the
// browser's console).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.hpp"
#include "platform/frame_view.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/sdl_host.hpp"

struct SDL_Window;

namespace pk {

class SdlAudio;
class StartProfile;
class TextRenderer;

// The window or its OpenGL context could not be made: what is missing, in one line.
class SdlStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A point SDL reports in window points from the top-left (the pixel's corner) as the game's
// screen point: drawable pixels from the lower-left, at the pixel's centre. On a high-DPI
// display the drawable has more pixels than the window has points.
Vec2 WindowPointToPixels(Vec2 point, Vec2 window, Vec2 drawable);

struct SdlOptions {
  int width = 540;  // window size in screen points (portrait)
  int height = 960;
  bool pace = true;          // wait to keep the frame-rate target (off for tests and benchmarks)
  bool audio = true;         // open an audio device (off: silent channels)
  bool fitToDisplay = true;  // shrink the window to fit a small display
  int samples = 4;      // multisampling, when the driver offers it (never on a software rasteriser)
  bool gles = false;    // OpenGL ES 3.0 rather than 3.3 core; always so in a page (WebGL2)
  bool canQuit = true;  // false in a page: the game has no process of its own to end
  std::filesystem::path saveFolder;  // empty: ChooseSaveFolder picks one
  std::string playServer;  // PlayServerUrl() (--server); empty: the host's DefaultPlayServer
  std::string title = "Pip Kings";
};

// Where the game keeps its save: `asked` when given, else the per-user data folder
// ($XDG_DATA_HOME/pipkings, else $HOME/.local/share/pipkings; a variable that is empty or no
// absolute path counts as unset), else, with neither variable, a folder of this user's own
// under the temp folder (TempFolder: made private, refused when it is not). A data folder is
// taken only when it is this user's and closed to others' writing. Empty when none will do:
// the game then plays on without saving. A fallback or a refusal is logged with its reason.
std::filesystem::path ChooseSaveFolder(const std::filesystem::path& asked,
                                       const std::function<void(const std::string&)>& log);

class SdlBackend final : public Backend {
 public:
  // A desktop process's (DesktopHost). Throws SdlStartError when there is no display or no
  // OpenGL 3.3.
  explicit SdlBackend(SdlOptions options = {});
  // Where `host` says; throws SdlStartError when there is no window or GL context to be had.
  SdlBackend(SdlOptions options, std::unique_ptr<SdlHost> host);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Backend
  InputEvents PollInput() override;
  void Present(const App& app) override;
  double MonotonicSeconds() override;
  WallTime Now() override;
  void SetTargetFrameRate(int fps) override;
  Vec2 ScreenSize() const override;
  Rect SafeArea() const override { return host_->SafeArea(drawable_); }
  AudioDevice& Audio() override;
  std::filesystem::path SaveFolder() override;
  std::string SystemLanguage() override;
  void OpenURL(const std::string& url) override { host_->OpenURL(url, log_); }
  std::string PagesBase() const override { return pagesBase_; }
  std::string PageAddress() const override { return host_->PageAddress(); }
  bool CanQuit() const override { return options_.canQuit; }
  void ShowBanner(BannerPosition position) override;
  void DestroyBanner() override;
  bool BannerShown() const override { return banner_.shown; }
  void WriteLog(const std::string& line) override { host_->WriteLog(line); }
  // The place's sockets (SdlHost::OpenWebSocket); the match server --server named, else the
  // place's own (the local server, or the page's origin).
  std::unique_ptr<WebSocket> OpenWebSocket(const std::string& url) override;
  std::string PlayServerUrl() const override;

  // For tools, tests and benchmarks.
  // Draws a frame without showing it; ReadPixels then reads it (RGBA, top row first).
  void Draw(const FrameView& frame);
  std::vector<std::uint8_t> ReadPixels() const;
  // The next Present keeps a copy of its picture before showing it.
  void CaptureNextPresent() { capture_ = true; }
  const std::vector<std::uint8_t>& LastCapture() const { return captured_; }
  Renderer& renderer() { return *renderer_; }
  TextRenderer& text() { return *text_; }
  SdlAudio& audio() { return *audio_; }
  SDL_Window* window() const { return window_; }
  X11Presenter* x11() const { return x11_.get(); }  // null unless the window is an X11 one
  int presentedFrames = 0;                          // frames shown, whether drawn or unchanged
  int drawnFrames = 0;                              // frames that changed the picture

 private:
  // The start, step by step, in this order.
  std::string StartVideo();  // SDL and its hints; the video driver's name
  void StartClock();
  bool OpenWindow(int width, int height);  // with its GL context; whether GL is software
  void StartText();
  void StartRenderer(const std::string& driver, bool software);
  void StartAudio();
  void Mark(const char* phase);  // a phase of the start, when it is profiled

  bool MakeWindow(int width, int height, int samples);  // in place of the one before
  void CloseWindow();
  void UpdateDrawableSize();
  Vec2 ToPixels(float x, float y) const;
  void Pace();
  void Swap();  // shows the whole back buffer

  SdlOptions options_;
  std::unique_ptr<SdlHost> host_;
  SdlHost::Log log_;  // the developer log, for the parts the backend starts
  SDL_Window* window_ = nullptr;
  void* gl_ = nullptr;
  std::vector<std::int64_t> fingers_;  // fingers on the screen; the first one down plays
  bool vsync_ = false;
  bool keepsPicture_ = false;  // the framebuffer holds its picture from one frame to the next
  std::unique_ptr<X11Presenter>
      x11_;  // shows frames in an X11 window, changed rectangles with software GL
  int refreshRate_ = 60;
  int targetFps_ = 60;
  double nextFrameAt_ = 0;
  Vec2 drawable_{};
  std::unique_ptr<TextRenderer> text_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SdlAudio> audio_;
  std::filesystem::path saveFolder_;
  std::string pagesBase_;
  BannerStrip banner_;
  FrameView frame_;
  bool capture_ = false;
  std::vector<std::uint8_t> captured_;
  std::uint64_t counterStart_ = 0;
  double counterPeriod_ = 0;
  std::unique_ptr<StartProfile> startProfile_;  // until the first frame is shown, when asked for
};

}  // namespace pk
