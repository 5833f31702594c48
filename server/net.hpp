#pragma once
// The server's sockets: HTTP for the page's files, WebSocket at /play for the match, plain or
// over TLS. Connections are spread over one io_context a thread (each run by one thread, so a
// connection's handlers never race); rooms meet through the store, not through threads.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/player.hpp"
#include "server/web_files.hpp"

namespace pk::server {

struct NetSettings {
  std::string address = "127.0.0.1";
  unsigned short port = 8321;
  int threads = 1;
  // Page origins allowed to open /play, besides the server's own ("http://HOST" as the
  // request names it).
  std::vector<std::string> origins;
  std::string certFile, keyFile;  // both set: every connection speaks TLS
};

class Server {
 public:
  Server(PlayContext& play, const WebRoot& web, NetSettings settings);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens; throws std::runtime_error with a message saying why it cannot.
  void Listen();
  // The port listened on (the one chosen when the settings asked for 0).
  unsigned short port() const { return port_; }
  // Runs the threads until Stop; returns when they have ended.
  void Run();
  // From any thread or a signal handler's io_context.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  unsigned short port_ = 0;
};

}  // namespace pk::server
