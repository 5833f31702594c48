// Room clients on the desktop's WebSockets against a real pipkings-server: rooms opened and
// joined, whole matches, links cut mid-match and resumed, steps the network repeats, holds
// back or loses, the friend away and back, giving up, and a server that is gone for good.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "core/random.hpp"
#include "online/tests/link_proxy.hpp"
#include "online/tests/players.hpp"
#include "rules/cpu_decision.hpp"
#include "server/tests/play_client.hpp"

namespace pk::testing {
namespace {

using namespace std::chrono_literals;
using server::testing::ServerProcess;
using wire::EndReason;
using wire::FirstMove;
using wire::RefusalReason;

std::string PlayUrl(const ServerProcess& s) {
  return "ws://127.0.0.1:" + std::to_string(s.port()) + "/play";
}

// a opens the room, b joins it; both hold the opening, and a knows b came.
void Seat(Frames& f, Player& a, Player& b, FirstMove first = FirstMove::First) {
  ASSERT_TRUE(a.client.Open(first));
  ASSERT_TRUE(Until(f, {&a}, [&] { return a.Count<MatchSynced>() > 0; })) << "no room opened";
  ASSERT_TRUE(b.client.Join(a.client.room()));
  ASSERT_TRUE(Until(f, {&a, &b}, [&] {
    return b.Count<MatchSynced>() > 0 && a.client.friendJoined();
  })) << "the friend did not come";
  ASSERT_EQ(a.Match(), b.Match());
}

Player& Mover(Player& a, Player& b) { return a.client.MayStep() ? a : b; }

// The side to move plays: the CPU's choice at `cpuLevel`, or without one a step that takes
// nothing (the match goes on). Both see the step. False if not.
bool PlayOne(Frames& f, Player& a, Player& b, Random& random,
             std::optional<int> cpuLevel = std::nullopt) {
  if (!Until(f, {&a, &b}, [&] { return a.client.MayStep() || b.client.MayStep(); })) return false;
  Player& mover = Mover(a, b);
  const std::size_t seenA = a.Count<StepPlayed>(), seenB = b.Count<StepPlayed>();
  const MatchState& match = *mover.client.match();
  MatchChoice c;
  if (cpuLevel) {
    const CpuChoice cpu = DecideCpuMove(match, *cpuLevel, random);
    c = {cpu.die->Pos, cpu.tile};
  } else {
    c = QuietChoice(match, random);
  }
  if (!mover.client.Step(c.from, c.to)) return false;
  EXPECT_FALSE(mover.client.Step(c.from, c.to));  // one step asked at a time
  return Until(f, {&a, &b},
               [&] { return a.Count<StepPlayed>() > seenA && b.Count<StepPlayed>() > seenB; });
}

// Plays on until the end; both must be told the winner their copies name.
void PlayToEnd(Frames& f, Player& a, Player& b, Random& random) {
  while (!a.client.over() || !b.client.over()) {
    if (a.client.match()->over()) {
      ASSERT_TRUE(Until(f, {&a, &b}, [&] { return a.client.over() && b.client.over(); }));
      break;
    }
    ASSERT_TRUE(PlayOne(f, a, b, random, a.client.match()->turnCount() % 10)) << a.Match();
  }
  const MatchEnded ea = a.Last<MatchEnded>(), eb = b.Last<MatchEnded>();
  EXPECT_EQ(ea.reason, EndReason::Rules);
  EXPECT_EQ(eb.reason, EndReason::Rules);
  EXPECT_EQ(ea.winner, a.client.match()->Winner());
  EXPECT_EQ(eb.winner, ea.winner);
  EXPECT_EQ(a.Match(), b.Match());
}

TEST(RoomClient, OpensARoomTheFriendJoinsByItsCode) {
  ServerProcess server;
  Frames f;
  Player a(f, PlayUrl(server)), b(f, PlayUrl(server)), c(f, PlayUrl(server));
  ASSERT_TRUE(a.client.Open(FirstMove::Second));
  EXPECT_FALSE(a.client.Open(FirstMove::First));  // asking already
  ASSERT_TRUE(Until(f, {&a}, [&] { return a.Count<MatchSynced>() > 0; }));
  const RoomSeated opened = a.Last<RoomSeated>();
  EXPECT_TRUE(opened.opened);
  EXPECT_TRUE(wire::IsRoomCode(opened.room));
  EXPECT_EQ(opened.side, 1);  // the opener moves second: black
  EXPECT_EQ(a.client.side(), 1);
  EXPECT_EQ(a.client.match()->nowPlayer(), 0);
  EXPECT_FALSE(a.client.friendJoined());
  EXPECT_FALSE(a.client.MayStep());
  EXPECT_FALSE(a.client.Open(FirstMove::First));  // seated

  // The code in any case, as a keypad or a link may give it.
  std::string lower = opened.room;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return std::tolower(ch); });
  ASSERT_TRUE(b.client.Join(lower));
  ASSERT_TRUE(Until(f, {&a, &b},
                    [&] { return b.Count<MatchSynced>() > 0 && a.Count<FriendPresence>() > 0; }));
  const RoomSeated joined = b.Last<RoomSeated>();
  EXPECT_FALSE(joined.opened);
  EXPECT_EQ(joined.room, opened.room);
  EXPECT_EQ(joined.side, 0);
  EXPECT_EQ(b.Match(), a.Match());
  EXPECT_TRUE(b.client.friendJoined());
  EXPECT_TRUE(b.client.MayStep());  // white moves first
  const FriendPresence came = a.Last<FriendPresence>();
  EXPECT_TRUE(came.present);
  EXPECT_TRUE(came.arrived);
  EXPECT_EQ(b.Count<FriendPresence>(), 0u);  // the joiner's state says the opener is there

  // Codes that are none are not sent; a room that is not there, or full, is refused.
  for (const char* notACode : {"", "C4FK7", "C4FK7MM", "C4FK7O", "C4 K7M"})
    EXPECT_FALSE(c.client.Join(notACode));
  EXPECT_EQ(c.client.link(), LinkState::Idle);
  const std::string unused = opened.room == "333333" ? "444444" : "333333";
  ASSERT_TRUE(c.client.Join(unused));
  ASSERT_TRUE(Until(f, {&c}, [&] { return c.Count<RoomRefused>() > 0; }));
  EXPECT_EQ(c.Last<RoomRefused>().asked, RoomAsk::Join);
  EXPECT_EQ(c.Last<RoomRefused>().reason, RefusalReason::NoRoom);
  ASSERT_TRUE(c.client.Join(opened.room));  // on the same connection
  ASSERT_TRUE(Until(f, {&c}, [&] { return c.Count<RoomRefused>() > 1; }));
  EXPECT_EQ(c.Last<RoomRefused>().reason, RefusalReason::RoomFull);
  EXPECT_FALSE(c.client.seated());
  EXPECT_EQ(c.Count<LinkLost>(), 0u);
}

TEST(RoomClient, TwoClientsPlayWholeMatches) {
  ServerProcess server;
  Frames f;
  Random random(24);
  for (FirstMove first : {FirstMove::First, FirstMove::Second, FirstMove::Random}) {
    SCOPED_TRACE(wire::FirstMoveName(first));
    Player a(f, PlayUrl(server)), b(f, PlayUrl(server));
    Seat(f, a, b, first);
    PlayToEnd(f, a, b, random);
    // Each step came once to each side, and made what the copy shows.
    EXPECT_EQ(a.Count<StepPlayed>(), b.Count<StepPlayed>());
    EXPECT_EQ(a.Count<MatchSynced>(), 1u);
    const StepPlayed last = a.Last<StepPlayed>();
    EXPECT_EQ(last.made.version, last.step.version);
    EXPECT_EQ(last.made.to, last.step.to);
    // Nothing is asked of a room whose match is over, and nothing is tried again.
    EXPECT_FALSE(a.client.MayStep());
    EXPECT_FALSE(a.client.GiveUp());
    EXPECT_EQ(a.Count<LinkLost>() + b.Count<LinkLost>(), 0u);
  }
}

TEST(RoomClient, ALinkCutMidMatchComesBackAndPlaysOn) {
  ServerProcess server;
  LinkProxy proxy(server.port());
  Frames f;
  Random random(3);
  Player a(f, proxy.url()), b(f, proxy.url());
  Seat(f, a, b, FirstMove::Random);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PlayOne(f, a, b, random));

  // Both phones lose their network at once.
  proxy.CutAll();
  ASSERT_TRUE(
      Until(f, {&a, &b}, [&] { return a.Count<LinkBack>() > 0 && b.Count<LinkBack>() > 0; }));
  for (Player* p : {&a, &b}) {
    EXPECT_EQ(p->Count<LinkLost>(), 1u);
    EXPECT_GE(p->Count<LinkRetrying>(), 1u);
    EXPECT_EQ(p->Count<MatchSynced>(), 2u);  // the seat's, and the one that resumed it
    EXPECT_EQ(p->client.link(), LinkState::Linked);
    EXPECT_TRUE(p->client.seated());
  }
  EXPECT_EQ(a.Match(), b.Match());

  // Cut just after a step reached the server: the state on resuming has it, once.
  ASSERT_TRUE(Until(f, {&a, &b}, [&] { return a.client.MayStep() || b.client.MayStep(); }));
  Player& mover = Mover(a, b);
  Player& other = &mover == &a ? b : a;
  const std::uint64_t version = mover.client.match()->version();
  const std::size_t otherSteps = other.Count<StepPlayed>(), moverSteps = mover.Count<StepPlayed>();
  proxy.CutAfterNextClientMessage();
  const MatchChoice c = QuietChoice(*mover.client.match(), random);
  ASSERT_TRUE(mover.client.Step(c.from, c.to));
  ASSERT_TRUE(Until(f, {&a, &b}, [&] {
    return mover.Count<LinkBack>() == 2 && other.Count<StepPlayed>() > otherSteps;
  }));
  EXPECT_TRUE(proxy.Done());
  EXPECT_EQ(mover.Count<StepPlayed>(), moverSteps);  // its answer never came back...
  EXPECT_EQ(mover.client.match()->version(),
            version + 2);  // ...but the state has it: step, turn change
  EXPECT_EQ(other.Count<StepPlayed>(), otherSteps + 1);
  EXPECT_EQ(mover.Match(), other.Match());

  PlayToEnd(f, a, b, random);
  EXPECT_GE(proxy.connections(), 5);
}

TEST(RoomClient, RepeatedStaleAndLostStepsEndInTheServersState) {
  ServerProcess server;
  LinkProxy proxy(server.port());
  Frames f;
  Random random(11);
  Player a(f, proxy.url()), b(f, PlayUrl(server));
  Seat(f, a, b, FirstMove::First);  // a plays white, through the proxy

  // The network delivers a's step twice: the second is answered with the state.
  proxy.RepeatNextClientMessage();
  const std::uint64_t before = a.client.match()->version();
  ASSERT_TRUE(PlayOne(f, a, b, random));
  ASSERT_TRUE(Until(f, {&a, &b}, [&] { return a.Count<MatchSynced>() >= 2; }));
  EXPECT_TRUE(proxy.Done());
  EXPECT_EQ(b.Count<StepPlayed>(), 1u);
  EXPECT_EQ(a.client.match()->version(), before + 2);
  EXPECT_EQ(a.Match(), b.Match());

  // A copy of a's next step comes again after b has moved: a stale step, answered the same way.
  ASSERT_TRUE(PlayOne(f, a, b, random));  // b
  proxy.HoldCopyOfNextClientMessage();
  ASSERT_TRUE(PlayOne(f, a, b, random));  // a
  ASSERT_TRUE(PlayOne(f, a, b, random));  // b
  const std::size_t syncs = a.Count<MatchSynced>(), bSteps = b.Count<StepPlayed>();
  proxy.ReplayHeld();
  ASSERT_TRUE(Until(f, {&a, &b}, [&] { return a.Count<MatchSynced>() > syncs; }));
  EXPECT_EQ(b.Count<StepPlayed>(), bSteps);
  EXPECT_EQ(b.Count<MatchSynced>(), 1u);
  EXPECT_EQ(a.Match(), b.Match());

  // a's own step never comes back, and then b's does: a is out of step, and comes back in.
  proxy.DropNextServerMessage("\"type\":\"step\"");
  const std::size_t aSteps = a.Count<StepPlayed>();
  const MatchChoice c = QuietChoice(*a.client.match(), random);
  ASSERT_TRUE(a.client.Step(c.from, c.to));
  ASSERT_TRUE(Until(f, {&a, &b}, [&] { return b.client.MayStep(); }));
  EXPECT_TRUE(proxy.Done());
  const MatchChoice d = QuietChoice(*b.client.match(), random);
  ASSERT_TRUE(b.client.Step(d.from, d.to));  // a cannot follow this one
  ASSERT_TRUE(
      Until(f, {&a, &b}, [&] { return a.Count<LinkBack>() > 0 && a.Match() == b.Match(); }));
  EXPECT_EQ(a.Count<StepPlayed>(), aSteps);
  EXPECT_EQ(a.All<LinkLost>().front().why, "out of step with the server");
  EXPECT_EQ(a.All<LinkLost>().front().retryIn, 0);

  PlayToEnd(f, a, b, random);
}

TEST(RoomClient, TheFriendIsAwayAndComesBack) {
  ServerProcess server;
  LinkProxy friendsNetwork(server.port());
  Frames f;
  Random random(8);
  // The friend's phone tries again only after a second: long enough to play a step without it.
  RoomClientOptions slow = QuickRetries(1.0, 1.0);
  slow.jitter = 0;
  Player a(f, PlayUrl(server)), b(f, friendsNetwork.url(), slow);
  Seat(f, a, b, FirstMove::Second);  // b moves first
  ASSERT_TRUE(PlayOne(f, a, b, random));

  friendsNetwork.CutAll();
  ASSERT_TRUE(Until(f, {&a, &b}, [&] { return a.Count<FriendPresence>() > 1; }));
  EXPECT_FALSE(a.Last<FriendPresence>().present);
  EXPECT_FALSE(a.client.friendPresent());
  EXPECT_EQ(b.Last<LinkLost>().retryIn, 1.0);
  // a moves while the friend is away; the friend's state on coming back has it.
  ASSERT_TRUE(a.client.MayStep());
  const MatchChoice c = QuietChoice(*a.client.match(), random);
  ASSERT_TRUE(a.client.Step(c.from, c.to));
  ASSERT_TRUE(
      Until(f, {&a, &b}, [&] { return a.Count<FriendPresence>() > 2 && b.Count<LinkBack>() > 0; }));
  const FriendPresence back = a.Last<FriendPresence>();
  EXPECT_TRUE(back.present);
  EXPECT_FALSE(back.arrived);
  EXPECT_EQ(b.Count<StepPlayed>(), 1u);  // a's step came in the state
  EXPECT_EQ(a.Match(), b.Match());
  EXPECT_TRUE(b.client.MayStep());
  PlayToEnd(f, a, b, random);
}

TEST(RoomClient, GivingUpEndsTheMatchForBoth) {
  ServerProcess server;
  LinkProxy network(server.port());
  Frames f;
  Random random(5);
  Player a(f, network.url()), b(f, PlayUrl(server));
  Seat(f, a, b, FirstMove::First);
  ASSERT_TRUE(PlayOne(f, a, b, random));
  ASSERT_TRUE(a.client.GiveUp());
  ASSERT_TRUE(Until(f, {&a, &b}, [&] { return a.client.over() && b.client.over(); }));
  for (Player* p : {&a, &b}) {
    EXPECT_EQ(p->Last<MatchEnded>().reason, EndReason::GaveUp);
    EXPECT_EQ(p->Last<MatchEnded>().winner, b.client.side());
  }
  EXPECT_FALSE(a.client.seated());
  EXPECT_FALSE(a.client.GiveUp());
  // Over: a cut link is not tried again.
  network.CutAll();
  ASSERT_TRUE(Until(f, {&a}, [&] { return a.client.link() == LinkState::Idle; }));
  EXPECT_EQ(a.Count<LinkLost>(), 0u);

  // Given up while the link is down: it goes once the seat is back.
  Player c(f, network.url()), d(f, PlayUrl(server));
  Seat(f, c, d, FirstMove::Random);
  network.CutAll();
  ASSERT_TRUE(Until(f, {&c}, [&] { return c.Count<LinkLost>() > 0; }));
  ASSERT_TRUE(c.client.GiveUp());
  ASSERT_TRUE(Until(f, {&c, &d}, [&] { return c.client.over() && d.client.over(); }));
  EXPECT_EQ(d.Last<MatchEnded>().reason, EndReason::GaveUp);
  EXPECT_EQ(d.Last<MatchEnded>().winner, d.client.side());
  EXPECT_EQ(c.Count<LinkBack>(), 1u);
}

TEST(RoomClient, AServerGoneForGoodIsTriedUntilTheRoomIsKnownGone) {
  const unsigned short port = server::testing::FreePort();
  auto server =
      std::make_unique<ServerProcess>(std::vector<std::string>{"--port", std::to_string(port)});
  Frames f;
  Player a(f, PlayUrl(*server)), b(f, PlayUrl(*server));
  Seat(f, a, b, FirstMove::First);

  server->process().Kill(SIGKILL);
  server->process().Wait();
  // Tried again and again, each wait longer, up to the longest.
  ASSERT_TRUE(Until(f, {&a, &b}, [&] { return a.Count<LinkLost>() >= 6; }));
  const std::vector<LinkLost> lost = a.All<LinkLost>();
  const RoomClientOptions o = QuickRetries();
  for (std::size_t i = 0; i < lost.size(); ++i) {
    const double full = std::min(o.longestRetrySeconds, o.firstRetrySeconds * (1 << i));
    EXPECT_LE(lost[i].retryIn, full);
    EXPECT_GE(lost[i].retryIn, full * (1 - o.jitter));
  }
  EXPECT_TRUE(a.client.link() == LinkState::Waiting || a.client.link() == LinkState::Connecting);
  EXPECT_TRUE(a.client.seated());
  EXPECT_EQ(a.Count<RoomGone>(), 0u);

  // A new server on that address knows nothing of the room: the clients stop there.
  server =
      std::make_unique<ServerProcess>(std::vector<std::string>{"--port", std::to_string(port)});
  ASSERT_TRUE(
      Until(f, {&a, &b}, [&] { return a.Count<RoomGone>() > 0 && b.Count<RoomGone>() > 0; }));
  EXPECT_EQ(a.client.link(), LinkState::Gone);
  EXPECT_FALSE(a.client.seated());
  EXPECT_FALSE(a.client.MayStep());
  const std::size_t tries = a.Count<LinkRetrying>();
  Until(
      f, {&a, &b}, [] { return false; }, 600ms);
  EXPECT_EQ(a.Count<LinkRetrying>(), tries);
  EXPECT_EQ(a.Count<RoomGone>(), 1u);
}

}  // namespace
}  // namespace pk::testing
