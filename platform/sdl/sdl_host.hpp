#pragma once
// Where the SDL backend runs: a desktop process (DesktopHost, desktop_host.hpp) or a browser
// page (platform/web/). The backend is the same in both; what differs between the two places
// it asks of its host: how the window and its GL context come about and how frames reach the
// screen, the fonts, the safe area, links, the game's own pages and the developer log.

#include <functional>
#include <memory>
#include <string>

#include "platform/math.hpp"
#include "platform/websocket.hpp"

struct SDL_Window;

namespace pk {

struct FontFiles;
struct SdlOptions;
class X11Presenter;

class SdlHost {
 public:
  using Log = std::function<void(const std::string&)>;
  // Makes the window with a GL context of `samples` (0: none) in place of any made before;
  // false when none could be made (SDL_GetError says why).
  using MakeWindow = std::function<bool(int samples)>;

  virtual ~SdlHost() = default;

  // The window with its GL context, made through `make` as `options` ask; whether the GL is a
  // software rasteriser. Throws SdlStartError, in one line, when there is none to be had.
  virtual bool OpenContext(const MakeWindow& make, const SdlOptions& options) = 0;
  // The new window made ready for play; whether its swaps wait for the display.
  virtual bool SetUpWindow(SDL_Window* window) = 0;
  // What shows the window's frames when SDL's plain swap should not: null for the swap.
  virtual std::unique_ptr<X11Presenter> Presenter(SDL_Window* window, const std::string& driver,
                                                  bool software, const Log& log) = 0;
  // Whether each shown frame waits for the one two back to be drawn, so that unpaced frames
  // never queue up without end; not where something else paces them.
  virtual bool BoundsQueuedFrames() const = 0;
  // Once the first frame is shown, off its way.
  virtual void FirstFrameShown(SDL_Window* window) = 0;
  // The files of the game's three faces.
  virtual FontFiles Fonts(const Log& log) = 0;
  // Just before the sound device is opened.
  virtual void BeforeAudio() = 0;

  // The backend's services that depend on the place (platform/backend.hpp).
  virtual Rect SafeArea(Vec2 drawable) const = 0;
  virtual void OpenURL(const std::string& url, const Log& log) = 0;
  // Where the game's own pages are (Backend::PagesBase), asked once at the start; empty, and
  // a log line, when they are nowhere.
  virtual std::string PagesBase(const Log& log) = 0;
  virtual void WriteLog(const std::string& line) = 0;
  // The place's WebSockets: Boost.Beast off the frame thread in a process (platform/net/),
  // the browser's in a page.
  virtual std::unique_ptr<WebSocket> OpenWebSocket(const std::string& url) = 0;
  // The match server when nobody named one: the local server's address in a process, the
  // page's own origin in a page.
  virtual std::string DefaultPlayServer() const = 0;
  // A page's own address; a desktop process has none.
  virtual std::string PageAddress() const { return {}; }
};

}  // namespace pk
