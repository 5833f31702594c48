// pipkings-server: online rooms for Pipkings. See docs/online.md and pipkings-server(6).

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "server/local_store.hpp"
#include "server/log.hpp"
#include "server/net.hpp"
#include "server/player.hpp"
#include "server/redis_store.hpp"
#include "server/secure.hpp"
#include "server/web_files.hpp"

#ifndef PIPKINGS_VERSION
// Has to be a string literal, because the start-up log line joins it to its neighbours at compile
// time.
#define PIPKINGS_VERSION "0"
#endif

namespace {

using namespace pk::server;

constexpr const char* kUsage =
    "usage: pipkings-server [options]\n"
    "  --address ADDR           listen on ADDR (default 127.0.0.1; 0.0.0.0 is every network)\n"
    "  --port PORT              listen on PORT (default 8321; 0 picks a free one)\n"
    "  --web DIR                serve the page's files from DIR\n"
    "  --cert FILE --key FILE   speak TLS with this certificate chain and key (PEM)\n"
    "  --origin ORIGIN          also let pages from ORIGIN play (repeatable), e.g.\n"
    "                           https://pipkings.example\n"
    "  --redis HOST:PORT        keep rooms in Redis, shared with other server processes\n"
    "  --threads N              network threads (default: one a core)\n"
    "  --away-seconds N         an empty seat loses the match after N s (default 60)\n"
    "  --opens-per-minute N     rooms one address may open a minute (default 10)\n"
    "  --joins-per-minute N     joins and resumes one address may try a minute (default 30)\n"
    "  --messages-per-second N  a connection's pace (default 10, bursts of twice that)\n"
    "  --idle-seconds N         a connection without a seat is closed after N s (default 60)\n"
    "  --unjoined-seconds N     a room nobody joins closes after N s (default 600)\n"
    "  --help, --version\n";

// A bad command line exits with 2; a failure to start, caught at the end of main, returns 1.
[[noreturn]] void Usage(const std::string& fault) {
  std::fprintf(stderr, "pipkings-server: %s\n%s", fault.c_str(), kUsage);
  std::exit(2);
}

// strtol reports overflow only through errno, so errno is cleared first; end shows whether
// anything was read and what was left. For --port, "80x" stops at the x and "70000" is over hi,
// and both end in Usage.
int Number(const std::string& option, const char* text, int lo, int hi) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
    Usage(option + " wants a number " + std::to_string(lo) + ".." + std::to_string(hi) + ", not '" +
          text + "'");
  return static_cast<int>(v);
}

// As many connections as the hard limit lets us have.
void RaiseFileLimit() {
  rlimit limit{};
  // Raises the soft limit to the hard one; if a call fails, the server goes on with the limit it
  // had.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  NetSettings net;
  // hardware_concurrency may answer 0 when it cannot tell.
  net.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string webDir, redis;
  PlayContext play;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Steps i on to the option's argument, so the loop does not read it as an option; call it once
    // for each value.
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage(a + " wants a value");
      return argv[++i];
    };
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("pipkings-server %s\n", PIPKINGS_VERSION);
      return 0;
    } else if (a == "--address") {
      net.address = value();
    } else if (a == "--port") {
      net.port = static_cast<unsigned short>(Number(a, value(), 0, 65535));
    } else if (a == "--web") {
      webDir = value();
    } else if (a == "--cert") {
      net.certFile = value();
    } else if (a == "--key") {
      net.keyFile = value();
    } else if (a == "--origin") {
      std::string o = value();
      // An origin is compared as a whole string with the browser's Origin header, which has no
      // path and no closing slash. An empty value fails the first test, so back() is not called on
      // it.
      if (o.find("://") == std::string::npos || o.back() == '/')
        Usage("--origin wants SCHEME://HOST[:PORT] without a path, not '" + o + "'");
      net.origins.push_back(std::move(o));
    } else if (a == "--redis") {
      redis = value();
    } else if (a == "--threads") {
      net.threads = Number(a, value(), 1, 256);
    } else if (a == "--away-seconds") {
      play.awaySeconds = Number(a, value(), 1, 86400);
    } else if (a == "--opens-per-minute") {
      play.limits.opensPerMinute = Number(a, value(), 1, 1000000);
    } else if (a == "--joins-per-minute") {
      play.limits.joinsPerMinute = Number(a, value(), 1, 1000000);
    } else if (a == "--messages-per-second") {
      play.limits.messagesPerSecond = Number(a, value(), 1, 100000);
      play.limits.messageBurst = 2 * play.limits.messagesPerSecond;
    } else if (a == "--idle-seconds") {
      play.limits.idleSeconds = Number(a, value(), 1, 86400);
    } else if (a == "--unjoined-seconds") {
      play.lifetimes.unjoinedSeconds = Number(a, value(), 1, 86400);
    } else {
      Usage("unknown option '" + a + "'");
    }
  }
  if (net.certFile.empty() != net.keyFile.empty()) Usage("--cert and --key go together");

  RaiseFileLimit();
  // Signals are taken by one thread of ours; every other thread leaves them alone.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Done before a thread exists, because new threads inherit the mask; sigwait below also needs
  // both signals blocked, or their default action would end the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A write to a connection the peer has closed then fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    {
      // Four random bytes as eight hex digits and the closing NUL. Session names begin with this
      // id, which tells apart the processes that share a Redis.
      char id[9];
      const auto bytes = SecureArray<4>();
      std::snprintf(id, sizeof id, "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
      play.processId = id;
    }
    // Declaration order matters from here: the locals go in reverse, so the Server and its
    // sessions end before the store they use, and the store before the dispatcher its deliver
    // callback refers to.
    Dispatcher dispatcher;
    play.dispatcher = &dispatcher;
    AddressLimits addressLimits(play.limits);
    play.addressLimits = &addressLimits;
    const auto deliver = [&dispatcher](std::vector<Delivery> d) {
      dispatcher.Deliver(std::move(d));
    };
    std::unique_ptr<RoomStore> store;
    if (redis.empty()) {
      store = std::make_unique<LocalStore>(play.lifetimes, deliver);
    } else {
      store = std::make_unique<RedisStore>(redis, play.processId, play.lifetimes, deliver);
    }
    play.store = store.get();
    const WebRoot web(webDir);
    Server server(play, web, net);
    // Comes before the address is put together: with --port 0 the real port is known only after
    // this.
    server.Listen();

    const std::string scheme = net.certFile.empty() ? "http" : "https";
    const std::string where =
        scheme + "://" + net.address + ":" + std::to_string(server.port()) + "/";
    Log("pipkings-server " PIPKINGS_VERSION ", process " + play.processId + ": listening on " +
        where + (web.serving() ? ", the page from " + web.root().string() : ", no page (--web)") +
        (redis.empty() ? ", rooms in this process" : ", rooms in Redis at " + redis) + ", " +
        std::to_string(net.threads) + " threads");
    std::printf("%s\n", where.c_str());
    // Standard output to a pipe is fully buffered, so without the flush a program waiting for the
    // address would not see it while the server runs.
    std::fflush(stdout);

    // Started before Run. A signal that comes in between still stops the server, since run() on a
    // stopped io_context returns at once.
    std::thread waiter([&server, signals] {
      int got = 0;
      sigwait(&signals, &got);
      Log(std::string("stopping on ") + (got == SIGINT ? "SIGINT" : "SIGTERM"));
      server.Stop();
    });
    server.Run();
    if (waiter.joinable()) {
      // If Run ended without a signal, the waiter is still in sigwait, and this wakes it so that
      // join can finish.
      pthread_kill(waiter.native_handle(), SIGTERM);
      waiter.join();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pipkings-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
