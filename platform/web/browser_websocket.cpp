// The page's WebSockets (emscripten only): the browser's own, through emscripten/websocket.h.
// The browser hands its events to the page between frames; they wait in the socket until the
// frame polls them, as on the desktop.

#include "platform/websocket.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <cstdlib>
#include <vector>

namespace pk {

namespace {

// JavaScript: the house style's C++ formatting would break it ("===" is one operator there).
// clang-format off
EM_JS(int, pk_web_page_is_secure, (), { return location.protocol === "https:" ? 1 : 0; });

EM_JS(char*, pk_web_page_play_server, (), {
  const url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/play";
  const size = lengthBytesUTF8(url) + 1;
  const text = _malloc(size);
  stringToUTF8(url, text, size);
  return text;
});
// clang-format on

class BrowserSocket final : public WebSocket {
 public:
  explicit BrowserSocket(const std::string& url) {
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    socket_ = emscripten_websocket_new(&attributes);
    if (socket_ <= 0) {
      Closed("the browser cannot open a WebSocket", WEBSOCKET_ABNORMAL_CLOSE);
      return;
    }
    emscripten_websocket_set_onopen_callback(socket_, this, OnOpen);
    emscripten_websocket_set_onmessage_callback(socket_, this, OnMessage);
    emscripten_websocket_set_onclose_callback(socket_, this, OnClose);
  }

  ~BrowserSocket() override {
    if (socket_ <= 0) return;
    if (!closed_) emscripten_websocket_close(socket_, 1000, "");
    emscripten_websocket_delete(socket_);  // and its callbacks with it: none reaches us after
  }

  void Send(std::string text) override {
    if (closed_ || closing_) return;
    if (!open_) {
      unsent_.push_back(std::move(text));  // a WebSocket still connecting refuses to send
      return;
    }
    emscripten_websocket_send_utf8_text(socket_, text.c_str());
  }

  std::vector<WebSocketEvent> Poll() override {
    std::vector<WebSocketEvent> out;
    out.swap(events_);
    return out;
  }

  void Close() override {
    if (closed_ || closing_ || socket_ <= 0) return;
    closing_ = true;
    unsent_.clear();
    emscripten_websocket_close(socket_, 1000, "");  // its close event follows
  }

 private:
  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* self) {
    auto& s = *static_cast<BrowserSocket*>(self);
    s.open_ = true;
    s.events_.push_back({WebSocketEvent::Kind::Opened, {}, 0});
    for (const std::string& text : s.unsent_)
      emscripten_websocket_send_utf8_text(s.socket_, text.c_str());
    s.unsent_.clear();
    return EM_TRUE;
  }

  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
    auto& s = *static_cast<BrowserSocket*>(self);
    if (!e->isText || s.closed_) return EM_TRUE;  // the game speaks text
    std::size_t size = e->numBytes;
    if (size > 0 && e->data[size - 1] == 0) --size;  // the text comes with its NUL
    if (size > WEBSOCKET_MESSAGE_MAX) {
      s.Closed("a message longer than the game takes", 1009);
      emscripten_websocket_close(s.socket_, 1009, "message too big");
      return EM_TRUE;
    }
    s.events_.push_back({WebSocketEvent::Kind::Message,
                         std::string(reinterpret_cast<const char*>(e->data), size), 0});
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
    auto& s = *static_cast<BrowserSocket*>(self);
    std::string why = e->reason;
    if (why.empty())
      why =
          s.open_ ? (e->code == 1000 ? "closed" : "the link broke") : "no connection to the server";
    s.Closed(std::move(why), e->code);
    return EM_TRUE;
  }

  void Closed(std::string why, int code) {
    if (closed_) return;
    closed_ = true;
    unsent_.clear();
    events_.push_back({WebSocketEvent::Kind::Closed, std::move(why), code});
  }

  EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
  bool open_ = false, closing_ = false, closed_ = false;
  std::vector<std::string> unsent_;
  std::vector<WebSocketEvent> events_;
};

}  // namespace

// A page's sockets are each the browser's own: nothing is shared between them.
struct PlatformWebSockets::Impl {};

PlatformWebSockets::PlatformWebSockets() = default;
PlatformWebSockets::~PlatformWebSockets() = default;

// An address that does not parse, or ws:// from a page that came over HTTPS (which the browser
// forbids), gives a socket whose one event is Closed with why: the browser would throw on them.
std::unique_ptr<WebSocket> PlatformWebSockets::Open(const std::string& url) {
  const WebSocketUrlParse parsed = ParseWebSocketUrl(url);
  if (!parsed.url) return ClosedWebSocket("not a WebSocket address: " + parsed.error);
  if (!parsed.url->secure && pk_web_page_is_secure())
    return ClosedWebSocket("a page that came over HTTPS reaches only wss:// addresses");
  return std::make_unique<BrowserSocket>(url);
}

// The page's own origin: ws:// or wss:// as the page came (http or https), its host and port.
std::string PlatformWebSockets::DefaultPlayServer() {
  char* text = pk_web_page_play_server();
  std::string url = text;
  std::free(text);
  return url;
}

}  // namespace pk
