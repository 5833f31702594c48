// The online messages: what is read, what is refused and why, the round trip of every type,
// and a client's copy of the match kept in step by the applied steps alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.hpp"
#include "rules/cpu_decision.hpp"
#include "rules/match_state.hpp"
#include "wire/messages.hpp"

namespace pk::wire {
namespace {

// Drives the message parser and formatter through text, as two ends of a connection would.
// Accepted messages are formatted, parsed and formatted again, and the two texts compared; refused
// ones are checked for a failed parse and, on the client side, for part of the error text. Room
// codes and tokens are made from chosen or seeded bytes, so runs repeat. The last test joins these
// pieces to the rules: a step applied by the server is formatted, parsed and played onto a second
// match, which must then match the server's.
const std::string kToken = "0123456789abcdef0123456789abcdef";

TEST(WireClient, ReadsEveryType) {
  const auto open = ParseClientMessage(R"({"type":"open","first":"random"})");
  ASSERT_TRUE(open) << open.error;
  EXPECT_EQ(std::get<OpenRoom>(*open.message).first, FirstMove::Random);

  // Here "type" comes after "room", so a reader that relied on the type being the first key would
  // fail.
  const auto join = ParseClientMessage(R"({"room":"ACD347","type":"join"})");
  ASSERT_TRUE(join) << join.error;
  EXPECT_EQ(std::get<JoinRoom>(*join.message).room, "ACD347");

  // The spaces before and after the object show that surrounding whitespace is accepted, unlike
  // other trailing data. The raw string is closed and reopened around kToken to splice the token
  // in.
  const auto step = ParseClientMessage(R"( {"type":"step","token":")" + kToken +
                                       R"(","version":7,"from":[2,0],"to":[2,3]} )");
  ASSERT_TRUE(step) << step.error;
  const auto& s = std::get<StepRequest>(*step.message);
  EXPECT_EQ(s.version, 7u);
  EXPECT_EQ(s.from, (GridPos{2, 0}));
  EXPECT_EQ(s.to, (GridPos{2, 3}));

  // The step sits on the limits of what is read: the largest version, 2^53 - 1, and the corner
  // cells 4,4 and 0,0. One past either limit is among the refused cases below.
  for (const ClientMessage& m : std::vector<ClientMessage>{
           OpenRoom{FirstMove::Second}, JoinRoom{"XYWTRP"}, ResumeSeat{"XYWTRP", kToken},
           StepRequest{kToken, VERSION_MAX, {4, 4}, {0, 0}}, GiveUp{kToken}}) {
    const std::string text = FormatClientMessage(m);
    const auto back = ParseClientMessage(text);
    ASSERT_TRUE(back) << text << ": " << back.error;
    // Comparing the texts checks each written field at once, whichever variant the message holds.
    EXPECT_EQ(FormatClientMessage(*back.message), text);
  }
}

TEST(WireClient, RefusesWithAReason) {
  const std::string tok = "\"token\":\"" + kToken + "\"";
  struct Case {
    std::string text;
    // Matched as a substring, so the parser may add where the fault is without breaking the case.
    std::string error;  // a part of the message
  };
  // Three versions separate two checks: -1 and 2^53 (9007199254740992) fit a 64-bit integer and
  // get the allowed range, while 99999999999999999999 fits none and gets "out of range". In the
  // non-UTF-8 case the digits 3 and 7 are written \x34 and \x37, because a plain 3 after \xff
  // would be read as part of that escape. The NUL is appended as its own string, since building
  // from a literal stops at the first NUL. The last case has 4096 letters plus 25 bytes of JSON,
  // and must fail on length before its room code is looked at.
  const std::vector<Case> cases = {
      {"", "not JSON"},
      {"{", "not JSON"},
      {"[1]", "a message is an object"},
      {"\"open\"", "a message is an object"},
      {R"({"type":"open","first":"first"} x)", "not JSON"},
      {R"({"type":"open","first":"first"}{})", "not JSON"},
      {R"({"type":"open","first":"first","first":"second"})", "appears twice"},
      {R"({"type":"open","type":"open","first":"first"})", "appears twice"},
      {R"({"type":"open","first":"first","colour":"red"})", "unknown field 'colour'"},
      {R"({"type":"open"})", "missing field 'first'"},
      {R"({"type":"open","first":"FIRST"})", "one of first, second, random"},
      {R"({"type":"open","first":1})", "expected a string"},
      {R"({"first":"first"})", "missing field 'type'"},
      {R"({"type":"shout"})", "unknown type 'shout'"},
      {R"({"type":["open"]})", "expected a string"},
      {R"({"type":"join","room":"ABCDE"})", "six characters"},
      {R"({"type":"join","room":"ABCDE0"})", "six characters"},
      {R"({"type":"join","room":"acd347"})", "six characters"},
      {R"({"type":"join","room":{"code":"ACD347"}})", "objects do not nest"},
      {R"({"type":"resume","room":"ACD347","token":"0123"})", "32 lowercase hexadecimal"},
      {R"({"type":"resume","room":"ACD347","token":"0123456789ABCDEF0123456789ABCDEF"})",
       "32 lowercase hexadecimal"},
      {R"({"type":"step",)" + tok + R"(,"version":1,"from":[2,0],"to":[2,5]})", "each 0..4"},
      {R"({"type":"step",)" + tok + R"(,"version":1,"from":[2,0],"to":[-1,0]})", "each 0..4"},
      {R"({"type":"step",)" + tok + R"(,"version":1,"from":[2,0],"to":[2]})", "each 0..4"},
      {R"({"type":"step",)" + tok + R"(,"version":1,"from":[2,0],"to":[2,1,0]})", "each 0..4"},
      {R"({"type":"step",)" + tok + R"(,"version":1,"from":[2,0],"to":[[2],1]})", "do not nest"},
      {R"({"type":"step",)" + tok + R"(,"version":1,"from":[2,0],"to":[2.0,1]})", "not a whole"},
      {R"({"type":"step",)" + tok + R"(,"version":1.5,"from":[2,0],"to":[2,1]})", "not a whole"},
      {R"({"type":"step",)" + tok + R"(,"version":-1,"from":[2,0],"to":[2,1]})",
       "0..9007199254740991"},
      {R"({"type":"step",)" + tok + R"(,"version":9007199254740992,"from":[2,0],"to":[2,1]})",
       "0..9007199254740991"},
      {R"({"type":"step",)" + tok + R"(,"version":99999999999999999999,"from":[2,0],"to":[2,1]})",
       "out of range"},
      {R"({"type":"step",)" + tok + R"(,"version":"1","from":[2,0],"to":[2,1]})", "a whole number"},
      {R"({"type":"step",)" + tok + R"(,"version":1,"from":[2,0]})", "missing field 'to'"},
      {R"({"type":"give_up","token":null})", "expected a string"},
      {"{\"type\":\"join\",\"room\":\"ACD\xff\x34\x37\"}", "not JSON"},  // not UTF-8
      {std::string(R"({"type":"join","room":"ACD347"})") + std::string(1, '\0'), "not JSON"},
      {"{\"type\":\"join\",\"room\":\"" + std::string(MESSAGE_MAX, 'A') + "\"}",
       "longer than 4096"},
  };
  for (const Case& c : cases) {
    const auto p = ParseClientMessage(c.text);
    EXPECT_FALSE(p) << c.text;
    // The case's text is cut to 80 characters so that the oversized one doesn't flood the failure
    // report.
    EXPECT_NE(p.error.find(c.error), std::string::npos)
        << c.text.substr(0, 80) << "\n  gave: " << p.error << "\n  want: " << c.error;
  }
}

TEST(WireServer, EveryTypeReadsBackAsWritten) {
  Random random(3);
  MatchState match = MatchState::Opening(random);
  match.TurnChange();
  AppliedStep roll;
  roll.version = 2;
  roll.from = roll.to = {0, 0};
  roll.face = 1;
  // 630 and 810 are 7 and 9 quarter turns, both beyond a full turn. They must come back unreduced:
  // reading 630 as 270 would make the second text differ.
  roll.orientation = {630, 0, 810};
  // Starts as a copy of the roll, so version, face and orientation carry over; different cells
  // make it a move, and the captured cell equals its destination.
  AppliedStep capture = roll;
  capture.from = {1, 1};
  capture.to = {1, 3};
  capture.captured = GridPos{1, 3};
  const std::vector<ServerMessage> messages = {
      Seated{true, "ACD347", 1, kToken},
      Seated{false, "ACD347", 0, kToken},
      MatchView{"ACD347", 1, match, {true, false}, -1, EndReason::None},
      MatchView{"ACD347", 0, match, {false, false}, 1, EndReason::Away},
      roll,
      capture,
      Presence{1, false},
      Presence{0, true},
      MatchEnd{0, EndReason::GaveUp},
      MatchEnd{-1, EndReason::Expired},
      Refusal{RefusalReason::NotYourTurn, "wait for the friend's step"},
  };
  for (const ServerMessage& m : messages) {
    const std::string text = FormatServerMessage(m);
    // The parser refuses anything longer, so a server message over the limit could never be read
    // by a client.
    EXPECT_LE(text.size(), MESSAGE_MAX);
    const auto back = ParseServerMessage(text);
    ASSERT_TRUE(back) << text << ": " << back.error;
    EXPECT_EQ(FormatServerMessage(*back.message), text);
  }
  // Presence has no "present" field on the wire: the flag is carried by the type, and false
  // becomes "away".
  EXPECT_EQ(FormatServerMessage(Presence{1, false}), R"({"type":"away","side":1})");
}

// These are well-formed JSON whose values conflict. An end needs a reason other than none; rules
// needs a winner, and expired must have none. A step with equal cells is a roll and so can't
// capture, 45 is not a quarter turn, and the match text must itself be readable.
TEST(WireServer, RefusesWhatDisagrees) {
  const std::vector<std::string> bad = {
      R"({"type":"end","winner":0,"reason":"none"})",
      R"({"type":"end","winner":-1,"reason":"rules"})",
      R"({"type":"end","winner":1,"reason":"expired"})",
      R"({"type":"step","version":2,"side":0,"from":[0,0],"to":[0,0],"captured":[0,0],"face":1,"orientation":[630,0,810]})",
      R"({"type":"step","version":2,"side":0,"from":[0,0],"to":[0,1],"captured":null,"face":1,"orientation":[45,0,810]})",
      R"({"type":"state","room":"ACD347","you":0,"match":"nonsense","present":[true,true],"over":false,"winner":-1,"reason":"none"})",
  };
  for (const std::string& text : bad) EXPECT_FALSE(ParseServerMessage(text)) << text;
}

TEST(WireCodes, RoomCodesAndTokensFromRandomBytes) {
  for (const char c : ROOM_CODE_ALPHABET)
    for (const char bad : std::string_view("0OQ1IL2Z5S8BUV"))
      EXPECT_NE(c, bad) << "a look-alike in the alphabet";
  std::array<std::uint8_t, ROOM_CODE_RANDOM_BYTES> bytes{};
  std::array<int, 256> seen{};
  Random random(9);
  // 2000 codes of six give 12000 characters over 22 letters, about 545 each. The floor of 400
  // below leaves ample room for chance but catches a letter that is missing or clearly rare.
  for (int i = 0; i < 2000; ++i) {
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random.NextU32());
    const auto code = RoomCodeFrom(bytes);
    ASSERT_TRUE(code);
    EXPECT_TRUE(IsRoomCode(*code)) << *code;
    // The cast keeps the index in 0..255 where plain char is signed.
    for (const char c : *code) ++seen[static_cast<unsigned char>(c)];
  }
  for (const char c : ROOM_CODE_ALPHABET) EXPECT_GT(seen[static_cast<unsigned char>(c)], 400) << c;
  bytes.fill(255);  // every byte above the last whole multiple of the alphabet
  // 22 goes into 256 eleven times, so bytes 0..241 can be used and 242..255 are rejected. With all
  // 32 at 255 no character can be picked, and the result is empty rather than a short code.
  EXPECT_FALSE(RoomCodeFrom(bytes));

  std::array<std::uint8_t, TOKEN_BYTES> token{};
  // Non-zero bytes at the two ends fix the digit order, first byte first, and the 0x01 shows that
  // a leading zero within a byte is kept.
  token[0] = 0xab;
  token[15] = 0x01;
  EXPECT_EQ(TokenFrom(token), "ab000000000000000000000000000001");
  EXPECT_TRUE(IsToken(TokenFrom(token)));
}

// The server's match and a client's copy fed only with the applied steps, through their text,
// agree at every turn of CPU matches, and the copy makes each step as the server did; a step
// out of order is refused and changes nothing.
TEST(WireMachine, AClientCopyFollowsTheAppliedSteps) {
  Random random(77);
  for (int game = 0; game < 20; ++game) {
    MatchState server = MatchState::Opening(random);
    server.TurnChange();
    // The copy is made through text, so the two matches start equal and from then on share nothing
    // but the steps sent.
    MatchState client = *ParseMatchState(FormatMatchState(server)).state;
    while (!server.over()) {
      // Over the 20 games the second argument takes each value from 0 to 9 twice.
      const CpuChoice c = DecideCpuMove(server, game % 10, random);
      const StepResult r = server.Apply({c.die->Pos, c.tile}, random);
      ASSERT_TRUE(r);
      // Done before the comparison because ApplyStep includes the turn change on the client;
      // without it the two states would be a turn apart. The step in r still has the version from
      // before this change.
      server.TurnChange();
      const auto sent = ParseServerMessage(FormatServerMessage(ToAppliedStep(*r.step)));
      ASSERT_TRUE(sent) << sent.error;
      const AppliedStep& step = std::get<AppliedStep>(*sent.message);
      const std::string before = FormatMatchState(client);
      // A separate copy is altered, so the real step stays intact for the accepted call that
      // follows. The refusal is tried first, while the client is still at the version the real
      // step needs.
      AppliedStep early = step;
      early.version += 2;
      EXPECT_FALSE(ApplyStep(client, early));
      EXPECT_EQ(FormatMatchState(client), before);
      MatchStep seen;
      ASSERT_TRUE(ApplyStep(client, step, &seen));
      // Stops the test at the first difference, since later steps would be played onto a diverged
      // copy and fail without telling more.
      ASSERT_EQ(FormatMatchState(client), FormatMatchState(server));
      // What the client animates is what the server's machine did, the path included.
      const MatchStep& made = *r.step;
      EXPECT_EQ(seen.from, made.from);
      EXPECT_EQ(seen.to, made.to);
      EXPECT_EQ(seen.roll, made.roll);
      EXPECT_EQ(seen.xyAction, made.xyAction);
      EXPECT_EQ(seen.capture, made.capture);
      EXPECT_EQ(seen.capturedValue, made.capturedValue);
      EXPECT_EQ(seen.value, made.value);
      EXPECT_EQ(seen.version, made.version);
      // The client's version has moved on, so the step no longer fits it. Were the repeat to alter
      // the copy, the next turn's comparison with the server would show it.
      EXPECT_FALSE(ApplyStep(client, step));  // the same step twice
    }
    // No applied step carries a winner, so the client must reach the same result from its own
    // board.
    EXPECT_EQ(client.Winner(), server.Winner());
  }
}

}  // namespace
}  // namespace pk::wire
