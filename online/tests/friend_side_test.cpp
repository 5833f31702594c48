// The other side as a friend far away, played the way the match director plays it: on the
// headless backend's frame loop and its real sockets, each "director" with its own match, its
// own turn changes and the CPU standing in for its player's taps, against a real server.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/random.hpp"
#include "online/friend_side.hpp"
#include "online/tests/link_proxy.hpp"
#include "online/tests/players.hpp"
#include "platform/app.hpp"
#include "platform/headless/headless.hpp"
#include "platform/scene.hpp"
#include "rules/cpu_decision.hpp"
#include "server/tests/play_client.hpp"

namespace pk::testing {
namespace {

using server::testing::ServerProcess;
using Kind = SideNotice::Kind;

// Runs whatever the test sets, once a frame, as a director's Update would.
class EachFrame final : public Component {
 public:
  std::function<void()> run;
  void Update() override {
    if (run) run();
  }
};

// What the director does with its other side, in the director's order.
struct Director {
  // cpuLevel: the CPU's choices at that level; none: steps that take nothing (the match goes on).
  Director(RoomClient& room, std::optional<int> cpuLevel) : side(room), level(cpuLevel) {}
  FriendSide side;
  std::optional<int> level;
  Random random{99};
  MatchState match;
  int playerTurn = -1;
  std::vector<SideNotice> notices;
  int plays = 0;

  void Begin() {
    MatchStart s = side.Start(random);
    playerTurn = s.playerTurn;
    match = s.match;
  }
  void Frame(double now) {
    for (SideNotice& n : side.Update(now)) {
      if (n.kind == Kind::MatchReplaced) match = *n.match;
      notices.push_back(std::move(n));
    }
    if (match.phase() == MatchPhase::TurnChange) {  // its wait has run out
      match.TurnChange();
      return;
    }
    if (match.over()) return;
    if (side.TapsChoose(match)) {  // the player taps a die and its tile
      if (level) {
        const CpuChoice c = DecideCpuMove(match, *level, random);
        side.Chose(match, {c.die->Pos, c.tile});
      } else {
        side.Chose(match, QuietChoice(match, random));
      }
    }
    if (std::optional<SidePlay> play = side.NextPlay(match, random)) {
      const StepResult r = play->rolledTo ? match.Apply(play->choice, *play->rolledTo)
                                          : match.Apply(play->choice, random);
      ASSERT_TRUE(r) << RefusalText(r.refusal);  // a play is always legal on the director's match
      EXPECT_EQ(r.step->roll, play->rolledTo.has_value());
      ++plays;
    }
  }
  std::size_t Count(Kind kind) const {
    std::size_t n = 0;
    for (const SideNotice& s : notices) n += s.kind == kind;
    return n;
  }
};

struct Table {
  explicit Table(const std::string& server) {
    HeadlessOptions o;
    o.playServer = server;
    h = std::make_unique<HeadlessApp>(o);
    h->app().RegisterScene(
        "Online", [this](Scene& s) { frame = &s.Create("Frames").AddComponent<EachFrame>(); });
    h->app().Boot("Online");
  }
  std::unique_ptr<HeadlessApp> h;
  EachFrame* frame = nullptr;

  // The two rooms seated, as the title's online panel leaves them.
  void Seat(RoomClient& a, RoomClient& b) {
    frame->run = [this, &a, &b] {
      for (RoomClient* r : {&a, &b}) r->Update(h->app().Time());
    };
    ASSERT_TRUE(a.Open(wire::FirstMove::Random));
    ASSERT_TRUE(h->StepUntilNetwork([&] { return a.match().has_value(); }, 10));
    ASSERT_TRUE(b.Join(a.room()));
    ASSERT_TRUE(h->StepUntilNetwork([&] { return b.match().has_value() && a.friendJoined(); }, 10));
  }
  void Play(Director& a, Director& b) {
    a.Begin();
    b.Begin();
    frame->run = [this, &a, &b] {
      a.Frame(h->app().Time());
      b.Frame(h->app().Time());
    };
  }
};

TEST(FriendSide, TwoDirectorsPlayAWholeMatchThroughTheServer) {
  ServerProcess server;
  Table t("ws://127.0.0.1:" + std::to_string(server.port()) + "/play");
  HeadlessBackend& backend = t.h->backend();
  RoomClient roomA(backend, backend.PlayServerUrl(), QuickRetries());
  RoomClient roomB(backend, backend.PlayServerUrl(), QuickRetries());
  t.Seat(roomA, roomB);
  Director a(roomA, 9), b(roomB, 1);
  t.Play(a, b);
  EXPECT_EQ(a.side.kind(), OtherSideKind::Friend);
  EXPECT_EQ(a.playerTurn, roomA.side());
  EXPECT_EQ(b.playerTurn, 1 - a.playerTurn);

  ASSERT_TRUE(
      t.h->StepUntilNetwork([&] { return a.match.over() && b.match.over() && roomB.over(); }, 60))
      << FormatMatchState(a.match);
  EXPECT_EQ(FormatMatchState(a.match), FormatMatchState(b.match));
  EXPECT_EQ(FormatMatchState(a.match), FormatMatchState(*roomA.match()));
  EXPECT_EQ(a.match.Winner(), roomA.winner());
  EXPECT_EQ(a.plays, b.plays);
  EXPECT_GT(a.plays, 0);
  EXPECT_EQ(a.Count(Kind::Ended), 1u);
  EXPECT_EQ(a.Count(Kind::MatchReplaced), 0u);
  EXPECT_FALSE(a.side.TapsChoose(a.match));
}

TEST(FriendSide, NoticesTheFriendAwayALinkBackAndGivingUp) {
  ServerProcess server;
  LinkProxy network(server.port());
  Table t(network.url());
  HeadlessBackend& backend = t.h->backend();
  RoomClient roomA(backend, backend.PlayServerUrl(), QuickRetries());
  RoomClient roomB(backend, "ws://127.0.0.1:" + std::to_string(server.port()) + "/play",
                   QuickRetries());
  t.Seat(roomA, roomB);
  Director a(roomA, std::nullopt), b(roomB, std::nullopt);
  t.Play(a, b);
  ASSERT_TRUE(t.h->StepUntilNetwork([&] { return a.plays >= 4; }, 20));

  // a's network drops: a hears of its link, b of its friend; then both play on.
  network.CutAll();
  ASSERT_TRUE(t.h->StepUntilNetwork(
      [&] { return a.Count(Kind::LinkBack) > 0 && b.Count(Kind::FriendBack) > 0; }, 20));
  EXPECT_EQ(a.Count(Kind::LinkLost), 1u);
  EXPECT_GE(a.Count(Kind::LinkRetrying), 1u);
  EXPECT_EQ(a.Count(Kind::MatchReplaced), 1u);  // the state it came back to
  EXPECT_EQ(b.Count(Kind::FriendAway), 1u);
  const int played = a.plays;
  ASSERT_TRUE(t.h->StepUntilNetwork([&] { return a.plays >= played + 2; }, 20));

  // a gives up (the title dialog's OK).
  a.side.Leave();
  ASSERT_TRUE(t.h->StepUntilNetwork([&] { return b.Count(Kind::Ended) > 0; }, 10));
  EXPECT_EQ(b.notices.back().reason, wire::EndReason::GaveUp);
  EXPECT_EQ(b.notices.back().winner, b.playerTurn);
  EXPECT_EQ(roomA.link(), LinkState::Idle);
}

}  // namespace
}  // namespace pk::testing
