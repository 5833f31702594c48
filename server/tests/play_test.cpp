// pipkings-server as a real process: whole matches by scripted clients, seats that empty and
// come back, the page's folder over real HTTP, and a hostile client that changes nothing.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "core/random.hpp"
#include "rules/cpu_decision.hpp"
#include "server/tests/play_client.hpp"

namespace pk::server::testing {
namespace {

using namespace std::chrono_literals;
using wire::RefusalReason;

// Generous limits: these tests open hundreds of rooms from one address at full speed.
const std::vector<std::string> kFast = {"--opens-per-minute",    "100000",
                                        "--joins-per-minute",    "100000",
                                        "--messages-per-second", "100000"};

RefusalReason ExpectRefusal(PlayClient& c) { return Expect<wire::Refusal>(c).reason; }

TEST(PlayServer, TwoClientsPlayAThousandWholeMatches) {
  ServerProcess server(kFast);
  constexpr int kPairs = 4, kMatches = 250;
  std::atomic<int> played{0}, whiteWins{0};
  std::vector<std::string> faults(kPairs);
  std::vector<std::thread> pairs;
  for (int p = 0; p < kPairs; ++p) {
    pairs.emplace_back([&, p] {
      try {
        Random random(static_cast<std::uint32_t>(1000 + p));
        PlayClient a(server.port()), b(server.port());
        for (int m = 0; m < kMatches; ++m) {
          // The same two connections play every match: a seat ends with its match.
          Seat(a, b, static_cast<wire::FirstMove>(m % 3));
          const int winner = PlayToEnd(a, b, random.Range(0, 10), random);
          whiteWins += winner == 0;
          ++played;
        }
      } catch (const std::exception& e) {
        faults[p] = e.what();
      }
    });
  }
  for (std::thread& t : pairs) t.join();
  for (const std::string& f : faults) EXPECT_EQ(f, "");
  EXPECT_EQ(played, kPairs * kMatches);
  EXPECT_GT(whiteWins, 0);
  EXPECT_LT(whiteWins, played);
}

TEST(PlayServer, SeatsEmptyComeBackAndLose) {
  ServerProcess server({"--away-seconds", "2"});
  Random random(5);
  PlayClient a(server.port());
  auto b = std::make_unique<PlayClient>(server.port());
  Seat(a, *b, wire::FirstMove::First);
  PlayOne(a, *b, 3, random);
  const std::string room = b->room, token = b->token;
  b.reset();  // the friend's phone drops off
  EXPECT_FALSE(Expect<wire::Presence>(a).present);

  b = std::make_unique<PlayClient>(server.port());
  b->Send(wire::ResumeSeat{room, token});
  b->token = token;
  const wire::MatchView back = Expect<wire::MatchView>(*b);
  EXPECT_EQ(FormatMatchState(back.match), FormatMatchState(*a.match));
  EXPECT_TRUE(back.present[0] && back.present[1]);
  EXPECT_TRUE(Expect<wire::Presence>(a).present);
  PlayOne(a, *b, 3, random);  // and play goes on

  // A second connection resuming the same seat takes it: the older one is closed.
  auto again = std::make_unique<PlayClient>(server.port());
  again->Send(wire::ResumeSeat{room, token});
  Expect<wire::MatchView>(*again);
  EXPECT_TRUE(b->ClosedByServer());
  EXPECT_EQ(b->closeReason(), "resumed elsewhere");

  // Gone for longer than the server waits: the match is lost.
  again.reset();
  EXPECT_FALSE(Expect<wire::Presence>(a).present);
  const wire::MatchEnd end = Expect<wire::MatchEnd>(a, 5s);
  EXPECT_EQ(end.reason, wire::EndReason::Away);
  EXPECT_EQ(end.winner, a.side);
  // The result can still be fetched; the seat is not taken again.
  PlayClient late(server.port());
  late.Send(wire::ResumeSeat{room, token});
  const wire::MatchView result = Expect<wire::MatchView>(late);
  EXPECT_EQ(result.reason, wire::EndReason::Away);
  EXPECT_EQ(result.winner, a.side);

  // Giving up ends the match for both.
  PlayClient c(server.port()), d(server.port());
  Seat(c, d, wire::FirstMove::Random);
  c.Send(wire::GiveUp{c.token});
  for (PlayClient* p : {&c, &d}) {
    const wire::MatchEnd e = Expect<wire::MatchEnd>(*p);
    EXPECT_EQ(e.reason, wire::EndReason::GaveUp);
    EXPECT_EQ(e.winner, d.side);
  }
  c.Send(wire::GiveUp{c.token});  // the seat ended with the match
  EXPECT_EQ(ExpectRefusal(c), RefusalReason::NotSeated);
}

TEST(PlayServer, RoomsAndConnectionsThatNobodyUsesClose) {
  ServerProcess server({"--unjoined-seconds", "1", "--idle-seconds", "1"});
  PlayClient a(server.port());
  a.Send(wire::OpenRoom{wire::FirstMove::First});
  const std::string room = Expect<wire::Seated>(a).room;
  Expect<wire::MatchView>(a);
  const wire::MatchEnd end = Expect<wire::MatchEnd>(a, 5s);
  EXPECT_EQ(end.reason, wire::EndReason::Expired);
  EXPECT_EQ(end.winner, -1);
  PlayClient b(server.port());
  b.Send(wire::JoinRoom{room});
  EXPECT_EQ(ExpectRefusal(b), RefusalReason::NoRoom);
  // Neither holds a seat now: both are closed as idle.
  EXPECT_TRUE(a.ClosedByServer(5s));
  EXPECT_TRUE(b.ClosedByServer(5s));
  EXPECT_EQ(b.closeReason(), "idle");
}

TEST(PlayServer, OnlyAllowedPagesMayPlay) {
  ServerProcess server({"--origin", "https://friend.example"});
  EXPECT_THROW(PlayClient(server.port(), "https://evil.example"), std::exception);
  EXPECT_THROW(PlayClient(server.port(), "null"), std::exception);
  EXPECT_NO_THROW(PlayClient(server.port(), "https://friend.example"));
  EXPECT_NO_THROW(PlayClient(server.port(), "http://127.0.0.1:" + std::to_string(server.port())));
  EXPECT_NE(server.LogText().find("refused /play from origin 'https://evil.example'"),
            std::string::npos);
}

TEST(PlayServer, SpeaksTlsWithACertificate) {
  namespace asio = boost::asio;
  namespace beast = boost::beast;
  const std::string dir = TemporaryFolder("pk-tls");
  const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
      " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";
  std::ofstream(dir + "/index.html") << "<html></html>";
  ServerProcess server({"--cert", cert, "--key", key, "--web", dir});
  EXPECT_EQ(server.url().rfind("https://", 0), 0u) << server.url();

  asio::io_context io;
  asio::ssl::context tls(
      asio::ssl::context::tls_client);  // the test's own certificate: not checked
  const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), server.port());
  {
    beast::ssl_stream<asio::ip::tcp::socket> https(io, tls);
    https.next_layer().connect(at);
    https.handshake(asio::ssl::stream_base::client);
    beast::http::request<beast::http::empty_body> req(beast::http::verb::get, "/", 11);
    req.set(beast::http::field::host, "127.0.0.1");
    beast::http::write(https, req);
    beast::flat_buffer buffer;
    beast::http::response<beast::http::string_body> res;
    beast::http::read(https, buffer, res);
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res.body(), "<html></html>");
  }
  beast::websocket::stream<beast::ssl_stream<asio::ip::tcp::socket>> wss(io, tls);
  beast::get_lowest_layer(wss).connect(at);
  wss.next_layer().handshake(asio::ssl::stream_base::client);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  wss.set_option(
      beast::websocket::stream_base::decorator([host](beast::websocket::request_type& r) {
        r.set(beast::http::field::origin, "https://" + host);
      }));
  wss.handshake(host, "/play");
  wss.write(asio::buffer(wire::FormatClientMessage(wire::OpenRoom{wire::FirstMove::Second})));
  beast::flat_buffer buffer;
  wss.read(buffer);
  const auto opened = wire::ParseServerMessage(beast::buffers_to_string(buffer.data()));
  ASSERT_TRUE(opened) << opened.error;
  EXPECT_EQ(std::get<wire::Seated>(*opened.message).side, 1);
  std::filesystem::remove_all(dir);
}

// ---- The page's folder over HTTP --------------------------------------------------------

// Sends raw bytes, returns all the server answers until it closes or a second passes.
std::string Raw(unsigned short port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "no connection";
  timeval tv{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  char buf[4096];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
    answer.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return answer;
}

std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

TEST(PlayServer, ServesThePageAndNothingOutsideIt) {
  const std::string base = TemporaryFolder("pk-page");
  const std::string page = base + "/page";
  std::filesystem::create_directory(page);
  std::ofstream(page + "/index.html") << "<html><script>start()</script></html>";
  std::ofstream(page + "/game.wasm") << "wasm";
  std::ofstream(base + "/secret.txt") << "secret";
  std::filesystem::create_symlink(base + "/secret.txt", page + "/link.txt");
  ServerProcess server({"--web", page});
  const unsigned short port = server.port();
  const auto get = [port](const std::string& target) {
    return Raw(port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  };

  const std::string index = get("/");
  EXPECT_EQ(Status(index), "HTTP/1.1 200 OK");
  EXPECT_NE(index.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(index.find("X-Content-Type-Options: nosniff"), std::string::npos);
  EXPECT_NE(index.find("Content-Security-Policy: default-src 'self';"), std::string::npos);
  EXPECT_NE(index.find("start()"), std::string::npos);
  EXPECT_NE(get("/game.wasm").find("Content-Type: application/wasm"), std::string::npos);

  for (const char* trick :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2e%2fsecret.txt", "/..%2fsecret.txt",
        "/..%5csecret.txt", "/..\\secret.txt", "/%252e%252e/secret.txt", "/index.html%00",
        "//secret.txt", "/./index.html", "http://x/../secret.txt"}) {
    const std::string answer = get(trick);
    EXPECT_EQ(Status(answer), "HTTP/1.1 400 Bad Request") << trick;
    EXPECT_EQ(answer.find("secret\n"), std::string::npos) << trick;
  }
  EXPECT_EQ(Status(get("/link.txt")), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Status(get("/missing.js")), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Status(get("/play")), "HTTP/1.1 426 Upgrade Required");
  EXPECT_EQ(Status(Raw(port, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello")),
            "HTTP/1.1 413 Payload Too Large");
  EXPECT_EQ(Status(Raw(port, "DELETE / HTTP/1.1\r\nHost: x\r\n\r\n")),
            "HTTP/1.1 405 Method Not Allowed");
  EXPECT_EQ(Status(Raw(port, "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') +
                                 "\r\n\r\n")),
            "HTTP/1.1 431 Request Header Fields Too Large");
  EXPECT_EQ(Status(Raw(port, "NOT HTTP AT ALL\r\n\r\n")), "HTTP/1.1 400 Bad Request");
  // Keep-alive: two requests on one connection, two answers.
  const std::string two = Raw(port,
                              "HEAD / HTTP/1.1\r\nHost: x\r\n\r\nGET /game.wasm HTTP/1.1\r\nHost: "
                              "x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(two.find("HTTP/1.1 200 OK"), 0u);
  EXPECT_NE(two.find("HTTP/1.1 200 OK", 10), std::string::npos);
  EXPECT_NE(server.LogText().find("refused the path '/../secret.txt'"), std::string::npos);
  std::filesystem::remove_all(base);
}

// ---- A hostile client ---------------------------------------------------------------------

TEST(PlayServer, AHostileClientChangesNoMatchAndStopsNoServer) {
  // The players' pace allows the match's last turns played at the machine's speed.
  ServerProcess server({"--messages-per-second", "50"});
  Random random(11);
  PlayClient a(server.port()), b(server.port());
  Seat(a, b, wire::FirstMove::First);
  PlayOne(a, b, 5, random);
  const std::string before = FormatMatchState(*a.match);
  PlayClient& mover = Mover(a, b);
  PlayClient& waiter = &mover == &a ? b : a;

  PlayClient h(server.port());
  // Malformed text of every kind.
  for (const std::string& text :
       {std::string("{"), std::string("[]"), std::string("null"), std::string(R"({"type":"step"})"),
        std::string(R"({"type":"open","first":"first","x":1})"),
        std::string(R"({"type":"open","first":"first"}{"type":"open"})")}) {
    h.SendText(text);
    EXPECT_EQ(ExpectRefusal(h), RefusalReason::Malformed) << text;
  }
  h.SendBinary(std::string("\x00\x01", 2));
  EXPECT_EQ(ExpectRefusal(h), RefusalReason::Malformed);
  // No seat: nothing to step with, whatever token it names.
  h.Send(StepOf(mover, {0, 0}, {0, 0}));
  EXPECT_EQ(ExpectRefusal(h), RefusalReason::NotSeated);
  h.Send(wire::JoinRoom{a.room});
  EXPECT_EQ(ExpectRefusal(h), RefusalReason::RoomFull);
  h.Send(wire::ResumeSeat{a.room, std::string(32, 'a')});
  EXPECT_EQ(ExpectRefusal(h), RefusalReason::BadToken);
  h.Send(wire::JoinRoom{"333333"});
  EXPECT_EQ(ExpectRefusal(h), RefusalReason::NoRoom);
  std::this_thread::sleep_for(1500ms);  // let the pace allowance fill again

  // A seat of its own, and a token of the match's (a foreign seat's) in its step.
  h.Send(wire::OpenRoom{wire::FirstMove::First});
  Expect<wire::Seated>(h);
  Expect<wire::MatchView>(h);
  wire::StepRequest foreign = StepOf(mover, {0, 0}, {0, 0});
  h.Send(foreign);
  EXPECT_EQ(ExpectRefusal(h), RefusalReason::BadToken);
  h.Send(wire::GiveUp{mover.token});
  EXPECT_EQ(ExpectRefusal(h), RefusalReason::BadToken);

  // The players themselves: out of turn, with the other's token, and an illegal move.
  waiter.Send(StepOf(waiter, {0, 0}, {0, 1}));
  EXPECT_EQ(ExpectRefusal(waiter), RefusalReason::NotYourTurn);
  wire::StepRequest stolen = StepOf(mover, {0, 0}, {0, 1});
  waiter.Send(stolen);
  EXPECT_EQ(ExpectRefusal(waiter), RefusalReason::BadToken);
  for (int x = 0; x < TILE_X; ++x) {
    const GridPos from{x, 0};
    for (const GridPos to : {GridPos{x, 0}, GridPos{x, 4}}) {
      if (mover.match->Check({from, to}) == StepRefusal::None) continue;
      mover.Send(StepOf(mover, from, to));
      EXPECT_EQ(ExpectRefusal(mover), RefusalReason::Illegal);
    }
  }
  EXPECT_EQ(FormatMatchState(*a.match), before);

  // A step, then the same step again: applied once, the repeat answered with the state.
  const CpuChoice choice = DecideCpuMove(*mover.match, 4, random);
  const wire::StepRequest step = StepOf(mover, choice.die->Pos, choice.tile);
  mover.Send(step);
  ReadUntil<wire::AppliedStep>(a);
  ReadUntil<wire::AppliedStep>(b);
  mover.Send(step);
  const wire::MatchView now = Expect<wire::MatchView>(mover);
  EXPECT_EQ(FormatMatchState(now.match), FormatMatchState(*waiter.match));

  // Text frames that are no UTF-8, or too large: the connection goes; too many: refused, then
  // closed.
  PlayClient notText(server.port());
  notText.SendText("\xff\xfe");
  EXPECT_TRUE(notText.ClosedByServer());
  PlayClient big(server.port());
  big.SendText(R"({"type":"join","room":")" + std::string(5000, 'A') + "\"}");
  EXPECT_TRUE(big.ClosedByServer());
  // The close wants a hundred messages over the pace in a row: a client the machine holds up
  // now and then earns a token back between two of them, so a few floods may be needed.
  bool tooFast = false;
  std::string closed;
  for (int attempt = 0; attempt < 10 && closed.empty(); ++attempt) {
    PlayClient flood(server.port());
    for (int i = 0; i < 600; ++i) flood.SendText(R"({"type":"join","room":"333333"})");
    while (auto m = flood.Next(5s))
      if (auto* r = std::get_if<wire::Refusal>(&*m))
        tooFast = tooFast || r->reason == RefusalReason::TooFast;
    closed = flood.closeReason();
  }
  EXPECT_TRUE(tooFast);
  EXPECT_EQ(closed, "too many messages");

  // Nothing of it reached the match, and the server plays on.
  EXPECT_FALSE(waiter.Next(200ms).has_value()) << "the friend heard of something";
  PlayToEnd(a, b, 6, random);
  // The flood used up the address's join attempts for the minute; rooms still open.
  PlayClient fresh(server.port());
  fresh.Send(wire::JoinRoom{"333333"});
  EXPECT_EQ(ExpectRefusal(fresh), RefusalReason::TooManyJoins);
  fresh.Send(wire::OpenRoom{wire::FirstMove::Second});
  EXPECT_EQ(Expect<wire::Seated>(fresh).side, 1);
  EXPECT_NE(server.LogText().find("refused bad_token"), std::string::npos);
  EXPECT_EQ(server.LogText().find(mover.token), std::string::npos) << "a token in the log";
}

}  // namespace
}  // namespace pk::server::testing
