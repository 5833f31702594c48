// The desktop's WebSockets on a real pipkings-server: messages both ways, the server's close
// with its reason, links refused or never answered, TLS with the certificate checked, and an
// end that leaves no thread behind.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/beast_websocket.hpp"
#include "server/tests/play_client.hpp"
#include "wire/messages.hpp"

namespace pk {
namespace {

using namespace std::chrono_literals;
using Kind = WebSocketEvent::Kind;
using server::testing::ServerProcess;
using server::testing::TemporaryFolder;

using Events = std::vector<WebSocketEvent>;

// Polls as a frame would, waiting for the network in between, until `done` holds for what
// came so far or the time is up.
Events PollUntil(BeastWebSockets& net, WebSocket& ws,
                 const std::function<bool(const Events&)>& done,
                 std::chrono::milliseconds within = 10s) {
  // What has been seen so far is handed to `done` before the first poll, so a condition that holds
  // on an empty list returns without polling. When time runs out the list comes back as it stands,
  // and the caller's assertions must tell the two ends apart.
  Events seen;
  const auto end = std::chrono::steady_clock::now() + within;
  while (!done(seen) && std::chrono::steady_clock::now() < end) {
    for (WebSocketEvent& e : ws.Poll()) seen.push_back(std::move(e));
    // The wait wakes for an event on any socket of `net`, so it may return with nothing for `ws`.
    // The 20 ms limit brings the loop back to its clock even when nothing arrives at all.
    if (!done(seen)) net.WaitForEvent(20ms);
  }
  return seen;
}

// Looking at the last event is enough, because a link pushes nothing after its Closed.
bool Closed(const Events& e) { return !e.empty() && e.back().kind == Kind::Closed; }

std::size_t Count(const Events& events, Kind kind) {
  return static_cast<std::size_t>(std::count_if(
      events.begin(), events.end(), [kind](const WebSocketEvent& e) { return e.kind == kind; }));
}

std::string Url(unsigned short port, const char* scheme = "ws", const char* host = "127.0.0.1") {
  return std::string(scheme) + "://" + host + ":" + std::to_string(port) + "/play";
}

// Linux lists one entry per thread of the process here, the calling thread included.
std::size_t Threads() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// A listener that takes connections into its backlog and never answers them.
class Silent {
 public:
  Silent() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // Zeroed, so the port is 0 and the kernel picks a free one; getsockname below reads back
    // which.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The kernel completes TCP connections for the backlog by itself. A client therefore connects,
    // and then waits in vain for the reply to its upgrade request.
    listen(fd_, 8);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Silent() { close(fd_); }
  unsigned short port() const { return port_; }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

TEST(BeastWebSocket, SpeaksWithARealServerAndClosesOnce) {
  ServerProcess server;
  BeastWebSockets net;
  std::unique_ptr<WebSocket> ws = net.Open(Url(server.port()));
  // Sent before the link is open: it goes out once it is.
  ws->Send(wire::FormatClientMessage(wire::OpenRoom{wire::FirstMove::First}));
  // Two messages are wanted, the seat and the first match state. Stopping on Closed as well lets a
  // failed link end the wait early instead of using up the ten seconds.
  const Events got = PollUntil(
      net, *ws, [](const Events& e) { return Count(e, Kind::Message) >= 2 || Closed(e); });
  // Fatal, since the lines below index events 0 to 2.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0].kind, Kind::Opened);
  const wire::ServerParse seated = wire::ParseServerMessage(got[1].text);
  ASSERT_TRUE(seated) << got[1].text;
  EXPECT_TRUE(std::holds_alternative<wire::Seated>(*seated.message));
  const wire::ServerParse state = wire::ParseServerMessage(got[2].text);
  ASSERT_TRUE(state) << got[2].text;
  EXPECT_TRUE(std::holds_alternative<wire::MatchView>(*state.message));

  // Close and Send are posted to the network thread in this order, so the link is already closing
  // when the text reaches it and Write drops it.
  ws->Close();
  ws->Send("after the close: dropped");
  // This list starts empty, so the counts below cover just what came after the first wait.
  const Events end = PollUntil(net, *ws, Closed);
  ASSERT_TRUE(Closed(end));
  EXPECT_EQ(end.back().closeCode, 1000);
  EXPECT_EQ(Count(end, Kind::Closed), 1u);
  EXPECT_EQ(Count(end, Kind::Message), 0u);
  // A false result also shows that the count of unpolled events is back at zero: every event
  // pushed has been taken.
  EXPECT_FALSE(net.WaitForEvent(100ms));  // nothing more
  EXPECT_TRUE(ws->Poll().empty());
}

TEST(BeastWebSocket, TheServersCloseCarriesItsCodeAndReason) {
  ServerProcess server({"--idle-seconds", "1"});
  BeastWebSockets net;
  struct Case {
    std::string send;
    int code;
    const char* reason;
  };
  // An empty `send` leaves the link silent, so the server's one-second idle limit ends it. The
  // other case is one byte over the wire limit, which brings 1009, the standard code for a message
  // too big. An empty reason means the text is not compared.
  const Case cases[] = {
      {"", 1008, "idle"},  // a connection that never takes a seat
      {std::string(wire::MESSAGE_MAX + 1, ' '), 1009, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<WebSocket> ws = net.Open(Url(server.port()));
    if (!c.send.empty()) ws->Send(c.send);
    const Events got = PollUntil(net, *ws, Closed);
    ASSERT_TRUE(Closed(got));
    // The link must open first: these are closes by the server on a working link, not failed
    // connections.
    EXPECT_EQ(got.front().kind, Kind::Opened);
    EXPECT_EQ(got.back().closeCode, c.code) << got.back().text;
    if (*c.reason) {
      EXPECT_EQ(got.back().text, c.reason);
    }
  }
}

TEST(BeastWebSocket, LinksRefusedOrNeverAnsweredCloseWithoutOpening) {
  BeastWebSocketOptions options;
  // Short enough to run out well inside PollUntil's own ten seconds, which the default connect
  // time would only equal.
  options.connectTime = 300ms;
  BeastWebSockets net(options);
  Silent silent;
  std::unique_ptr<WebSocket> refused = net.Open(Url(server::testing::FreePort()));
  std::unique_ptr<WebSocket> unanswered = net.Open(Url(silent.port()));
  // The address fails to parse, so Open returns a socket that is already closed and no link is
  // started for it.
  std::unique_ptr<WebSocket> malformed = net.Open("http://127.0.0.1/play");
  // The frame goes on while a link waits for its server.
  EXPECT_TRUE(unanswered->Poll().empty());

  struct Case {
    WebSocket* ws;
    const char* says;
  };
  // The first letter of "connection" is left out so that either capitalisation matches.
  for (const Case& c :
       {Case{refused.get(), "onnection refused"}, Case{unanswered.get(), "no answer in time"},
        Case{malformed.get(), "not a WebSocket address"}}) {
    SCOPED_TRACE(c.says);
    const Events got = PollUntil(net, *c.ws, Closed);
    // Exactly one event: no Opened before it, and no second Closed from the operations that are
    // aborted when the link is cut.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Kind::Closed);
    EXPECT_EQ(got[0].closeCode, WEBSOCKET_ABNORMAL_CLOSE);
    EXPECT_NE(got[0].text.find(c.says), std::string::npos) << got[0].text;
  }
}

TEST(BeastWebSocket, WssTrustsOnlyACheckedCertificateForItsName) {
  // The server's certificate names localhost and nothing else.
  const std::string dir = TemporaryFolder("pk-wss");
  const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  // The certificate is self-signed, so the same file can serve as the client's trust file. The key
  // has no passphrase, so the server can load it unattended.
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
      "-addext subjectAltName=DNS:localhost -keyout " +
      key + " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";
  ServerProcess server({"--cert", cert, "--key", key});

  struct Case {
    const char* what;
    std::string trusted;
    const char* host;
    bool opens;
    const char* says;
  };
  const Case cases[] = {
      {"trusted, its name", cert, "localhost", true, ""},
      {"the system's store alone", "", "localhost", false, "certificate verify failed"},
      {"trusted, another name", cert, "127.0.0.1", false, "certificate verify failed"},
      {"a trust file that is not there", dir + "/none.pem", "localhost", false, "no TLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BeastWebSocketOptions options;
    options.trustedCertificates = c.trusted;
    // A new service for each case, because the TLS context is built once, at a service's first wss
    // link, and kept with the certificates it loaded then.
    BeastWebSockets net(options);
    std::unique_ptr<WebSocket> ws = net.Open(Url(server.port(), "wss", c.host));
    ws->Send(wire::FormatClientMessage(wire::OpenRoom{wire::FirstMove::Second}));
    const Events got = PollUntil(
        net, *ws, [](const Events& e) { return Count(e, Kind::Message) > 0 || Closed(e); });
    ASSERT_FALSE(got.empty());
    if (c.opens) {
      EXPECT_EQ(got.front().kind, Kind::Opened);
      ASSERT_EQ(Count(got, Kind::Message), 1u);
      EXPECT_NE(got.back().text.find("\"opened\""), std::string::npos) << got.back().text;
    } else {
      // A refused certificate must stop the link before the upgrade, so the message queued above
      // is never sent.
      EXPECT_EQ(Count(got, Kind::Opened), 0u);
      ASSERT_TRUE(Closed(got));
      EXPECT_NE(got.back().text.find(c.says), std::string::npos) << got.back().text;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(BeastWebSocket, TheEndClosesEverySocketAndLeavesNoThread) {
  ServerProcess server;
  Silent silent;
  // Taken once the helper server and listener exist, so that whatever they start is part of the
  // baseline.
  const std::size_t before = Threads();
  auto net = std::make_unique<BeastWebSockets>();
  EXPECT_EQ(Threads(), before);  // no thread until a socket is opened
  std::unique_ptr<WebSocket> open = net->Open(Url(server.port()));
  std::unique_ptr<WebSocket> waiting = net->Open(Url(silent.port()));
  // Waiting for Opened makes sure the two links are in different states when the service goes.
  ASSERT_EQ(PollUntil(*net, *open, [](const Events& e) { return !e.empty(); }).front().kind,
            Kind::Opened);
  EXPECT_GT(Threads(), before);

  net.reset();  // as the app ends, with one link open and one still connecting
  // The count can be compared at once, without waiting, because the destructor joins the network
  // thread and then destroys the io_context.
  EXPECT_EQ(Threads(), before);
  for (WebSocket* ws : {open.get(), waiting.get()}) {
    // One poll is enough: the Closed was pushed before the thread was joined, and the handle
    // shares ownership of the inbox that holds it.
    const Events got = ws->Poll();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, Kind::Closed);
    EXPECT_EQ(got.back().text, "the game is closing");
    // The handle's weak pointer to the service has expired, so both calls return without posting
    // anything.
    ws->Send("nobody hears this");
    ws->Close();
    EXPECT_TRUE(ws->Poll().empty());
  }
}

}  // namespace
}  // namespace pk
