#pragma once
// The page's WebSockets (a browser build only): the browser's own, through
// emscripten/websocket.h. The browser hands its events to the page between frames; they wait in
// the socket until the frame polls them, as on the desktop.

#include <memory>
#include <string>

#include "platform/websocket.hpp"

namespace pk::web {

// A socket to `url`. An address that does not parse, or ws:// from a page that came over
// HTTPS (which the browser forbids), gives a socket whose one event is Closed with why.
std::unique_ptr<WebSocket> OpenBrowserWebSocket(const std::string& url);

// The page's own match server: ws:// or wss:// as the page came (http or https), the page's
// host and port, and /play.
std::string PagePlayServerUrl();

}  // namespace pk::web
