#pragma once
// A TCP relay on loopback between room clients and a real pipkings-server, which a test can
// cut like a phone losing its network, and whose WebSocket frames it can repeat, hold back or
// drop: what a bad network or a confused client would do to the server's messages.

#include <memory>
#include <string>

namespace pk::testing {

class LinkProxy {
 public:
  explicit LinkProxy(unsigned short serverPort);
  ~LinkProxy();
  LinkProxy(const LinkProxy&) = delete;
  LinkProxy& operator=(const LinkProxy&) = delete;

  std::string url() const;  // ws://127.0.0.1:PORT/play

  // Cuts every connection through it now: both ends see their TCP connection end.
  void CutAll();
  // The next text message a client sends reaches the server, and then its connection is cut
  // before any answer can come back.
  void CutAfterNextClientMessage();
  // The next text message a client sends reaches the server twice.
  void RepeatNextClientMessage();
  // The next text message a client sends is passed on and a copy kept, which ReplayHeld
  // sends again later, on the same connection.
  void HoldCopyOfNextClientMessage();
  void ReplayHeld();
  // The next message from the server whose text contains `part` is not passed on.
  void DropNextServerMessage(std::string part);
  // Whether a frame was repeated, replayed or dropped as asked (waits for the network thread).
  bool Done();
  // Connections taken so far.
  int connections();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pk::testing
