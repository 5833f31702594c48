// The match scene against a friend far away: this app's room (the session's OnlineRoom) and a
// scripted friend's room client, both on a real pipkings-server on loopback, some links
// through a relay the test cuts. The scene's player taps as a person does.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "match/online_texts.hpp"
#include "match/tests/match_fixture.hpp"
#include "online/online_room.hpp"
#include "online/tests/link_proxy.hpp"
#include "online/tests/players.hpp"
#include "rules/cpu_decision.hpp"
#include "server/tests/play_client.hpp"
#include "shell/dialogue.hpp"

namespace pk::testing {
namespace {

using namespace std::chrono_literals;
using D = GameSceneDirector;
using server::testing::ServerProcess;
using wire::EndReason;
using wire::FirstMove;

std::string PlayUrl(const ServerProcess& s) {
  return "ws://127.0.0.1:" + std::to_string(s.port()) + "/play";
}

class OnlineMatchTest : public MatchTest {
 protected:
  // How the scene's player and the friend choose: the CPU at a level, or steps that take
  // nothing (the match goes on).
  struct Play {
    std::optional<int> cpuLevel;
  };

  // The room opened here (as the title's online panel leaves it in the session), the friend
  // joined, then "MainScene".
  void Start(const std::string& url, FirstMove first = FirstMove::Random, bool japanese = false) {
    HeadlessOptions o;
    o.playServer = url;
    h = std::make_unique<HeadlessApp>(o);
    App& app = h->app();
    OnlineRoom& online = OnlineRoom::Of(app);
    online.room =
        std::make_unique<RoomClient>(app.backend(), app.backend().PlayServerUrl(), QuickRetries());
    RoomClient& room = *online.room;
    ASSERT_TRUE(room.Open(first));
    ASSERT_TRUE(Network([&] { return room.match().has_value(); }, [&] { room.Update(f.Now()); }));
    ASSERT_TRUE(friendPlayer->client.Join(room.room()));
    ASSERT_TRUE(
        Network([&] { return friendPlayer->client.match().has_value() && room.friendJoined(); },
                [&] { room.Update(f.Now()); }));

    Options().Choose({.JapaneseFlg = japanese});
    app.RegisterScene(MAIN_SCENE, BuildMainScene);
    app.RegisterScene("TitleScene", [](Scene&) {});
    app.Boot(MAIN_SCENE);
    d = FindGameSceneDirector(app.ActiveScene());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Online());
    EXPECT_EQ(OnlineRoom::Of(app).room, nullptr);  // the scene has it now
  }

  // Waits on both networks, bounded, updating as `update` says, until `done`.
  bool Network(const std::function<bool()>& done, const std::function<void()>& update) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      update();
      UpdateFriend();
      h->backend().WaitForNetwork(2ms);
    }
    return true;
  }

  void UpdateFriend() {
    for (RoomEvent& e : friendPlayer->client.Update(f.Now()))
      friendPlayer->events.push_back(std::move(e));
  }

  MatchChoice Choose(const MatchState& match, const Play& play) {
    if (!play.cpuLevel) return QuietChoice(match, random);
    const CpuChoice c = DecideCpuMove(match, *play.cpuLevel, random);
    return {c.die->Pos, c.tile};
  }

  // Frames of the scene, the friend playing as `friendPlays` whenever it may and this player
  // tapping as `playerPlays` (none: no taps), until `done`; bounded in real time. The scene's
  // clock runs ahead of the real one except while it awaits the server.
  bool Run(const std::function<bool()>& done, std::optional<Play> playerPlays,
           std::optional<Play> friendPlays, std::chrono::seconds within = 30s) {
    const auto end = std::chrono::steady_clock::now() + within;
    // Not an optional: GCC 12 at -O3 reads its payload as maybe uninitialised.
    GridPos secondTap;
    bool dieTapped = false;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      UpdateFriend();
      RoomClient& fc = friendPlayer->client;
      if (friendPlays && fc.MayStep()) {
        const MatchChoice c = Choose(*fc.match(), *friendPlays);
        EXPECT_TRUE(fc.Step(c.from, c.to));
      }
      const bool myTurn = d->WaitingForTap() && d->otherSide->TapsChoose(d->match);
      if (playerPlays && myTurn) {
        // A die and then its tile (its own tile again: a roll), each when the scene listens.
        if (!dieTapped) {
          const MatchChoice c = Choose(d->match, *playerPlays);
          EXPECT_TRUE(h->TapWorld(TileTop(c.from)));
          secondTap = c.to;
        } else {
          EXPECT_TRUE(h->TapWorld(TileTop(secondTap)));
        }
        dieTapped = !dieTapped;
      }
      h->Step();
      if (d->nowMode == D::NORMAL && d->waitTimer <= 0 && !myTurn) h->backend().WaitForNetwork(2ms);
    }
    return true;
  }

  std::string LinkLine() const { return d->textLink ? TextOf(d->textLink).text : "<no line>"; }

  void Press(ObjectRef button) {
    ASSERT_TRUE(h->PressButton(button));
    h->Step();
  }

  // Anything that reads as a seat's token (32 lowercase hexadecimal digits) in the log, on a
  // text of the scene, or in the save folder.
  std::vector<std::string> TokenLikeTexts() const {
    static const std::regex token("[0-9a-f]{32}");
    std::vector<std::string> found;
    auto look = [&found](const std::string& text) {
      if (std::regex_search(text, token)) found.push_back(text);
    };
    for (const std::string& line : h->app().LogLines()) look(line);
    for (Object* o : h->app().ActiveScene().AllObjects())
      if (const Text* t = o->GetComponent<Text>()) look(t->text);
    const std::filesystem::path folder = h->backend().SaveFolder();
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        look(s.str());
      }
    return found;
  }

  Frames f;
  std::unique_ptr<Player> friendPlayer;
  Random random{21};
};

TEST_F(OnlineMatchTest, PlaysToTheEndWithAFriendFarAway) {
  ServerProcess server;
  friendPlayer = std::make_unique<Player>(f, PlayUrl(server));
  Start(PlayUrl(server), FirstMove::Random);
  const int mySide = d->playerTurn;
  EXPECT_EQ(mySide, 1 - friendPlayer->client.side());
  ASSERT_TRUE(Run([&] { return d->nowMode == D::RESULT; }, Play{5}, Play{9}, 60s))
      << FormatMatchState(d->match);

  // The scene's match is the server's, step for step.
  EXPECT_TRUE(d->match.over());
  ASSERT_TRUE(Network([&] { return friendPlayer->client.over(); }, [] {}));
  EXPECT_EQ(FormatMatchState(d->match), friendPlayer->Match());
  EXPECT_EQ(friendPlayer->Last<MatchEnded>().reason, EndReason::Rules);
  const bool won = d->match.Winner() == mySide;
  EXPECT_EQ(TextOf(d->textInfo).text, won ? "WIN!" : "LOSE");
  EXPECT_EQ(TextOf(d->textUnlock).text, "");
  const std::string turn = TextOf(d->textPlayer).text;
  EXPECT_EQ(turn.substr(0, 5), "TURN:");
  EXPECT_TRUE(turn.ends_with("YOU") || turn.ends_with("FRIEND")) << turn;
  // A rematch is a new room: no result button.
  EXPECT_FALSE(d->buttonRetry->activeSelf());
  EXPECT_FALSE(d->buttonShiftTurn->activeSelf());
  EXPECT_FALSE(d->buttonNextLevel->activeSelf());
  EXPECT_TRUE(h->LogContains("move") || h->LogContains("roll"));
  EXPECT_EQ(TokenLikeTexts(), std::vector<std::string>{});
}

TEST_F(OnlineMatchTest, SaysWhenTheFriendIsAwayOrThisLinkIsDownAndWhenBack) {
  ServerProcess server({"--away-seconds", "3"});
  LinkProxy myNetwork(server.port()), friendsNetwork(server.port());
  // The friend's phone tries again only after a second: long enough to see it away.
  RoomClientOptions slow = QuickRetries(1.0, 1.0);
  slow.jitter = 0;
  friendPlayer = std::make_unique<Player>(f, friendsNetwork.url(), slow);
  Start(myNetwork.url(), FirstMove::First);
  const Play quiet{};
  ASSERT_TRUE(Run([&] { return d->turnCount >= 3; }, quiet, quiet));
  EXPECT_EQ(LinkLine(), "");

  friendsNetwork.CutAll();
  ASSERT_TRUE(Run([&] { return LinkLine() == "FRIEND AWAY"; }, quiet, std::nullopt)) << LinkLine();
  ASSERT_TRUE(Run([&] { return LinkLine() == "FRIEND BACK"; }, quiet, quiet)) << LinkLine();
  ASSERT_TRUE(Run([&] { return LinkLine().empty(); }, quiet, quiet)) << LinkLine();

  // This player's own link, the same quiet way; the match goes on after it.
  myNetwork.CutAll();
  ASSERT_TRUE(Run([&] { return LinkLine() == "CONNECTION LOST" || LinkLine() == "RECONNECTING"; },
                  quiet, quiet))
      << LinkLine();
  ASSERT_TRUE(Run([&] { return LinkLine() == "CONNECTED"; }, quiet, quiet)) << LinkLine();
  const int turn = d->turnCount;
  ASSERT_TRUE(Run([&] { return d->turnCount >= turn + 2; }, quiet, quiet));

  // The friend goes for good: once the seat has been empty long enough, this player wins.
  friendPlayer->client.Leave();
  ASSERT_TRUE(Run([&] { return d->nowMode == D::RESULT; }, quiet, std::nullopt)) << LinkLine();
  EXPECT_EQ(TextOf(d->textInfo).text, "WIN!");
  EXPECT_EQ(TextOf(d->textUnlock).text, "FRIEND LEFT");
  EXPECT_EQ(LinkLine(), "");
  EXPECT_FALSE(d->match.over());  // the rules did not end it
  EXPECT_EQ(TokenLikeTexts(), std::vector<std::string>{});
}

TEST_F(OnlineMatchTest, GivingUpEndsTheMatchForBoth) {
  struct Case {
    const char* what;
    bool here;  // this player gives up (TITLE, OK), or the friend does
    bool japanese;
  };
  for (const Case c : {Case{"here", true, false}, Case{"friend", false, false},
                       Case{"friend, in Japanese", false, true}}) {
    SCOPED_TRACE(c.what);
    ServerProcess server;
    friendPlayer = std::make_unique<Player>(f, PlayUrl(server));
    Start(PlayUrl(server), FirstMove::Second, c.japanese);
    const Play quiet{};
    ASSERT_TRUE(Run([&] { return d->turnCount >= 2; }, quiet, quiet));
    const int mySide = d->playerTurn;

    if (c.here) {
      h->StepSeconds(1.0f);  // a free sound channel for the button
      Press(d->buttonTitle);
      Object* dialog = h->app().FindWithTag(Dialogue::TAG);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->GetComponent<Dialogue>()->textDialog->text,
                online_text::giveUpDialog.text_En);
      Press(*dialog->FindDescendant("buttonOK"));
      ASSERT_TRUE(Network([&] { return friendPlayer->client.over(); }, [] {}));
      EXPECT_EQ(friendPlayer->Last<MatchEnded>().reason, EndReason::GaveUp);
      EXPECT_EQ(friendPlayer->Last<MatchEnded>().winner, 1 - mySide);
      ASSERT_FALSE(h->app().Fader().History().empty());
      EXPECT_EQ(h->app().Fader().History().back().scene, "TitleScene");
    } else {
      ASSERT_TRUE(friendPlayer->client.GiveUp());
      ASSERT_TRUE(Run([&] { return d->nowMode == D::RESULT; }, std::nullopt, std::nullopt));
      EXPECT_EQ(TextOf(d->textInfo).text, "WIN!");
      EXPECT_EQ(TextOf(d->textUnlock).text, online_text::friendGaveUp.In(c.japanese));
      // After the end, TITLE asks the usual question.
      h->StepSeconds(1.0f);
      Press(d->buttonTitle);
      Object* dialog = h->app().FindWithTag(Dialogue::TAG);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->GetComponent<Dialogue>()->textDialog->text,
                c.japanese ? D::dialog_Ja : D::dialog_En);
    }
    h.reset();
  }
}

}  // namespace
}  // namespace pk::testing
