#pragma once
// Room clients as the tests drive them: each on the desktop's WebSockets, all updated once a
// "frame" on the test's thread, waiting for the network in between; every wait is bounded.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "online/room_client.hpp"
#include "platform/net/beast_websocket.hpp"
#include "rules/match_state.hpp"

namespace pk::testing {

// A step that takes nothing (a move to an empty tile, or a roll), so the match goes on to the
// turn limit however the server's rolls fall: for tests that need it under way.
inline MatchChoice QuietChoice(const MatchState& match, Random& random) {
  std::vector<MatchChoice> quiet;
  for (int fx = 0; fx < TILE_X; ++fx)
    for (int fy = 0; fy < TILE_Y; ++fy)
      for (int tx = 0; tx < TILE_X; ++tx)
        for (int ty = 0; ty < TILE_Y; ++ty) {
          const MatchChoice c{{fx, fy}, {tx, ty}};
          if (match.Check(c) == StepRefusal::None && (c.IsRoll() || !match.units()[tx][ty]))
            quiet.push_back(c);
        }
  if (quiet.empty()) return {};  // never at the opening's side: every die may move or roll
  return quiet[static_cast<std::size_t>(random.Range(0, static_cast<int>(quiet.size())))];
}

// Quick tries, so that a test sees several of them in a second.
inline RoomClientOptions QuickRetries(double first = 0.05, double longest = 0.4) {
  RoomClientOptions o;
  o.firstRetrySeconds = first;
  o.longestRetrySeconds = longest;
  o.seed = 7;
  return o;
}

class Frames {
 public:
  Frames() : start_(std::chrono::steady_clock::now()) {}
  BeastWebSockets& net() { return net_; }
  double Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  RoomClient::SocketOpener Opener() {
    return [this](const std::string& url) { return net_.Open(url); };
  }

 private:
  BeastWebSockets net_;
  std::chrono::steady_clock::time_point start_;
};

struct Player {
  Player(Frames& frames, const std::string& url, RoomClientOptions options = QuickRetries())
      : client(frames.Opener(), url, options) {}
  RoomClient client;
  std::vector<RoomEvent> events;  // every event so far, oldest first

  template <class T>
  std::vector<T> All() const {
    std::vector<T> out;
    for (const RoomEvent& e : events)
      if (const T* t = std::get_if<T>(&e)) out.push_back(*t);
    return out;
  }
  template <class T>
  std::size_t Count() const {
    return All<T>().size();
  }
  template <class T>
  T Last() const {
    const std::vector<T> all = All<T>();
    return all.empty() ? T{} : all.back();
  }
  std::string Match() const { return client.match() ? FormatMatchState(*client.match()) : "-"; }
};

// Updates the players once a frame until `done` holds; false when it did not within the time.
inline bool Until(Frames& frames, std::initializer_list<Player*> players,
                  const std::function<bool()>& done,
                  std::chrono::milliseconds within = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + within;
  for (;;) {
    for (Player* p : players)
      for (RoomEvent& e : p->client.Update(frames.Now())) p->events.push_back(std::move(e));
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    frames.net().WaitForEvent(std::chrono::milliseconds(5));
  }
}

}  // namespace pk::testing
