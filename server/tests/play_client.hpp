#pragma once
// What the server tests drive: real pipkings-server and redis-server processes, and a small
// blocking WebSocket client that speaks the online messages and keeps its own copy of the match.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/random.hpp"
#include "rules/match_state.hpp"
#include "wire/messages.hpp"

namespace pk::server::testing {

// A child process, killed (SIGKILL unless stopped before) when this goes.
class Process {
 public:
  // Starts argv[0] with the arguments; its standard error goes to `log` (a file), its
  // standard output is read by FirstLine.
  Process(std::vector<std::string> argv, const std::string& log);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // The first line the process writes on standard output, within the time.
  std::string FirstLine(std::chrono::milliseconds within = std::chrono::seconds(20));
  void Kill(int signal);
  // Waits for it to end; its exit status (or 128 + signal).
  int Wait();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
};

// A port nobody listens on just now.
unsigned short FreePort();
// A new empty folder under the system's temporary folder.
std::string TemporaryFolder(const std::string& stem);

// A pipkings-server on loopback with the given extra options; url() is what it printed.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> options = {}, const std::string& name = "server");
  const std::string& url() const { return url_; }
  unsigned short port() const { return port_; }
  Process& process() { return *process_; }
  const std::string& log() const { return log_; }
  // The log's text so far.
  std::string LogText() const;

 private:
  std::string log_, url_;
  unsigned short port_ = 0;
  std::unique_ptr<Process> process_;
};

class RedisProcess {
 public:
  RedisProcess();
  ~RedisProcess();
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  pid_t pid() const { return process_->pid(); }

 private:
  std::string dir_;
  unsigned short port_ = 0;
  std::unique_ptr<Process> process_;
};

// A blocking client of /play. Every wait is bounded; a message that does not parse fails the
// test that reads it.
class PlayClient {
 public:
  PlayClient(unsigned short port, const std::string& origin = "");
  ~PlayClient();
  PlayClient(const PlayClient&) = delete;
  PlayClient& operator=(const PlayClient&) = delete;

  void Send(const wire::ClientMessage& message);
  void SendText(const std::string& text);
  void SendBinary(const std::string& bytes);
  // The next message, or nullopt when the connection ended or none came in time.
  std::optional<wire::ServerMessage> Next(
      std::chrono::milliseconds within = std::chrono::seconds(10));
  // Reads until a message of type T comes; the ones before it are dropped.
  template <class T>
  std::optional<T> Await(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
      auto m = Next(std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now()));
      if (!m) return std::nullopt;
      if (auto* t = std::get_if<T>(&*m)) return *t;
    }
    return std::nullopt;
  }
  // Whether the server has closed the connection (reads until it does, within the time).
  bool ClosedByServer(std::chrono::milliseconds within = std::chrono::seconds(10));
  // The close reason the server gave, once closed.
  const std::string& closeReason() const { return closeReason_; }

  // The seat and the match as this client knows them.
  std::string room, token;
  int side = -1;
  std::optional<MatchState> match;
  // Remembers what a seat, state or applied step message says (the match kept with ApplyStep).
  // False when an applied step does not follow from the copy.
  bool Follow(const wire::ServerMessage& message);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string closeReason_;
};

// ---- A match between two clients --------------------------------------------------------

// Reads one message and keeps the client's copy in step; throws when none comes in time or
// an applied step does not follow the copy.
wire::ServerMessage Read(PlayClient& c,
                         std::chrono::milliseconds within = std::chrono::seconds(10));

// Reads until a T comes (throws on a refusal on the way).
template <class T>
T ReadUntil(PlayClient& c, std::chrono::milliseconds within = std::chrono::seconds(10)) {
  for (;;) {
    wire::ServerMessage m = Read(c, within);
    if (auto* t = std::get_if<T>(&m)) return *t;
    if (auto* r = std::get_if<wire::Refusal>(&m))
      throw std::runtime_error(std::string("refused: ") + wire::RefusalReasonName(r->reason) +
                               ": " + r->text);
  }
}

// The next message, which must be a T.
template <class T>
T Expect(PlayClient& c, std::chrono::milliseconds within = std::chrono::seconds(10)) {
  wire::ServerMessage m = Read(c, within);
  if (auto* t = std::get_if<T>(&m)) return *t;
  throw std::runtime_error("another message than expected: " + wire::FormatServerMessage(m));
}

// a opens, b joins; both hold the opening, and a has heard b come.
void Seat(PlayClient& a, PlayClient& b, wire::FirstMove first);
// The client whose side is to move.
PlayClient& Mover(PlayClient& a, PlayClient& b);
wire::StepRequest StepOf(const PlayClient& c, GridPos from, GridPos to);
// One step chosen by the CPU at `level` for the side to move; both clients read it.
void PlayOne(PlayClient& a, PlayClient& b, int level, Random& random);
// Plays to the end; both must be told the same winner, the one their copies name.
int PlayToEnd(PlayClient& a, PlayClient& b, int level, Random& random);

}  // namespace pk::server::testing
