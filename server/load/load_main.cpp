// pipkings-server-load: thousands of rooms played against real pipkings-server processes on
// loopback, steps at a player's pace and in bursts, and what it cost: the step's round trip at
// p50 and p99, the server's CPU and its peak memory. Once with one server process (rooms in
// it), once with two on a redis-server (each room's players on different processes).
//
//   pipkings-server-load [--rooms N] [--seconds S] [--pace-ms MS] [--burst-every S]
//                        [--workers W] [--threads T] [--mode local|redis|both]
//
// A measurement, not a test: it prints figures and fails only when the runs cannot be made.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/random.hpp"
#include "rules/cpu_decision.hpp"
#include "server/tests/play_client.hpp"
#include "wire/messages.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace pk;

// Numbers from the command line pass through Number, which raises them to at least 1, so Measure
// can divide by workers.
struct Options {
  int rooms = 10000;
  int seconds = 60;
  int paceMs = 2000;    // a player's think time, drawn from 0.5..1.5 of this
  int burstEvery = 10;  // every this many seconds, every room waiting to move moves at once
  int workers = 4;      // client processes
  int threads = 2;      // each server's network threads
  std::string mode = "both";
};

// ---- A worker: rooms of two clients each, on one io_context -----------------------------

struct Samples {
  std::vector<std::uint32_t> pace, burst;  // round trips in microseconds
  // Refusals and failures count from the first connection on, matches only after "go".
  std::uint32_t refusals = 0, matches = 0, failures = 0;
};

class Worker;

struct Conn {
  explicit Conn(asio::io_context& io) : ws(io) {}
  websocket::stream<tcp::socket> ws;
  beast::flat_buffer buffer;
  // The front is the message being written; the rest wait for it. Adding at the back of a deque
  // leaves the front string where it is, so the write's buffer stays valid.
  std::deque<std::string> out;
  std::string token;
  int side = -1;
};

// Handlers keep references to a room and its connections across asynchronous calls, so each room
// lives behind a unique_ptr and is never moved.
struct Room {
  Room(asio::io_context& io, int i) : a(io), b(io), think(io), index(i) {}
  Conn a, b;  // a opens, b joins
  asio::steady_timer think;
  int index;
  // Fed by a's connection alone; b's copies of the same messages do not change it.
  std::optional<MatchState> match;
  std::string code;
  // thinking holds while the timer runs, waiting from a step's sending until its mover hears it
  // applied. burstStep picks the sample list the round trip goes to.
  bool thinking = false, waiting = false, burstStep = false;
  // b joins the next match once it has heard the last one end on its own connection, as a
  // player would; a's open may come back first.
  bool bFree = true, joinDue = false;
  Clock::time_point sentAt;
  int ready = 0;  // seats with the opening, for the first think
};

// Runs in a forked child on one thread, so its handlers need no locks. In each room a opens, its
// Seated brings the code b joins with, and b's MatchView starts the first Think. Move then sends a
// step, and the AppliedStep on a's connection starts the next Think, until MatchEnd makes a open
// again.
class Worker {
 public:
  Worker(const Options& o, int id, std::vector<unsigned short> ports, int rooms, int control,
         int report)
      : o_(o),
        id_(id),
        ports_(std::move(ports)),
        control_(io_, control),
        reportFd_(report),
        burst_(io_),
        random_(static_cast<std::uint32_t>(id * 7919 + 1)) {
    for (int i = 0; i < rooms; ++i) rooms_.push_back(std::make_unique<Room>(io_, i));
  }

  // The burst timer always sets itself again, so the loop does not run dry; the worker leaves
  // through Finish.
  int Run() {
    // Starts up to 64 rooms. Each one that gets its first match going calls StartRoom for the
    // next, so no more than 64 are in setup together.
    for (std::size_t i = 0; i < std::min<std::size_t>(kConnecting, rooms_.size()); ++i) StartRoom();
    ReadControl();
    ScheduleBurst();
    io_.run();
    return 0;
  }

 private:
  static constexpr std::size_t kConnecting = 64;  // rooms being set up at once

  // Each worker has its own loopback source address: its own range of ephemeral ports.
  void Connect(Conn& c, unsigned short port, std::function<void()> then) {
    beast::error_code ec;
    tcp::socket& s = c.ws.next_layer();
    s.open(tcp::v4(), ec);
    const int one = 1;
    // With port 0 the kernel would otherwise pick a port at bind, before it knows the destination.
    // This puts the choice off until connect, where a port need only be unique for the whole pair
    // of addresses.
    setsockopt(s.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    s.bind(tcp::endpoint(asio::ip::make_address_v4("127.0.1." + std::to_string(1 + id_)), 0), ec);
    s.async_connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port),
                    [this, &c, port, then = std::move(then)](const beast::error_code& e) {
                      if (e) return Fail("connect: " + e.message());
                      // Steps are small messages; without this Nagle's algorithm could hold them
                      // back and the delay would show up in the round trips.
                      c.ws.next_layer().set_option(tcp::no_delay(true));
                      c.ws.async_handshake("127.0.0.1:" + std::to_string(port), "/play",
                                           [this, then](const beast::error_code& h) {
                                             if (h) return Fail("handshake: " + h.message());
                                             then();
                                           });
                    });
  }

  void StartRoom() {
    if (next_ >= rooms_.size()) return;
    Room& r = *rooms_[next_++];
    // a goes to the first port and b to the second, which puts a room's players on different
    // processes when there are two servers.
    Connect(r.a, ports_[0], [this, &r] {
      Read(r, r.a);
      Send(r.a, wire::FormatClientMessage(wire::OpenRoom{wire::FirstMove::Random}));
    });
  }

  void Send(Conn& c, std::string text) {
    c.out.push_back(std::move(text));
    // A Beast stream allows one async_write at a time. A size of 1 means nothing was in flight;
    // otherwise the write under way picks this message up when it completes.
    if (c.out.size() == 1) Write(c);
  }
  void Write(Conn& c) {
    c.ws.async_write(asio::buffer(c.out.front()),
                     [this, &c](const beast::error_code& e, std::size_t) {
                       if (e) return Fail("write: " + e.message());
                       // Removed only now, because the write reads from this string's memory until
                       // it completes.
                       c.out.pop_front();
                       if (!c.out.empty()) Write(c);
                     });
  }

  void Read(Room& r, Conn& c) {
    c.ws.async_read(c.buffer, [this, &r, &c](const beast::error_code& e, std::size_t) {
      if (e) return Fail("read: " + e.message());
      const std::string text = beast::buffers_to_string(c.buffer.data());
      // async_read appends to the buffer, so what is left here would be taken for the start of the
      // next message.
      c.buffer.consume(c.buffer.size());
      OnMessage(r, c, text);
      Read(r, c);
    });
  }

  // Both players' messages come through here, and an applied step is used twice: the mover's copy
  // stops the clock, a's copy moves the match on.
  void OnMessage(Room& r, Conn& c, const std::string& text) {
    wire::ServerParse p = wire::ParseServerMessage(text);
    if (!p) return Fail("unreadable: " + p.error);
    wire::ServerMessage& m = *p.message;
    const bool isA = &c == &r.a;
    if (auto* s = std::get_if<wire::Seated>(&m)) {
      c.token = s->token;
      c.side = s->side;
      if (isA) {
        r.code = s->room;
        // True only for a room's first match, when b has no connection yet. Later matches reuse
        // the open one and only need a Join.
        const bool first = r.b.side < 0 && !r.b.ws.next_layer().is_open();
        if (first) {
          Connect(r.b, ports_[1], [this, &r] {
            Read(r, r.b);
            Join(r);
          });
        } else if (r.bFree) {
          Join(r);
        } else {
          r.joinDue = true;
        }
      }
    } else if (auto* v = std::get_if<wire::MatchView>(&m)) {
      if (isA) r.match = v->match;
      if (!isA) {  // both seated: play
        // Counted on b's connection. Later matches push it past 1, so a room adds to seated_ and
        // hands its setup slot on only once.
        if (++r.ready == 1) {
          ++seated_;
          // Measure waits for this line from every worker before it starts the clock.
          if (seated_ == rooms_.size()) Report("ready\n");
          StartRoom();
        }
        Think(r);
      }
    } else if (auto* a = std::get_if<wire::AppliedStep>(&m)) {
      const Conn& mover = r.a.side == a->side ? r.a : r.b;
      // Only the player who sent the step times it; the opponent's copy arrives on the other
      // connection and is passed over here.
      if (&c == &mover && r.waiting) {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - r.sentAt).count();
        // The answer's arrival decides, so a step sent just before "go" and answered after it is
        // counted.
        if (measuring_)
          (r.burstStep ? samples_.burst : samples_.pace).push_back(static_cast<std::uint32_t>(us));
        r.waiting = false;
      }
      if (isA) {
        // A step that cannot be applied leaves this room without a next Think, so it falls silent
        // and shows up as one failure.
        if (!r.match || !wire::ApplyStep(*r.match, *a)) return Fail("a step that does not follow");
        if (!r.match->over()) Think(r);
      }
    } else if (std::holds_alternative<wire::MatchEnd>(m)) {
      if (!isA) {
        r.bFree = true;
        // If a's new Seated came before this end, bFree was still false and joinDue was set, so
        // the join held back then goes out now with the new code.
        if (r.joinDue) Join(r);
      }
      if (isA) {
        if (measuring_) ++samples_.matches;
        r.match.reset();
        r.b.side = -1;
        Send(r.a, wire::FormatClientMessage(wire::OpenRoom{wire::FirstMove::Random}));
      }
    } else if (const auto* refusal = std::get_if<wire::Refusal>(&m)) {
      if (samples_.refusals++ < 3)
        std::fprintf(stderr, "load worker %d: refused %s: %s\n", id_,
                     wire::RefusalReasonName(refusal->reason), refusal->text.c_str());
    }
  }

  // Uses the code from a's latest Seated. bFree stays false from here until b hears that match
  // end.
  void Join(Room& r) {
    r.joinDue = false;
    r.bFree = false;
    Send(r.b, wire::FormatClientMessage(wire::JoinRoom{r.code}));
  }

  void Think(Room& r) {
    if (!r.match || r.match->over()) return;
    // With paceMs 2000 the fixed part is 1000 ms and the draw adds up to 2000, so a think lasts
    // 1000 to 3000 ms.
    const int ms = o_.paceMs / 2 + random_.Range(0, o_.paceMs + 1);
    r.thinking = true;
    r.think.expires_after(std::chrono::milliseconds(ms));
    r.think.async_wait([this, &r](const beast::error_code& e) {
      if (e) return;  // cut short by a burst, which moves itself
      Move(r, false);
    });
  }

  void Move(Room& r, bool burst) {
    // A timer that ran out just before a burst cancelled it still calls back without an error.
    // thinking is false by then, so the room does not move twice.
    if (!r.thinking || !r.match || r.match->over()) return;
    r.thinking = false;
    // One worker plays both sides, so the match state tells which connection has to send.
    Conn& mover = r.match->nowPlayer() == r.a.side ? r.a : r.b;
    const CpuChoice choice = DecideCpuMove(*r.match, 1, random_);
    r.waiting = true;
    r.burstStep = burst;
    // Taken before Send, so any time spent queued behind another write counts in the round trip.
    r.sentAt = Clock::now();
    Send(mover, wire::FormatClientMessage(wire::StepRequest{mover.token, r.match->version(),
                                                            choice.die->Pos, choice.tile}));
  }

  // Runs from the start, also before "go". Rooms that wait for an answer are not thinking and are
  // left out. The next burst is timed from the end of this loop.
  void ScheduleBurst() {
    burst_.expires_after(std::chrono::seconds(o_.burstEvery));
    burst_.async_wait([this](const beast::error_code& e) {
      if (e) return;
      for (auto& r : rooms_)
        if (r->thinking) {
          r->think.cancel();
          Move(*r, true);
        }
      ScheduleBurst();
    });
  }

  // "go" switches the samples on and reads again; any other line, or an error on the pipe, ends
  // the worker.
  void ReadControl() {
    asio::async_read_until(
        control_, controlBuffer_, '\n', [this](const beast::error_code& e, std::size_t n) {
          if (e) return Finish();
          std::string line(asio::buffers_begin(controlBuffer_.data()),
                           asio::buffers_begin(controlBuffer_.data()) + static_cast<long>(n));
          // The read may have taken in more than one line. Only the n bytes up to the newline go,
          // so a "stop" already in the buffer is kept for the next call.
          controlBuffer_.consume(n);
          if (line == "go\n") {
            measuring_ = true;
            ReadControl();
          } else {
            Finish();
          }
        });
  }

  // Writes one line of counts, then one round trip a line, pace before burst. Measure reads by
  // those counts, so the order and the number of lines must match.
  void Finish() {
    std::ostringstream s;
    s << "samples " << samples_.pace.size() << ' ' << samples_.burst.size() << ' '
      << samples_.refusals << ' ' << samples_.matches << ' ' << samples_.failures << '\n';
    for (auto v : samples_.pace) s << v << '\n';
    for (auto v : samples_.burst) s << v << '\n';
    Report(s.str());
    std::fflush(nullptr);
    // Ends the child without exit handlers or destructors carried over from the parent. _exit does
    // not flush stdio, hence the fflush before it.
    _exit(0);
  }

  void Report(const std::string& text) {
    // A pipe may take only part of the text. When it is full the write blocks until the parent
    // reads, which is harmless to the figures as measuring is over by then.
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = write(reportFd_, text.data() + at, text.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }

  // Counts the fault and prints the first five; the worker itself goes on with its other rooms.
  void Fail(const std::string& why) {
    if (samples_.failures++ < 5) std::fprintf(stderr, "load worker %d: %s\n", id_, why.c_str());
  }

  const Options& o_;
  int id_;
  std::vector<unsigned short> ports_;
  // Stands before the descriptor, the timers and the rooms, which are built from it: members are
  // initialised in this order and destroyed in reverse.
  asio::io_context io_;
  asio::posix::stream_descriptor control_;
  asio::streambuf controlBuffer_;
  int reportFd_;
  asio::steady_timer burst_;
  Random random_;
  std::vector<std::unique_ptr<Room>> rooms_;
  std::size_t next_ = 0, seated_ = 0;
  bool measuring_ = false;
  Samples samples_;
};

// ---- The parent: servers, workers, figures ----------------------------------------------

struct ProcStat {
  double cpuSeconds = 0;
  long peakKb = 0;
};

ProcStat Stat(pid_t pid) {
  ProcStat s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The name in parentheses may itself hold spaces, so the split starts after the last ')'. That
  // makes the first word read field 3, the state; fields 14 and 15 are user and system time in
  // clock ticks.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stol(f);
  // At 100 ticks a second, 250 ticks are 2.5 s.
  s.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) s.peakKb = std::stol(line.substr(6));
  return s;
}

double Percentile(std::vector<std::uint32_t>& v, double p) {
  if (v.empty()) return 0;
  // Five samples at p 0.5 give 2.5, cut to index 2, the third smallest. The cap keeps p near 1
  // inside the vector.
  const std::size_t k =
      std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  // Puts the k-th smallest in its place without a full sort; the caller's vector is left
  // reordered.
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k] / 1000.0;
}

// Reads byte by byte so that nothing after the newline is taken from the pipe and lost to the next
// call. At the end of the pipe it returns what it has, perhaps an empty line.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  return line;
}

// Forks the workers, waits until all rooms are seated, and reads the servers' CPU time on both
// sides of the measured stretch. Only then does it collect the samples, so that work stays out of
// the figures.
void Measure(const Options& o, const std::string& label,
             std::vector<server::testing::ServerProcess*> servers, pid_t redisPid) {
  std::vector<unsigned short> ports;
  for (auto* s : servers) ports.push_back(s->port());
  // With a single server both of a room's connections go to the same process.
  if (ports.size() == 1) ports.push_back(ports[0]);
  struct Child {
    pid_t pid;
    int control, report;
  };
  std::vector<Child> children;
  const auto start = Clock::now();
  std::fflush(nullptr);  // or every worker writes what is buffered once more
  for (int w = 0; w < o.workers; ++w) {
    int control[2], report[2];
    if (pipe(control) != 0 || pipe(report) != 0) throw std::runtime_error("pipe");
    // Ten rooms over four workers make 3, 3, 2 and 2.
    const int rooms = o.rooms / o.workers + (w < o.rooms % o.workers ? 1 : 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(control[1]);
      close(report[0]);
      Worker worker(o, w, ports, rooms, control[0], report[1]);
      // The child must not return into the parent's code, where it would go on forking and
      // measuring.
      _exit(worker.Run());
    }
    close(control[0]);
    // Closed before the next fork, so this worker alone holds the writing end. If it dies,
    // ReadLine meets the end of the pipe instead of waiting for good.
    close(report[1]);
    children.push_back({pid, control[1], report[0]});
  }
  for (const Child& c : children)
    if (ReadLine(c.report) != "ready\n")
      throw std::runtime_error("a worker could not seat its rooms");
  const double setup = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::seconds(3));  // past the first moves of every room

  std::vector<ProcStat> before;
  for (auto* s : servers) before.push_back(Stat(s->process().pid()));
  const ProcStat redisBefore = redisPid > 0 ? Stat(redisPid) : ProcStat{};
  const auto t0 = Clock::now();
  for (const Child& c : children) (void)!write(c.control, "go\n", 3);
  std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
  for (const Child& c : children) (void)!write(c.control, "stop\n", 5);
  // The time that really passed, which the rates below are divided by, rather than the seconds
  // asked for.
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::vector<ProcStat> after;
  for (auto* s : servers) after.push_back(Stat(s->process().pid()));
  const ProcStat redisAfter = redisPid > 0 ? Stat(redisPid) : ProcStat{};

  std::vector<std::uint32_t> pace, burst;
  std::uint64_t refusals = 0, matches = 0, failures = 0;
  for (const Child& c : children) {
    std::istringstream head(ReadLine(c.report));
    std::string word;
    std::size_t np = 0, nb = 0;
    std::uint64_t r = 0, m = 0, f = 0;
    head >> word >> np >> nb >> r >> m >> f;
    refusals += r;
    matches += m;
    failures += f;
    for (std::size_t i = 0; i < np + nb; ++i) {
      const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(ReadLine(c.report)));
      (i < np ? pace : burst).push_back(v);
    }
    close(c.report);
    close(c.control);
    // Only after the samples are read: a worker blocked on a full pipe could not exit, and this
    // would wait for it forever.
    waitpid(c.pid, nullptr, 0);
  }
  std::printf("%s: %d rooms (%d connections), set up in %.1f s; %.0f s measured\n", label.c_str(),
              o.rooms, 2 * o.rooms, setup, wall);
  std::printf("  steps at a player's pace: %zu, round trip p50 %.2f ms, p99 %.2f ms\n", pace.size(),
              Percentile(pace, 0.5), Percentile(pace, 0.99));
  std::printf("  steps in bursts:          %zu, round trip p50 %.2f ms, p99 %.2f ms\n",
              burst.size(), Percentile(burst, 0.5), Percentile(burst, 0.99));
  std::printf("  %.0f steps a second, %llu matches finished, %llu refusals, %llu client faults\n",
              static_cast<double>(pace.size() + burst.size()) / wall,
              static_cast<unsigned long long>(matches), static_cast<unsigned long long>(refusals),
              static_cast<unsigned long long>(failures));
  // 90 s of CPU time over 60 s of wall time print as 1.50 cores.
  for (std::size_t i = 0; i < servers.size(); ++i)
    std::printf("  server %zu: CPU %.2f cores, peak memory %.0f MB\n", i + 1,
                (after[i].cpuSeconds - before[i].cpuSeconds) / wall,
                static_cast<double>(after[i].peakKb) / 1024.0);
  if (redisPid > 0)
    std::printf("  redis-server: CPU %.2f cores, peak memory %.0f MB\n",
                (redisAfter.cpuSeconds - redisBefore.cpuSeconds) / wall,
                static_cast<double>(redisAfter.peakKb) / 1024.0);
  std::fflush(stdout);
}

// atoi gives 0 for text without a number, which becomes 1 here.
int Number(const char* text) { return std::max(1, std::atoi(text)); }

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rooms")
      o.rooms = Number(argv[i + 1]);
    else if (a == "--seconds")
      o.seconds = Number(argv[i + 1]);
    else if (a == "--pace-ms")
      o.paceMs = Number(argv[i + 1]);
    else if (a == "--burst-every")
      o.burstEvery = Number(argv[i + 1]);
    else if (a == "--workers")
      o.workers = Number(argv[i + 1]);
    else if (a == "--threads")
      o.threads = Number(argv[i + 1]);
    else if (a == "--mode")
      o.mode = argv[i + 1];
    else {
      std::fprintf(stderr, "pipkings-server-load: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // Raises the soft limit to the hard one before anything is started, so child processes inherit
  // it.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  // A write to a pipe or socket whose reader is gone then returns an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);
  // All the load comes from a few loopback addresses, one a worker, so the usual limits per
  // address would refuse nearly every room.
  const std::vector<std::string> generous{
      "--opens-per-minute", "1000000", "--joins-per-minute", "1000000",
      "--idle-seconds",     "600",     "--threads",          std::to_string(o.threads)};
  try {
    if (o.mode == "local" || o.mode == "both") {
      // One process holds both connections of every room, within this machine's file limit.
      Options local = o;
      // Two connections a room after 64 files are set aside: a limit of 1064 fits 500 rooms.
      const int fit = static_cast<int>((limit.rlim_max - 64) / 2);
      if (local.rooms > fit) {
        std::printf("one process may hold %lu files here (the hard limit): %d rooms at most\n",
                    static_cast<unsigned long>(limit.rlim_max), fit);
        local.rooms = fit;
      }
      server::testing::ServerProcess one(generous, "load");
      Measure(local, "one process, rooms in it", {&one}, -1);
    }
    if (o.mode == "redis" || o.mode == "both") {
      // Declared before the two servers, so it is destroyed after them and is there for as long as
      // they run.
      server::testing::RedisProcess redis;
      std::vector<std::string> options = generous;
      options.push_back("--redis");
      options.push_back(redis.address());
      server::testing::ServerProcess east(options, "load-east"), west(options, "load-west");
      // Takes o without the cap above, since each process holds only one connection of every room.
      Measure(o, "two processes on redis-server, each room's players on both", {&east, &west},
              redis.pid());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pipkings-server-load: %s\n", e.what());
    return 1;
  }
  return 0;
}
