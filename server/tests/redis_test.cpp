// Rooms in Redis: the store's changes as two processes see them, and a match whose players sit
// on different server processes, one of which dies mid-match.

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "core/movement.hpp"
#include "core/random.hpp"
#include "server/redis_store.hpp"
#include "server/tests/play_client.hpp"

namespace pk::server::testing {
namespace {

using namespace std::chrono_literals;

// What a store delivered, for a test to wait on.
class Inbox {
 public:
  RedisStore::Deliver Sink() {
    return [this](std::vector<Delivery> d) {
      std::lock_guard lock(mutex_);
      for (Delivery& x : d) got_.push_back(std::move(x));
      cv_.notify_all();
    };
  }
  std::optional<Delivery> Next(std::chrono::milliseconds within = 5s) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, within, [this] { return !got_.empty(); })) return std::nullopt;
    Delivery d = std::move(got_.front());
    got_.erase(got_.begin());
    return d;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Delivery> got_;
};

TEST(RedisRooms, ChangesAreCheckedAndSetOnceAndReachTheHolders) {
  RedisProcess redis;
  Inbox one, two;
  RedisStore first(redis.address(), "p1", {}, one.Sink());
  RedisStore second(redis.address(), "p2", {}, two.Sink());
  std::this_thread::sleep_for(200ms);  // both channels subscribed

  RoomRecord r;
  r.code = "ACD347";
  // Text that would break a command pasted together: it travels as one argument.
  r.match = "not a match\r\n*1\r\n$8\r\nFLUSHALL\r\n";
  r.version = 4;
  r.tokenHash[0] = "hash0";
  r.holder[0] = "p1.1";
  ASSERT_TRUE(first.Create(r));
  EXPECT_FALSE(second.Create(r));  // the code is taken
  const std::optional<RoomRecord> loaded = second.Load("ACD347");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->match, r.match);
  EXPECT_EQ(loaded->version, 4u);
  EXPECT_EQ(loaded->holder[0], "p1.1");
  EXPECT_FALSE(loaded->joined());
  EXPECT_FALSE(second.Load("ACD348"));

  // The free seat is taken once; the opener's process hears the friend come.
  EXPECT_TRUE(second.TakeSeat("ACD347", 1, "hash1", "p2.7"));
  EXPECT_FALSE(first.TakeSeat("ACD347", 1, "other", "p1.9"));
  std::optional<Delivery> d = one.Next();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->session, "p1.1");
  EXPECT_EQ(d->payload, PresenceEvent(1, true));

  // A step made against version 4, by both processes at once: one of them applies it.
  Condition at4;
  at4.version = 4;
  int applied = 0;
  std::thread racer(
      [&] { applied += second.Commit("ACD347", at4, "m5", 5, wire::EndReason::None, -1, {"s2"}); });
  const bool mine = first.Commit("ACD347", at4, "m5", 5, wire::EndReason::None, -1, {"s1"});
  racer.join();
  EXPECT_EQ(applied + (mine ? 1 : 0), 1);
  const std::string event = mine ? "s1" : "s2";
  for (Inbox* inbox : {&one, &two}) {
    d = inbox->Next();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->payload, event);
  }
  EXPECT_EQ(first.Load("ACD347")->version, 5u);

  // A seat empties: the friend hears it; a stale holder cannot empty it again.
  second.Release("ACD347", 1, "p2.7", 1000);
  d = one.Next();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->payload, PresenceEvent(1, false));
  EXPECT_EQ(first.Load("ACD347")->awaySince[1], 1000);
  // Ended for an empty seat only while it is still empty since then.
  Condition away;
  away.absentSide = 1;
  away.awayBefore = 999;
  EXPECT_FALSE(first.Commit("ACD347", away, "m5", 5, wire::EndReason::Away, 0, {"end"}));
  // Back on the first process; the session that held it before hears KICK.
  EXPECT_TRUE(first.Hold("ACD347", 1, "p1.2"));
  d = one.Next();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->session, "p1.1");
  EXPECT_EQ(d->payload, PresenceEvent(1, true));
  EXPECT_TRUE(first.Hold("ACD347", 1, "p2.8"));
  d = one.Next();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->session, "p1.2");
  EXPECT_EQ(d->payload, KICK);
  second.Release("ACD347", 1, "p2.7", 2000);  // not the holder any more: nothing changes
  EXPECT_EQ(first.Load("ACD347")->holder[1], "p2.8");

  // Over: no change after the end.
  EXPECT_TRUE(first.Commit("ACD347", Condition{}, "m5", 5, wire::EndReason::GaveUp, 0, {}));
  EXPECT_FALSE(second.Commit("ACD347", Condition{}, "m6", 6, wire::EndReason::Rules, 1, {}));
  EXPECT_EQ(second.Load("ACD347")->reason, wire::EndReason::GaveUp);
}

TEST(RedisRooms, PlayersOnTwoProcessesFinishWhenOneDies) {
  RedisProcess redis;
  const std::vector<std::string> options{"--redis", redis.address()};
  auto east = std::make_unique<ServerProcess>(options, "east");
  ServerProcess west(options, "west");
  Random random(21);
  auto a = std::make_unique<PlayClient>(east->port());
  auto b = std::make_unique<PlayClient>(west.port());
  // Random moves (level 1) for a while, with a to move at the end. The server rolls the dice,
  // so a match may end early: then the two open another room.
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 20) << "every match ended within a few moves";
    Seat(*a, *b, wire::FirstMove::Random);  // the friend joins on the other process
    for (int i = 0; !a->match->over() && (i < 8 || Mover(*a, *b).side != a->side); ++i)
      PlayOne(*a, *b, 1, random);
    if (!a->match->over()) break;
    a = std::make_unique<PlayClient>(east->port());
    b = std::make_unique<PlayClient>(west.port());
  }

  // a's step, a move onto an empty tile (so the match goes on), and its process dies at once:
  // it may or may not have applied it.
  std::optional<wire::StepRequest> quiet;
  for (int x = 0; x < TILE_X && !quiet; ++x)
    for (int y = 0; y < TILE_Y && !quiet; ++y)
      if (const PlainUnit* die = a->match->board().At({x, y}); die && die->Type == a->side)
        for (const GridPos to : getMovableTiles(a->match->units(), *die))
          if (!a->match->board().At(to) && !quiet) quiet = StepOf(*a, die->Pos, to);
  ASSERT_TRUE(quiet) << "no move onto an empty tile";
  const wire::StepRequest step = *quiet;
  a->Send(step);
  east->process().Kill(SIGKILL);
  east->process().Wait();
  // The step, if the dying process applied it, reaches the friend before the news of the seat.
  std::optional<wire::ServerMessage> heard = b->Next(10s);
  const bool applied = heard && std::holds_alternative<wire::AppliedStep>(*heard);
  if (applied) {
    ASSERT_TRUE(b->Follow(*heard));
    heard = b->Next(10s);
  }
  // The dead process stops beating; another one empties its seats: the friend hears away.
  ASSERT_TRUE(heard);
  ASSERT_TRUE(std::holds_alternative<wire::Presence>(*heard)) << wire::FormatServerMessage(*heard);
  EXPECT_FALSE(std::get<wire::Presence>(*heard).present);

  // a comes back on a third process and learns where the match stands.
  ServerProcess north(options, "north");
  const std::string room = a->room, token = a->token;
  MatchState copy = *a->match;
  a = std::make_unique<PlayClient>(north.port());
  a->room = room;
  a->token = token;
  a->Send(wire::ResumeSeat{room, token});
  const wire::MatchView view = Expect<wire::MatchView>(*a);
  EXPECT_EQ(FormatMatchState(view.match), FormatMatchState(*b->match));
  EXPECT_TRUE(Expect<wire::Presence>(*b).present);
  if (applied) {
    EXPECT_EQ(view.match.version(), copy.version() + 2);  // the step and its turn change
  } else {
    EXPECT_EQ(view.match.version(), copy.version());  // lost with the process: made again
    a->Send(step);
    ReadUntil<wire::AppliedStep>(*a);
    ReadUntil<wire::AppliedStep>(*b);
  }
  PlayToEnd(*a, *b, 6, random);
  EXPECT_NE(west.LogText().find("joined"), std::string::npos);
}

}  // namespace
}  // namespace pk::server::testing
