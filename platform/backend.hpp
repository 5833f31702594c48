#pragma once
// What a backend (SDL window or headless test double) provides to the engine.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/math.hpp"
#include "platform/websocket.hpp"

namespace pk {

class App;

// Local wall-clock time.
struct WallTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;  // 0..999
};

// What happened since the last poll. Points are screen pixels from the lower-left corner.
struct InputEvents {
  std::vector<Vec2> pointerDowns;  // touches or left mouse button presses, in order
  bool backKey = false;            // Escape, or the Android back key
  bool quitRequested = false;      // window closed
  bool paused = false;             // lost the foreground
  bool resumed = false;            // regained it
};

enum class BannerPosition { Bottom, Top };

// How tall the house banner strip is on a screen of this size, in pixels: 13 % of the width
// the portrait reference (9:16) takes there, and at least 40. Backends draw it; layouts keep
// the board clear of it.
float BannerHeight(Vec2 screen);

// Mixes the effect channels. A voice is one channel; Play cuts what that voice was playing.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual int CreateVoice() = 0;
  virtual void ReleaseVoice(int voice) = 0;
  virtual void Play(int voice, AudioClip clip) = 0;
  virtual void Stop(int voice) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual void SetVolume(int voice, float volume) = 0;  // 0..1
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once at the start of every frame.
  virtual InputEvents PollInput() = 0;
  // Draws the frame (the backend reads the scenes through BuildFrameView) and, for a real
  // window, waits to keep the frame-rate target.
  virtual void Present(const App& app) = 0;

  // Monotonic seconds, for the real frame loop's frame time.
  virtual double MonotonicSeconds() = 0;
  virtual WallTime Now() = 0;
  virtual void SetTargetFrameRate(int fps) = 0;

  // Window size in pixels, and the part of it no notch or system bar covers.
  virtual Vec2 ScreenSize() const = 0;
  virtual Rect SafeArea() const = 0;

  virtual AudioDevice& Audio() = 0;
  virtual std::filesystem::path SaveFolder() = 0;
  // ISO 639-1 code of the system's first preferred language, lowercase: "ja", "en", ...
  virtual std::string SystemLanguage() = 0;
  virtual void OpenURL(const std::string& url) = 0;
  // The address of the folder of the game's own pages (support, privacy), ending in "/": the
  // installed copy's file: address on a desktop, the page's own folder on its origin in a
  // browser. Empty when the pages are nowhere to be found.
  virtual std::string PagesBase() const = 0;
  // The address the game's page was opened at (a room's link carries `?room=CODE`); empty
  // where the game is no page.
  virtual std::string PageAddress() const { return {}; }
  // False where the game has no process of its own to end (a browser page): quitting then
  // only writes its log line.
  virtual bool CanQuit() const { return true; }

  // The house banner strip.
  virtual void ShowBanner(BannerPosition position) = 0;
  virtual void DestroyBanner() = 0;
  virtual bool BannerShown() const = 0;

  // A developer-log line (the SDL backend prints it to standard error).
  virtual void WriteLog(const std::string& line) = 0;

  // A WebSocket to `url` (ws:// or wss://), polled on the frame thread (platform/websocket.hpp).
  // A backend without a network gives one that closes at once.
  virtual std::unique_ptr<WebSocket> OpenWebSocket(const std::string& url) {
    (void)url;
    return ClosedWebSocket("no network in this backend");
  }
  // Where the game's match server listens: the desktop's --server address, or the page's own
  // origin; empty when nobody said.
  virtual std::string PlayServerUrl() const { return {}; }
};

}  // namespace pk
