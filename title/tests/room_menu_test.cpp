// The title's online screens on the headless backend: the VS PLAYER panel's choice (this
// screen as it always was, or online), the keypad, and rooms opened and joined against a real
// pipkings-server on loopback, the friend a plain client of the server.

#include "title/room_menu.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "online/room_client.hpp"
#include "platform/headless/headless.hpp"
#include "platform/widgets.hpp"
#include "server/tests/play_client.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"
#include "title/room_link.hpp"
#include "title/tests/title_fixture.hpp"
#include "title/title_scene.hpp"

namespace pk {
namespace {

namespace rt = room_texts;
using server::testing::PlayClient;
using server::testing::ServerProcess;

constexpr float NETWORK_SECONDS = 10;  // real time a server's answer may take

// A null reference counts as not shown, so a test can ask about an object without checking it
// first.
bool Shown(ObjectRef o) { return o && o->ActiveInHierarchy(); }
// Null gives false, but an object that exists must carry a Button, as the component is used
// without a check.
bool Pressable(ObjectRef o) { return o && o->GetComponent<Button>()->IsClickable(); }
Colour ColourOf(ObjectRef o) { return o->GetComponent<Image>()->colour; }

// Drives the title's online screens against one server process shared by the whole suite. Rooms
// opened by one test may still be on that server during the next, so each test works with the
// codes it was given itself. Every Boot makes a new app, after which the menu and the director are
// looked up again.
class RoomMenuTest : public TitleFixture {
 protected:
  // gtest runs this once before the suite's first test and its counterpart after the last, so the
  // server is started a single time. The RoomLinkTest cases further down are plain functions of
  // strings and do without it.
  static void SetUpTestSuite() { server_ = std::make_unique<ServerProcess>(); }
  static void TearDownTestSuite() { server_.reset(); }

  static std::string PlayUrl() {
    return "ws://127.0.0.1:" + std::to_string(server_->port()) + "/play";
  }

  // `realMatch`: the match scene itself, else an empty one standing in.
  void Boot(HeadlessOptions options = {}, bool realMatch = false) {
    // Only a missing address is filled in, so a test can point the app at a port of its own, as
    // the one about a server nobody answers does.
    if (options.playServer.empty()) options.playServer = PlayUrl();
    BootTitle(options, {}, realMatch ? SceneBuilder(BuildMainScene) : SceneBuilder());
    m = FindRoomMenu(h->app().ActiveScene());
    ASSERT_NE(m, nullptr);
  }
  // VS PLAYER, online.
  void ToOnline() {
    // VS PLAYER is a panel change and needs time to settle; the online choice switches rows within
    // the panel already shown and is in force after one frame.
    PressAndSettle(d->buttonPvp);
    Press(m->buttonVSPOnline);
  }
  // A key's place in `keys` is its character's place in the alphabet, which the keypad test
  // checks. The code may hold alphabet characters only: for any other, such as the letter O, find
  // returns npos and the index runs outside the keys.
  void Type(const std::string& code) {
    for (const char c : code) Press(m->keys[wire::ROOM_CODE_ALPHABET.find(c)]);
  }
  // For whatever the server must bring about. It is a process of its own and answers in real time,
  // so stepping a fixed stretch of game time would not do. Callers assert the result, which turns
  // a wait that ran out into a failure.
  bool Until(const std::function<bool()>& done) {
    return h->StepUntilNetwork(done, NETWORK_SECONDS);
  }
  // Joins the slots in order, for the room's code and the keypad's alike. An empty slot adds
  // nothing, so a code half typed reads as "C4F", without padding.
  std::string Code(const std::array<ObjectRef, RoomMenu::CODE_LENGTH>& slots) const {
    std::string out;
    for (const ObjectRef& s : slots) out += kit::GetText(s);
    return out;
  }
  // True as soon as the fade to the match has been asked for, before the scene itself changes. The
  // history is empty until the first fade, and back() on an empty one would be undefined.
  bool Starting() const {
    const auto& history = h->app().Fader().History();
    return !history.empty() && history.back().scene == MAIN_SCENE;
  }
  // Null while the app holds no room: none opened yet, a join refused, a room cancelled, or one
  // the match scene has taken. The pointer is borrowed from OnlineRoom, so it is fetched anew for
  // each check.
  RoomClient* Room() const { return OnlineRoom::Of(h->app()).room.get(); }

  // A room the test's own client opens, its code.
  std::string OpenedBy(PlayClient& friendClient, wire::FirstMove first = wire::FirstMove::First) {
    // The server makes up the code, so it is known only once Seated has arrived. If none comes the
    // result is an empty string, which IsRoomCode turns down.
    friendClient.Send(wire::OpenRoom{first});
    const auto seated = friendClient.Await<wire::Seated>();
    return seated ? seated->room : "";
  }

  static std::unique_ptr<ServerProcess> server_;
  // Points into the title scene of the current app: null before Boot, and stale once that scene
  // has been left.
  RoomMenu* m = nullptr;
};

std::unique_ptr<ServerProcess> RoomMenuTest::server_;

// --- The choice --------------------------------------------------------------------------

TEST_F(RoomMenuTest, VsPlayerStartsOnThisScreenAsItAlwaysHasAndOffersOnline) {
  // The captions for this screen are compared with the same English words in both languages, while
  // the online ones must follow the language.
  for (const bool japanese : {false, true}) {
    SCOPED_TRACE(japanese ? "Japanese" : "English");
    HeadlessOptions options;
    options.language = japanese ? "ja" : "en";
    Boot(options);
    PressAndSettle(d->buttonPvp);
    EXPECT_FALSE(m->online());
    // Teal marks the choice in force and slate the other.
    EXPECT_EQ(ColourOf(m->buttonVSPThisScreen), kit::TEAL);
    EXPECT_EQ(kit::GetText(m->buttonVSPThisScreen), rt::THIS_SCREEN.In(japanese));
    EXPECT_EQ(kit::GetText(m->textVSPCaption), "1P TURN");
    EXPECT_EQ(kit::GetText(m->textVSPHint), "TWO PLAYERS, ONE SCREEN");
    EXPECT_TRUE(Pressable(d->buttonVSPStart));
    EXPECT_FALSE(Shown(m->buttonOpenRoom));
    EXPECT_FALSE(Shown(m->buttonJoinRoom));

    Press(m->buttonVSPOnline);
    EXPECT_TRUE(m->online());
    EXPECT_EQ(ColourOf(m->buttonVSPOnline), kit::TEAL);
    EXPECT_EQ(ColourOf(m->buttonVSPThisScreen), kit::SLATE);
    EXPECT_EQ(kit::GetText(m->textVSPCaption), rt::YOUR_TURN.In(japanese));
    EXPECT_EQ(kit::GetText(m->textVSPHint), rt::ONLINE_HINT.In(japanese));
    EXPECT_EQ(kit::GetText(m->buttonOpenRoom), rt::OPEN_ROOM.In(japanese));
    // Online, the two room buttons take the place of START; BACK and the side row stay.
    EXPECT_FALSE(Shown(d->buttonVSPStart));
    EXPECT_TRUE(Pressable(m->buttonOpenRoom));
    EXPECT_TRUE(Pressable(m->buttonJoinRoom));
    EXPECT_TRUE(Pressable(d->buttonVSPBack));
    // The side row is the same one, online too.
    Press(d->buttonVSPTurnR);
    EXPECT_EQ(kit::GetText(d->textVSPTurn), "SECOND");

    // Every visit starts on this screen again, and its START is today's.
    PressAndSettle(d->buttonVSPBack);
    PressAndSettle(d->buttonPvp);
    EXPECT_FALSE(m->online());
    EXPECT_EQ(kit::GetText(m->textVSPCaption), "1P TURN");
    Press(d->buttonVSPStart);
    EXPECT_TRUE(Starting());
    // The match scene takes over a room it finds here, so a match on this screen must leave none
    // behind.
    EXPECT_EQ(Room(), nullptr);
    EXPECT_FALSE(MatchOptions::Of(h->app()).vsCpuFlg);
  }
}

// JOIN can be pressed with exactly six characters: off at five, on at six, off again when deleting
// leaves fewer.
TEST_F(RoomMenuTest, TheKeypadTypesSixCharactersAndJoinWaitsForThem) {
  Boot();
  ToOnline();
  PressAndSettle(m->buttonJoinRoom);
  ASSERT_TRUE(Shown(d->panelKeypad));
  EXPECT_EQ(kit::GetText(m->textKeypadStatus), rt::ENTER_CODE.text_En);
  // Going through a string's length turns KEYS into a size_t, so both sides of the comparison have
  // the same type.
  ASSERT_EQ(std::string(RoomMenu::KEYS, ' ').size(), wire::ROOM_CODE_ALPHABET.size());
  for (int i = 0; i < RoomMenu::KEYS; ++i)
    EXPECT_EQ(kit::GetText(m->keys[i]), std::string(1, wire::ROOM_CODE_ALPHABET[i]));
  EXPECT_FALSE(Pressable(m->keyJoin));
  Type("C4FK7");
  EXPECT_EQ(Code(m->keypadCode), "C4FK7");
  EXPECT_FALSE(Pressable(m->keyJoin));
  Type("MX");  // the seventh finds the code whole
  EXPECT_EQ(m->typed(), "C4FK7M");
  EXPECT_TRUE(Pressable(m->keyJoin));
  Press(m->keyDelete);
  Press(m->keyDelete);
  // Two deletes from C4FK7M leave four characters. Had the surplus X been kept out of sight, they
  // would have left C4FK7.
  EXPECT_EQ(Code(m->keypadCode), "C4FK");
  EXPECT_FALSE(Pressable(m->keyJoin));
  // BACK keeps what was typed for the next visit, online still chosen.
  PressAndSettle(m->buttonKeypadBack);
  EXPECT_TRUE(Shown(d->panelVSPlayer));
  EXPECT_TRUE(m->online());
  PressAndSettle(m->buttonJoinRoom);
  EXPECT_EQ(Code(m->keypadCode), "C4FK");
}

// --- Rooms on a real server --------------------------------------------------------------

TEST_F(RoomMenuTest, AnOpenedRoomShowsItsCodeAndLinkAndTheMatchStartsWhenTheFriendComes) {
  struct Case {
    int playerTurnNum;  // the side row: FIRST, SECOND
    std::string pageAddress;
    std::string linkStart;  // of the link shown; empty: the desktop's, from the play server
  };
  // Without a page address the link is built from the play server's. With one, the page's own
  // address is kept and its query and fragment give way to the room's. The two cases also cover
  // both fixed sides.
  const std::vector<Case> cases{
      {0, "", ""},
      {1, "https://play.pipkings.example/games/index.html?lang=ja#top",
       "https://play.pipkings.example/games/index.html?room="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playerTurnNum);
    HeadlessOptions options;
    options.pageAddress = c.pageAddress;
    Boot(options);
    ToOnline();
    while (MatchOptions::Of(h->app()).playerTurnNum != c.playerTurnNum) Press(d->buttonVSPTurnR);
    Press(m->buttonOpenRoom);
    // Read one frame after the press, while the server's answer is still to come.
    EXPECT_EQ(m->status(), std::string(rt::OPENING.text_En));
    // The slots hold no valid code until the server has named the room, so this waits for its
    // answer.
    ASSERT_TRUE(Until([&] { return wire::IsRoomCode(Code(m->roomCode)); }));
    // The answer can arrive while the panel is still fading in, so the change gets time to finish
    // before the panel is looked at.
    h->StepSeconds(0.5f);
    EXPECT_TRUE(Shown(d->panelRoom));
    const std::string code = Code(m->roomCode);
    EXPECT_EQ(kit::GetText(m->textRoomStatus), rt::WAITING.text_En);
    const std::string start =
        c.linkStart.empty() ? "http://127.0.0.1:" + std::to_string(server_->port()) + "/?room="
                            : c.linkStart;
    EXPECT_EQ(m->roomLink(), start + code);
    // The link shown may be broken into lines, but a break never falls inside the code, so the
    // code is what can be looked for.
    EXPECT_NE(kit::GetText(m->textRoomLink).find(code), std::string::npos);
    EXPECT_TRUE(Pressable(m->buttonRoomCancel));
    EXPECT_FALSE(Starting());

    PlayClient friendClient(server_->port());
    friendClient.Send(wire::JoinRoom{code});
    const auto joined = friendClient.Await<wire::Seated>();
    ASSERT_TRUE(joined.has_value());
    // Side 0 moves first. An opener who chose FIRST (0) therefore leaves side 1 to the friend, and
    // one who chose SECOND (1) leaves side 0.
    EXPECT_EQ(joined->side,
              c.playerTurnNum == 0 ? 1 : 0);  // the opener's choice of who moves first
    ASSERT_TRUE(Until([&] { return Starting(); }));
    ASSERT_NE(Room(), nullptr);
    EXPECT_TRUE(Room()->seated());
    EXPECT_TRUE(Room()->friendJoined());
    // The row's number equals the side here because the cases use 0 and 1; its third value, 2, is
    // RANDOM and names no side.
    EXPECT_EQ(Room()->side(), c.playerTurnNum);
    EXPECT_FALSE(MatchOptions::Of(h->app()).vsCpuFlg);
    h->StepSeconds(1.0f);
    EXPECT_EQ(h->app().ActiveScene().name(), MAIN_SCENE);
    EXPECT_TRUE(OnlineRoom::Of(h->app()).room);  // the match scene plays on in it
  }
}

// The title hands its room to the match scene, which plays the friend's steps.
TEST_F(RoomMenuTest, TheMatchSceneTakesTheRoomAndPlaysTheFriendsSteps) {
  Boot({}, true);
  ToOnline();
  Press(d->buttonVSPTurnR);  // SECOND: the friend moves first
  Press(m->buttonOpenRoom);
  ASSERT_TRUE(Until([&] { return wire::IsRoomCode(Code(m->roomCode)); }));
  PlayClient friendClient(server_->port());
  friendClient.Send(wire::JoinRoom{Code(m->roomCode)});
  // Reading up to the first MatchView gives the friend's client its side and its own copy of the
  // match, which the step sent below is made from.
  ASSERT_NO_THROW(server::testing::ReadUntil<wire::MatchView>(friendClient));
  ASSERT_EQ(friendClient.side, 0);

  GameSceneDirector* game = nullptr;
  ASSERT_TRUE(Until([&] {
    // Looked up on every pass, as the active scene changes during the wait; until the match scene
    // is there, the pointer stays null and the wait goes on.
    game = h->app().ActiveScene().name() == MAIN_SCENE
               ? FindGameSceneDirector(h->app().ActiveScene())
               : nullptr;
    return game && game->nowMode == GameSceneDirector::NORMAL;
  }));
  EXPECT_TRUE(game->Online());
  EXPECT_EQ(game->playerTurn, 1);
  EXPECT_EQ(OnlineRoom::Of(h->app()).room, nullptr);  // the scene has it now
  // Noted before the friend's step is sent, so that the wait below can see the count grow.
  const int turn = game->turnCount;
  // A roll of white's corner die; the friend's copy follows it.
  friendClient.Send(server::testing::StepOf(friendClient, {0, 0}, {0, 0}));
  // The friend's copy moves on as its client reads the applied step, so this has to come before
  // the two states are compared.
  ASSERT_NO_THROW(server::testing::ReadUntil<wire::AppliedStep>(friendClient));
  // The step has been played out here once the turn has passed to side 1 and the scene waits for a
  // tap; comparing earlier could catch it halfway.
  ASSERT_TRUE(Until(
      [&] { return game->turnCount > turn && game->nowPlayer == 1 && game->WaitingForTap(); }));
  EXPECT_EQ(FormatMatchState(game->match), FormatMatchState(*friendClient.match));
}

// The other way round: the test's client opens the room and the app joins it. The opener asks for
// the second move, so the app must be given side 0.
TEST_F(RoomMenuTest, AFriendsRoomIsJoinedFromTheKeypad) {
  PlayClient opener(server_->port());
  const std::string code = OpenedBy(opener, wire::FirstMove::Second);
  ASSERT_TRUE(wire::IsRoomCode(code));
  Boot();
  ToOnline();
  PressAndSettle(m->buttonJoinRoom);
  Type(code);
  Press(m->keyJoin);
  EXPECT_EQ(kit::GetText(m->textKeypadStatus), rt::JOINING.text_En);
  EXPECT_FALSE(Pressable(m->keyJoin));  // one join at a time
  ASSERT_TRUE(Until([&] { return Starting(); }));
  EXPECT_EQ(Room()->room(), code);
  EXPECT_EQ(Room()->side(), 0);                             // the opener moves second
  EXPECT_TRUE(opener.Await<wire::Presence>().has_value());  // the opener hears the friend come
}

TEST_F(RoomMenuTest, AJoinTheServerRefusesSaysWhyAndLetsThePlayerTryAgain) {
  PlayClient opener(server_->port()), other(server_->port());
  const std::string full = OpenedBy(opener);
  other.Send(wire::JoinRoom{full});
  // The room is full only once the second client is seated. Without this wait the app's own join
  // could arrive first and take the seat.
  ASSERT_TRUE(other.Await<wire::Seated>().has_value());
  struct Case {
    std::string code;
    const OnlineText* said;
  };
  // A code one character off the open one: that another room has it is one chance in millions.
  std::string none = full;
  // Swapping the last character for 3, or for 4 if it was 3 already, gives a code that surely
  // differs and can still be typed: C4FK7M becomes C4FK73.
  none.back() = none.back() == '3' ? '4' : '3';
  for (const Case& c : std::vector<Case>{{none, &rt::NO_ROOM}, {full, &rt::ROOM_FULL}}) {
    SCOPED_TRACE(c.code);
    Boot();
    ToOnline();
    PressAndSettle(m->buttonJoinRoom);
    Type(c.code);
    Press(m->keyJoin);
    // Waits for any word other than JOINING, so a wrong refusal shows up as a failed comparison
    // and not as a wait that ran out.
    ASSERT_TRUE(Until([&] { return kit::GetText(m->textKeypadStatus) != rt::JOINING.text_En; }));
    EXPECT_EQ(kit::GetText(m->textKeypadStatus), c.said->text_En);
    EXPECT_EQ(Room(), nullptr);
    EXPECT_FALSE(Starting());
    // The code stays to be mended; a key typed clears the word.
    EXPECT_EQ(m->typed(), c.code);
    EXPECT_TRUE(Pressable(m->keyJoin));
    Press(m->keyDelete);
    EXPECT_EQ(kit::GetText(m->textKeypadStatus), rt::ENTER_CODE.text_En);
  }
}

TEST_F(RoomMenuTest, AServerNobodyAnswersIsSaidAndTriedAgainUntilCancelled) {
  HeadlessOptions options;
  // A free port has nobody listening, so the connection cannot be made however long the app tries.
  options.playServer = "ws://127.0.0.1:" + std::to_string(server::testing::FreePort()) + "/play";
  Boot(options);
  ToOnline();
  Press(m->buttonOpenRoom);
  ASSERT_TRUE(Until([&] { return kit::GetText(m->textRoomStatus) == rt::UNREACHABLE.text_En; }));
  h->StepSeconds(0.5f);
  EXPECT_TRUE(Shown(d->panelRoom));
  ASSERT_NE(Room(), nullptr);  // still trying
  EXPECT_NE(Room()->link(), LinkState::Gone);
  // Cancelling must also end a room that never reached the server, and with it the trying again.
  PressAndSettle(m->buttonRoomCancel);
  EXPECT_EQ(Room(), nullptr);
  EXPECT_TRUE(Shown(d->panelVSPlayer));
}

TEST_F(RoomMenuTest, ACancelledRoomIsGivenUpSoNobodyJoinsItLater) {
  Boot();
  ToOnline();
  Press(m->buttonOpenRoom);
  ASSERT_TRUE(Until([&] { return wire::IsRoomCode(Code(m->roomCode)); }));
  const std::string code = Code(m->roomCode);
  h->StepSeconds(0.5f);
  PressAndSettle(m->buttonRoomCancel);
  // The app lets go of the room at once, while telling the server goes on in the frames stepped
  // below.
  EXPECT_EQ(Room(), nullptr);
  EXPECT_TRUE(Shown(d->panelVSPlayer));
  h->StepSeconds(RoomMenu::CLOSING_SECONDS);  // the given-up room hears its end meanwhile
  PlayClient late(server_->port());
  late.Send(wire::JoinRoom{code});
  const auto answer = late.Await<wire::Refusal>();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->reason, wire::RefusalReason::NoRoom) << answer->text;
}

// Boot presses nothing: the code in the page's address alone must lead to the join. The keypad is
// filled in with it on the way.
TEST_F(RoomMenuTest, APageOpenedFromARoomsLinkJoinsItOnce) {
  PlayClient opener(server_->port());
  const std::string code = OpenedBy(opener);
  HeadlessOptions options;
  options.pageAddress = "http://127.0.0.1:" + std::to_string(server_->port()) + "/?room=" + code;
  Boot(options);
  EXPECT_TRUE(h->LogContains("room link: " + code));
  ASSERT_TRUE(Until([&] { return Starting(); }));
  EXPECT_EQ(Code(m->keypadCode), code);
  EXPECT_EQ(Room()->room(), code);
  h->StepSeconds(1.0f);

  // Back at the title after the match: the plain title, the room done with.
  h->app().FadeToScene(TITLE_SCENE, {0, 0, 0, 1}, 3);
  h->StepSeconds(1.0f);
  // The first title scene is gone, and `d` and `m` pointed into it, so the director is looked up
  // again; `m` is not used from here on.
  d = FindTitleSceneDirector(h->app().ActiveScene());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(Shown(d->panelTitle));
  // The page's address still names the room, so a null here shows that the link is not followed a
  // second time.
  EXPECT_EQ(Room(), nullptr);
}

// Three characters are too few to join with, so the keypad opens with them, raised to capitals,
// and no room is made.
TEST_F(RoomMenuTest, ALinkCutShortLeavesTheKeypadToFinishTheCode) {
  HeadlessOptions options;
  options.pageAddress = "https://play.pipkings.example/?room=c4f";
  Boot(options);
  h->StepSeconds(0.5f);
  EXPECT_TRUE(Shown(d->panelKeypad));
  EXPECT_EQ(Code(m->keypadCode), "C4F");
  EXPECT_EQ(Room(), nullptr);
  EXPECT_FALSE(Pressable(m->keyJoin));
}

// --- Links -------------------------------------------------------------------------------

TEST(RoomLinkTest, TheCodeInAPagesAddress) {
  // The parameter's name must be exactly "room", wherever it stands in the query. Small letters
  // are raised, and reading stops at the first character outside the alphabet, so C4O0K7 gives C4.
  const struct {
    const char* address;
    const char* code;
  } cases[] = {
      {"https://play.example/?room=C4FK7M", "C4FK7M"},
      {"https://play.example/games/index.html?lang=ja&room=c4fk7m#board", "C4FK7M"},
      {"https://play.example/?room=C4FK7MXY", "C4FK7M"},  // six at most
      {"https://play.example/?room=C4F", "C4F"},          // cut short
      {"https://play.example/?room=C4O0K7", "C4"},        // up to a look-alike
      {"https://play.example/?room=", ""},
      {"https://play.example/?rooms=C4FK7M", ""},
      {"https://play.example/#?room=C4FK7M", ""},  // a fragment is no query
      {"https://play.example/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RoomCodeInAddress(c.address), c.code) << c.address;
}

TEST(RoomLinkTest, TheLinkToSend) {
  const struct {
    const char* page;
    const char* server;
    const char* link;
  } cases[] = {
      {"https://play.example/games/?room=AAAAAA#x", "", "https://play.example/games/?room=C4FK7M"},
      {"http://127.0.0.1:8321/", "ws://127.0.0.1:8321/play", "http://127.0.0.1:8321/?room=C4FK7M"},
      {"", "ws://127.0.0.1:8321/play", "http://127.0.0.1:8321/?room=C4FK7M"},
      {"", "wss://play.example/play", "https://play.example/?room=C4FK7M"},
      {"", "wss://[::1]:9000/play?x=1", "https://[::1]:9000/?room=C4FK7M"},
      {"", "", ""},
      {"", "http://play.example/", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoomLink(c.page, c.server, "C4FK7M"), c.link) << c.page << " " << c.server;
}

// The limit is 40 characters. The first link has 34 and stays whole; the second has 42 and breaks
// before its query, leaving 30 and 12. The long host name with its slash makes 43 and has no place
// to break, so that line stays over the limit.
TEST(RoomLinkTest, ALongLinkBreaksAfterASlashOrBeforeItsCode) {
  const struct {
    const char* link;
    const char* lines;
  } cases[] = {
      {"http://127.0.0.1:8321/?room=C4FK7M", "http://127.0.0.1:8321/?room=C4FK7M"},
      {"https://play.pipkings.example/?room=C4FK7M",
       "https://play.pipkings.example/\n?room=C4FK7M"},
      {"https://play.pipkings.example/games/index.html?room=C4FK7M",
       "https://play.pipkings.example/games/\nindex.html?room=C4FK7M"},
      {"https://a-very-long-host-name-for-a-server.example/?room=C4FK7M",
       "https://\na-very-long-host-name-for-a-server.example/\n?room=C4FK7M"},  // as short as it
                                                                                // goes
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkLines(c.link, 40), c.lines) << c.link;
}

}  // namespace
}  // namespace pk
