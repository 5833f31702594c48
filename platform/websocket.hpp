#pragma once
// A WebSocket as the game sees it, whatever carries it (Boost.Beast on its own thread on the
// desktop, the browser's WebSocket in a page): open one with Backend::OpenWebSocket(url), send
// text, and once a frame, on the frame thread, poll what happened since the last poll.
//
//   std::unique_ptr<WebSocket> ws = app.backend().OpenWebSocket("ws://127.0.0.1:8321/play");
//   ws->Send(R"({"type":"open","first":"first"})");   // goes out once it is open
//   for (const WebSocketEvent& e : ws->Poll()) ...      // Opened, Message..., Closed
//
// Nothing here blocks on the network. Every socket reports exactly one Closed, last: after a
// refused or failed connection (no Opened before it), the server's close, a broken link, or
// Close. Dropping the socket closes it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pk {

struct WebSocketEvent {
  enum class Kind {
    Opened,   // the upgrade is done: messages flow
    Message,  // a text message from the server
    Closed,   // the end: nothing comes after it, and what is sent is dropped
  };
  Kind kind = Kind::Message;
  // Message: its text. Closed: why, in English, for the log ("connection refused", the
  // server's close reason, "certificate verify failed", ...).
  std::string text;
  // Closed: the close code the server sent (1000 a normal close), or 1006 when the link ended
  // without one (refused, broken, timed out, closed here before it opened).
  int closeCode = 0;
};

// The close code of a link that ended without a close frame.
constexpr int WEBSOCKET_ABNORMAL_CLOSE = 1006;

class WebSocket {
 public:
  virtual ~WebSocket() = default;
  // A text message; queued while the socket opens, dropped once it is closing.
  virtual void Send(std::string text) = 0;
  // Everything since the last poll, oldest first.
  virtual std::vector<WebSocketEvent> Poll() = 0;
  // A normal close (1000); Closed follows.
  virtual void Close() = 0;
};

// Largest message a socket takes from a server; a longer one closes the link (1009).
constexpr std::size_t WEBSOCKET_MESSAGE_MAX = 64 * 1024;

// ws://HOST[:PORT]/PATH or wss://, as a socket reads it.
struct WebSocketUrl {
  bool secure = false;      // wss: TLS, the server's certificate checked
  std::string host;         // a name or an address; IPv6 without its brackets
  unsigned short port = 0;  // 80 or 443 when the address names none
  std::string target;       // path and query, "/" at least
  // host[:port] as the Host header gives it (brackets round IPv6, the port unless default).
  std::string HostHeader() const;
};

struct WebSocketUrlParse {
  std::optional<WebSocketUrl> url;  // set exactly when the address is good
  std::string error;                // otherwise what is wrong with it
};

// Strict: the scheme ws or wss, a host of letters, digits, '-' and '.' (or an IPv6 address in
// brackets), an optional port 1..65535, a path; no user name, no fragment, no spaces or
// control characters, at most 2048 characters.
WebSocketUrlParse ParseWebSocketUrl(std::string_view text);

// A socket that never opens: its one event is Closed with `why` (a backend with no network,
// an address that does not parse).
std::unique_ptr<WebSocket> ClosedWebSocket(std::string why);

// The sockets of the platform the game was built for, as the SDL backend opens them: Boost.Beast
// on a thread of its own on the desktop (platform/net/), the browser's in a page (platform/web/).
// Each of those libraries defines this; the build links the one of its platform.
class PlatformWebSockets {
 public:
  PlatformWebSockets();
  ~PlatformWebSockets();
  PlatformWebSockets(const PlatformWebSockets&) = delete;
  PlatformWebSockets& operator=(const PlatformWebSockets&) = delete;

  std::unique_ptr<WebSocket> Open(const std::string& url);
  // The match server when nobody named one: the local server's address on the desktop, the
  // page's own origin in a page.
  static std::string DefaultPlayServer();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pk
