#pragma once
// The online match's messages, as the server and the game's clients both speak them: one JSON
// object a WebSocket text frame at /play, each with a "type" and exactly the fields of that
// type. docs/online.md is the reference; this is its one implementation.
//
//   ClientParse p = ParseClientMessage(frame);    // strict: any text is read or refused
//   if (!p) reply(FormatServerMessage(Refusal{RefusalReason::Malformed, p.error}));
//
// Standard library, core/, rules/ and nlohmann-json only: the page's build links it too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/face.hpp"
#include "core/grid.hpp"
#include "rules/match_state.hpp"

namespace pk::wire {

// A frame longer than this is refused unread.
constexpr std::size_t MESSAGE_MAX = 4096;

// Room codes: six characters from an alphabet without look-alikes (no 0/O/Q, 1/I/L, 2/Z, 5/S,
// 8/B, U/V), so a code read aloud or typed on a phone's keypad comes out right.
constexpr std::string_view ROOM_CODE_ALPHABET = "34679ACDEFGHJKMNPRTWXY";
constexpr std::size_t ROOM_CODE_LENGTH = 6;
bool IsRoomCode(std::string_view text);
// A code from 6 random bytes (one a character; each byte picks uniformly by rejection, so the
// caller gives more bytes than six: ROOM_CODE_RANDOM_BYTES). nullopt when the bytes ran out.
constexpr std::size_t ROOM_CODE_RANDOM_BYTES = 32;
std::optional<std::string> RoomCodeFrom(
    const std::array<std::uint8_t, ROOM_CODE_RANDOM_BYTES>& bytes);

// A seat token: 128 random bits as 32 lowercase hexadecimal digits.
constexpr std::size_t TOKEN_BYTES = 16;
constexpr std::size_t TOKEN_LENGTH = 2 * TOKEN_BYTES;
bool IsToken(std::string_view text);
std::string TokenFrom(const std::array<std::uint8_t, TOKEN_BYTES>& bytes);

// Bytes as lowercase hexadecimal digits (a token, a digest).
std::string HexOf(const std::uint8_t* data, std::size_t size);

// The largest version a message carries: JSON numbers beyond it lose digits in a browser.
constexpr std::uint64_t VERSION_MAX = (std::uint64_t{1} << 53) - 1;

// ---- Client to server -------------------------------------------------------------------

// Who moves first, as the VS PLAYER side row has it: the opener (FIRST), the friend (SECOND)
// or drawn by the server (RANDOM). The first to move plays white, side 0.
enum class FirstMove { First, Second, Random };

struct OpenRoom {
  FirstMove first = FirstMove::First;
};
struct JoinRoom {
  std::string room;
};
// Back in one's seat after a reconnect, on any server process.
struct ResumeSeat {
  std::string room;
  std::string token;
};
// A move, or a roll when `to` == `from`, made against the match's `version`.
struct StepRequest {
  std::string token;
  std::uint64_t version = 0;
  GridPos from{};
  GridPos to{};
};
struct GiveUp {
  std::string token;
};

using ClientMessage = std::variant<OpenRoom, JoinRoom, ResumeSeat, StepRequest, GiveUp>;

// ---- Server to client -------------------------------------------------------------------

// The seat one has: after "open" (opened) or "join" (joined).
struct Seated {
  bool opened = true;  // "opened", else "joined"
  std::string room;
  int side = 0;
  std::string token;
};

// How a match ended.
enum class EndReason {
  None,     // not over
  Rules,    // the rules' end: kings, a single die, or the turn limit
  GaveUp,   // the loser gave up
  Away,     // the loser's seat stayed empty too long
  Expired,  // the room closed before anybody won: nobody joined in time (winner -1)
};

// The whole state: on join, on resume, and as the answer to a stale or repeated step.
struct MatchView {
  std::string room;
  int you = 0;                             // the receiver's side
  MatchState match;                        // board, orientations, side to move, turn, version
  std::array<bool, PLAYER_MAX> present{};  // each side's seat has a connection
  int winner = -1;                         // once over: 0 or 1 (-1 for Expired)
  EndReason reason = EndReason::None;
  bool over() const { return reason != EndReason::None; }
};

// A step the server applied, sent to both seats. Applying it to the same machine (ApplyStep)
// gives the server's state exactly.
struct AppliedStep {
  std::uint64_t version = 0;  // the match's version with the step applied (before the turn change)
  int side = 0;
  GridPos from{};
  GridPos to{};
  std::optional<GridPos> captured;  // the cell of the die taken, if any (== to)
  int face = 0;                     // the die's face after the step; a move keeps it
  Euler orientation{};              // the die's orientation after it, in quarter turns
};

// The friend's seat lost its connection (away) or has one again (back).
struct Presence {
  int side = 0;
  bool present = false;
};

struct MatchEnd {
  int winner = -1;
  EndReason reason = EndReason::Rules;
};

enum class RefusalReason {
  Malformed,     // not a message of this protocol; text says where
  TooFast,       // more messages a second than a player sends
  TooManyRooms,  // more rooms opened from this address a minute than a player opens
  TooManyJoins,  // more join or resume attempts from this address a minute
  NoRoom,        // no open room has that code
  RoomFull,      // both seats are taken
  BadToken,      // the token is not this connection's seat's
  NotSeated,     // a step or give-up before open, join or resume
  Seated,        // open or join while in a match
  NotYourTurn,
  Illegal,      // the rules refuse the step; text says why
  Over,         // the match has ended
  Unavailable,  // the server cannot reach its room store just now: try again
};

struct Refusal {
  RefusalReason reason = RefusalReason::Malformed;
  std::string text;  // English, for logs and developers
};

using ServerMessage = std::variant<Seated, MatchView, AppliedStep, Presence, MatchEnd, Refusal>;

// ---- Reading and writing ----------------------------------------------------------------

template <class Message>
struct Parsed {
  std::optional<Message> message;  // set exactly when the text is valid
  std::string error;               // otherwise what is wrong and where
  explicit operator bool() const { return message.has_value(); }
};
using ClientParse = Parsed<ClientMessage>;
using ServerParse = Parsed<ServerMessage>;

// Strict: one JSON object of at most MESSAGE_MAX bytes, valid UTF-8, no trailing data, no
// duplicate keys, the type's fields and no others, each of its type and range.
ClientParse ParseClientMessage(std::string_view text);
ServerParse ParseServerMessage(std::string_view text);

std::string FormatClientMessage(const ClientMessage& message);
std::string FormatServerMessage(const ServerMessage& message);

// Names on the wire.
const char* FirstMoveName(FirstMove first);   // "first", "second", "random"
const char* EndReasonName(EndReason reason);  // "none", "rules", "gave_up", "away", "expired"
const char* RefusalReasonName(RefusalReason reason);  // "malformed", "too_fast", ...

// ---- The machine on both ends -----------------------------------------------------------

// The step as the server sends it.
AppliedStep ToAppliedStep(const MatchStep& step);

// Plays a step the server sent onto a client's copy of the match, turn change included.
// False (and the copy left as it was) when the copy is not at the version the step was made
// against or the step does not follow from it: the client is out of step and asks for the
// whole state by resuming. `applied`, when given, gets the step as the machine made it (the
// path to animate: MatchStep::xyAction).
bool ApplyStep(MatchState& match, const AppliedStep& step, MatchStep* applied = nullptr);

}  // namespace pk::wire
