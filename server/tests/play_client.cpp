/*
 * Starts the server and Redis as child processes, waits until each can be used, and plays matches
 * over WebSocket connections that block with a time limit. A server's first output line gives the
 * port that a PlayClient connects to. Next takes messages off the connection, and Read passes them
 * to Follow, which keeps the client's room, token, side and match copy. The match helpers choose
 * steps from those copies and compare what both seats were sent. What goes wrong in them is thrown
 * as a runtime_error, which fails the test.
 */
#include "server/tests/play_client.hpp"

#include "rules/cpu_decision.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace pk::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// ---- Processes --------------------------------------------------------------------------

Process::Process(std::vector<std::string> argv, const std::string& log) {
  int pipeFds[2];
  // With O_CLOEXEC both ends close in the child at exec; the copy that dup2 makes on standard
  // output does not carry the flag and stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    // Had the parent died between fork and prctl, its death signal would never come; a changed
    // parent id shows that.
    if (getppid() != parent) _exit(127);
    dup2(pipeFds[1], STDOUT_FILENO);
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (logFd >= 0) dup2(logFd, STDERR_FILENO);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, which must not run twice.
    _exit(127);
  }
  // While the parent held a write end, read would never report the end of the output after the
  // child died.
  close(pipeFds[1]);
  out_ = pipeFds[0];
}

Process::~Process() {
  if (!reaped_) {
    Kill(SIGKILL);
    Wait();
  }
  if (out_ >= 0) close(out_);
}

std::string Process::FirstLine(std::chrono::milliseconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("no line from the process in time");
    pollfd p{out_, POLLIN, 0};
    // Zero is a timeout and a negative result may be a signal's interruption; either way the loop
    // works out the time left and throws once there is none.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    // Reading byte by byte leaves whatever follows the newline in the pipe.
    const ssize_t n = read(out_, &c, 1);
    if (n <= 0) throw std::runtime_error("the process ended before writing a line");
    if (c == '\n') return line;
    line += c;
  }
}

void Process::Kill(int signal) {
  // Once the child is reaped the system may give its pid to another process, so no signal is sent
  // then.
  if (!reaped_ && pid_ > 0) kill(pid_, signal);
}

int Process::Wait() {
  if (reaped_) return 0;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

unsigned short FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address has port 0, so the kernel picks a free port, which getsockname then reads back.
  // The port is given up again at close, so the caller should bind it soon.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

std::string TemporaryFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

ServerProcess::ServerProcess(std::vector<std::string> options, const std::string& name) {
  log_ = TemporaryFolder("pk-" + name) + "/server.log";
  std::vector<std::string> argv{PK_SERVER_BINARY, "--port", "0", "--threads", "2"};
  argv.insert(argv.end(), options.begin(), options.end());
  process_ = std::make_unique<Process>(argv, log_);
  try {
    url_ = process_->FirstLine();
  } catch (const std::exception& e) {
    // The process ended early or stayed silent, and its standard error usually says why. Throwing
    // here also destroys process_, which kills and reaps the child.
    throw std::runtime_error(std::string(e.what()) + "; the server's log:\n" + LogText());
  }
  port_ = static_cast<unsigned short>(std::stoi(url_.substr(url_.rfind(':') + 1)));
}

std::string ServerProcess::LogText() const {
  std::ifstream in(log_);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

RedisProcess::RedisProcess() {
  dir_ = TemporaryFolder("pk-redis");
  port_ = FreePort();
  process_ = std::make_unique<Process>(
      std::vector<std::string>{"redis-server", "--port", std::to_string(port_), "--bind",
                               "127.0.0.1", "--save", "", "--appendonly", "no", "--dir", dir_,
                               "--daemonize", "no", "--loglevel", "warning"},
      dir_ + "/redis.log");
  // Ready once it takes a connection.
  for (int i = 0; i < 200; ++i) {
    // Each try uses a new socket, since one whose connect failed cannot be relied on for another.
    // 200 tries with 25 ms between them allow about five seconds.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (up) return;
    usleep(25000);
  }
  throw std::runtime_error("redis-server did not start (is it installed? scripts/deps.sh --test)");
}

RedisProcess::~RedisProcess() {
  // Redis must have ended before its folder goes, as it works there and its log is in it.
  process_.reset();
  std::filesystem::remove_all(dir_);
}

// ---- The client -------------------------------------------------------------------------

struct PlayClient::Impl {
  // Declared before ws, which is built on it and must be destroyed first.
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;
  bool open = false;
  // A read started by one Next may finish in a later one: a wait that runs out leaves it
  // going, so the stream is never cut mid-frame.
  bool reading = false, read = false;
  beast::error_code readError;

  // Runs the io_context until `done` or the time is up.
  template <class Done>
  void RunUntil(Done done, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done() && std::chrono::steady_clock::now() < end) {
      // An io_context that ran out of work stays stopped, and run_one_for would return at once
      // without this.
      io.restart();
      io.run_one_for(std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now()));
    }
  }

  void Write(const std::string& bytes, bool text) {
    if (!open) return;
    bool done = false;
    ws.text(text);
    // The handler drops the error, so a broken connection shows only at the next read. A read left
    // pending by Next may also finish while this waits; its flags keep the message for the next
    // call.
    ws.async_write(asio::buffer(bytes),
                   [&done](const beast::error_code&, std::size_t) { done = true; });
    RunUntil([&done] { return done; }, std::chrono::seconds(10));
  }
};

PlayClient::PlayClient(unsigned short port, const std::string& origin)
    : impl_(std::make_unique<Impl>()) {
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  impl_->ws.next_layer().connect(endpoint);
  if (!origin.empty())
    impl_->ws.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& req) { req.set(beast::http::field::origin, origin); }));
  // Throws when the server refuses the upgrade, which is how a test sees a disallowed origin. The
  // Origin header must be set before this, as it travels in the upgrade request.
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), "/play");
  impl_->open = true;
}

PlayClient::~PlayClient() {
  // Errors go into ec because the server may have closed the socket already. No WebSocket close
  // frame is sent, so to the server this looks like a dropped connection.
  beast::error_code ec;
  impl_->ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
  impl_->ws.next_layer().close(ec);
}

void PlayClient::Send(const wire::ClientMessage& message) {
  SendText(wire::FormatClientMessage(message));
}

void PlayClient::SendText(const std::string& text) { impl_->Write(text, true); }

void PlayClient::SendBinary(const std::string& bytes) { impl_->Write(bytes, false); }

std::optional<wire::ServerMessage> PlayClient::Next(std::chrono::milliseconds within) {
  Impl& c = *impl_;
  if (!c.open) return std::nullopt;
  // A stream allows one read at a time, so a read left pending by an earlier call is waited for
  // again. The buffer is emptied only when a new read starts, since a pending one is still filling
  // it.
  if (!c.reading) {
    c.reading = true;
    c.read = false;
    c.buffer.consume(c.buffer.size());
    c.ws.async_read(c.buffer, [&c](const beast::error_code& ec, std::size_t) {
      c.read = true;
      c.readError = ec;
    });
  }
  c.RunUntil([&c] { return c.read; }, within);
  if (!c.read) return std::nullopt;
  c.reading = false;
  if (c.readError) {
    // Only a close frame carries a reason; after a cut connection closeReason_ stays empty.
    if (c.readError == websocket::error::closed)
      closeReason_ = std::string(c.ws.reason().reason.c_str());
    c.open = false;
    return std::nullopt;
  }
  const std::string text = beast::buffers_to_string(c.buffer.data());
  wire::ServerParse parsed = wire::ParseServerMessage(text);
  if (!parsed)
    throw std::runtime_error("the server sent what does not parse: " + parsed.error + ": " + text);
  return std::move(*parsed.message);
}

bool PlayClient::ClosedByServer(std::chrono::milliseconds within) {
  // Messages that arrive meanwhile are dropped without Follow, so the client's match copy may fall
  // behind. A read error of another kind counts as closed too.
  const auto end = std::chrono::steady_clock::now() + within;
  while (impl_->open && std::chrono::steady_clock::now() < end)
    Next(std::chrono::duration_cast<std::chrono::milliseconds>(end -
                                                               std::chrono::steady_clock::now()));
  return !impl_->open;
}

bool PlayClient::Follow(const wire::ServerMessage& message) {
  if (const auto* s = std::get_if<wire::Seated>(&message)) {
    room = s->room;
    token = s->token;
    side = s->side;
  } else if (const auto* v = std::get_if<wire::MatchView>(&message)) {
    match = v->match;
    side = v->you;
  } else if (const auto* a = std::get_if<wire::AppliedStep>(&message)) {
    // A step that comes before any match view is false as well, as there is no copy to apply it
    // to.
    return match && wire::ApplyStep(*match, *a);
  }
  return true;
}

// ---- A match between two clients --------------------------------------------------------

wire::ServerMessage Read(PlayClient& c, std::chrono::milliseconds within) {
  std::optional<wire::ServerMessage> m = c.Next(within);
  if (!m) throw std::runtime_error("no message in time (closed: '" + c.closeReason() + "')");
  if (!c.Follow(*m))
    throw std::runtime_error("an applied step that does not follow the client's copy");
  return *m;
}

void Seat(PlayClient& a, PlayClient& b, wire::FirstMove first) {
  a.Send(wire::OpenRoom{first});
  // Expect runs Follow on the message, which is what fills a.room for the join below.
  Expect<wire::Seated>(a);
  Expect<wire::MatchView>(a);
  b.Send(wire::JoinRoom{a.room});
  Expect<wire::Seated>(b);
  Expect<wire::MatchView>(b);
  if (!Expect<wire::Presence>(a).present)
    throw std::runtime_error("the opener heard the friend leave");
  // The sides must be 0 and 1 in either order: with b on 1, a must be on 0.
  if (FormatMatchState(*a.match) != FormatMatchState(*b.match) || a.side != 1 - b.side)
    throw std::runtime_error("the two seats see different rooms");
}

PlayClient& Mover(PlayClient& a, PlayClient& b) { return a.match->nowPlayer() == a.side ? a : b; }

wire::StepRequest StepOf(const PlayClient& c, GridPos from, GridPos to) {
  // The version is that of the client's own copy, so a client that is behind sends an old one.
  return {c.token, c.match->version(), from, to};
}

void PlayOne(PlayClient& a, PlayClient& b, int level, Random& random) {
  PlayClient& mover = Mover(a, b);
  const CpuChoice choice = DecideCpuMove(*mover.match, level, random);
  mover.Send(StepOf(mover, choice.die->Pos, choice.tile));
  // Sending leaves the mover's copy as it was; both copies advance only here, as each client reads
  // the server's answer.
  const wire::AppliedStep sa = ReadUntil<wire::AppliedStep>(a);
  const wire::AppliedStep sb = ReadUntil<wire::AppliedStep>(b);
  if (wire::FormatServerMessage(sa) != wire::FormatServerMessage(sb))
    throw std::runtime_error("the two seats were sent different steps");
}

int PlayToEnd(PlayClient& a, PlayClient& b, int level, Random& random) {
  while (!a.match->over()) PlayOne(a, b, level, random);
  // PlayOne has advanced both copies, so testing a's alone ends the loop. The end must be the very
  // next message on each connection, as Expect skips nothing.
  const wire::MatchEnd ea = Expect<wire::MatchEnd>(a), eb = Expect<wire::MatchEnd>(b);
  if (ea.winner != a.match->Winner() || eb.winner != ea.winner ||
      ea.reason != wire::EndReason::Rules || eb.reason != ea.reason)
    throw std::runtime_error("the end disagrees with the match");
  if (FormatMatchState(*a.match) != FormatMatchState(*b.match))
    throw std::runtime_error("the two seats ended in different positions");
  return ea.winner;
}

}  // namespace pk::server::testing
