// The WebSocket addresses the game takes (--server, the page's origin): what each reads as,
// and what is refused before any socket tries it.

#include <gtest/gtest.h>

#include "platform/websocket.hpp"

namespace pk {
namespace {

// The cases fix the defaults: port 80 for ws and 443 for wss, and "/" for a missing path, placed
// before a query if there is one. The scheme may be in capitals, while the host keeps its case.
// IPv6 brackets are dropped from host but return in the Host header, which leaves out the scheme's
// default port even when the address spells it out.
TEST(WebSocketUrl, ReadsTheAddressesAServerHas) {
  struct Case {
    const char* text;
    bool secure;
    const char* host;
    unsigned short port;
    const char* target;
    const char* hostHeader;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:8321/play", false, "127.0.0.1", 8321, "/play", "127.0.0.1:8321"},
      {"wss://pipkings.example/play", true, "pipkings.example", 443, "/play", "pipkings.example"},
      {"WSS://Pipkings.Example:443/play", true, "Pipkings.Example", 443, "/play",
       "Pipkings.Example"},
      {"ws://host", false, "host", 80, "/", "host"},
      {"ws://host:80?x=1", false, "host", 80, "/?x=1", "host"},
      {"wss://[::1]:9000/play?a=b", true, "::1", 9000, "/play?a=b", "[::1]:9000"},
      {"ws://[2001:db8::7]/p", false, "2001:db8::7", 80, "/p", "[2001:db8::7]"},
      {"ws://my-host.lan:65535/", false, "my-host.lan", 65535, "/", "my-host.lan:65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const WebSocketUrlParse p = ParseWebSocketUrl(c.text);
    // Stops the test if there is no url, since the lines below dereference it.
    ASSERT_TRUE(p.url) << p.error;
    EXPECT_EQ(p.url->secure, c.secure);
    EXPECT_EQ(p.url->host, c.host);
    EXPECT_EQ(p.url->port, c.port);
    EXPECT_EQ(p.url->target, c.target);
    EXPECT_EQ(p.url->HostHeader(), c.hostHeader);
  }
}

// Ports 0 and 65536 are refused where 65535 is accepted above, and a leading zero is refused too.
// Each refusal must give no url together with a non-empty error.
TEST(WebSocketUrl, RefusesWhatIsNoWebSocketAddressWithAReason) {
  const char* bad[] = {
      "",
      "http://127.0.0.1:8321/play",  // not a WebSocket
      "ws:/127.0.0.1/play",
      "ws://",  // no host
      "ws://:8321/play",
      "ws://host:/play",  // a colon, no port
      "ws://host:0/play",
      "ws://host:65536/play",
      "ws://host:08321/play",
      "ws://host:12ab/play",
      "ws://user:secret@host/play",  // no user name
      "ws://host/play#here",         // no fragment
      "ws://ho st/play",
      "ws://host/pl\001ay",  // a control byte
      "ws://h\xc3\xa9st/play",
      "ws://host_name/play",
      "ws://-host/play",
      "ws://[::1/play",
      "ws://[]/play",
      "ws://[::1]x/play",
      "ws://[fe80::1%25eth0]/play",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    const WebSocketUrlParse p = ParseWebSocketUrl(text);
    EXPECT_FALSE(p.url);
    EXPECT_FALSE(p.error.empty());
  }
  // Every character here is allowed, so the length of 2055 is what gets it refused.
  EXPECT_FALSE(ParseWebSocketUrl("ws://h/" + std::string(2048, 'a')).url);
}

// Send on a closed socket is harmless and queues no event of its own. The first Poll hands over
// the single Closed event with the given reason, and the next Poll is empty, so a caller polling
// every frame hears of the closure once.
TEST(WebSocketUrl, ABackendWithoutANetworkSaysSoOnce) {
  std::unique_ptr<WebSocket> ws = ClosedWebSocket("no network in this backend");
  ws->Send("hello");
  const std::vector<WebSocketEvent> first = ws->Poll();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].kind, WebSocketEvent::Kind::Closed);
  EXPECT_EQ(first[0].closeCode, WEBSOCKET_ABNORMAL_CLOSE);
  EXPECT_EQ(first[0].text, "no network in this backend");
  EXPECT_TRUE(ws->Poll().empty());
}

}  // namespace
}  // namespace pk
