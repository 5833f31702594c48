#pragma once
// The desktop's WebSockets, for the SDL and the headless backends: Boost.Beast over Asio, ws://
// and wss:// (OpenSSL: the server's certificate checked against the system's store and the
// host's name), every socket on one network thread that starts with the first of them. The
// frame thread only hands messages over and takes events; it never waits on the network. The
// service and its sockets belong to that one thread.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/websocket.hpp"

namespace pk {

// The match server of this machine (pipkings-server's default port), where the desktop build
// plays when no --server names another.
inline constexpr const char* LOCAL_PLAY_SERVER = "ws://127.0.0.1:8321/play";

struct BeastWebSocketOptions {
  // A PEM file of certificates to trust besides the system's store (a server of one's own
  // with a certificate of its own). Empty: the system's store alone.
  std::filesystem::path trustedCertificates;
  // Name lookup, connection, TLS and the upgrade together take at most this long.
  std::chrono::milliseconds connectTime{10000};
  // A link that brings nothing for half this time is pinged; one silent for all of it is
  // dropped, so a link that died without a word is noticed.
  std::chrono::milliseconds silentTime{20000};
};

class BeastWebSockets {
 public:
  explicit BeastWebSockets(BeastWebSocketOptions options = {});
  // Ends every socket still open (Closed: "the game is closing") and the network thread.
  // Sockets may outlive this: they send nothing more and poll their Closed.
  ~BeastWebSockets();
  BeastWebSockets(const BeastWebSockets&) = delete;
  BeastWebSockets& operator=(const BeastWebSockets&) = delete;

  std::unique_ptr<WebSocket> Open(const std::string& url);

  // Waits until a socket of these has an event to poll, or the time has passed; true in the
  // first case. For tests and tools that step frames faster than a network answers.
  bool WaitForEvent(std::chrono::milliseconds within);

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace pk
