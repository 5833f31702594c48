/*
 * Turns the JSON text passed between client and server into typed messages and back, refusing
 * whatever does not fit exactly. Incoming text goes through ReadFlat into a list of entries;
 * Fields then takes each expected field with its type and range, and Finish refuses what is left
 * over. Reader and Fields both keep only the first fault, so a parser can read on and check once
 * at the end. The formatters write the names and forms the parsers accept, so the two must change
 * together. ApplyStep replays a received step on the local match and accepts it only if the
 * outcome agrees.
 */
#include "wire/messages.hpp"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "core/shown.hpp"

namespace pk::wire {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// ---- A flat object, read strictly ---------------------------------------------------------

// The protocol's values: a message is one object whose values are scalars or short arrays of
// scalars; nothing nests deeper.
struct Scalar {
  // Huge marks a whole number above INT64_MAX. Its value is not kept, but the kind lets a field
  // answer "out of range" rather than "not a number".
  enum Kind { Null, Bool, Int, Huge, String } kind = Null;
  bool b = false;
  std::int64_t i = 0;
  std::string s;
};
// array tells which member counts: items when it is set, scalar otherwise. An empty array is thus
// distinct from null.
struct Value {
  Scalar scalar;
  bool array = false;
  std::vector<Scalar> items;
};
// used is set by Fields::Take and read by Fields::Finish to find fields the message type does not
// know.
struct Entry {
  std::string key;
  Value value;
  bool used = false;
};

// The longest array in a message is an orientation, with three items, and the largest messages
// have eight fields, so both limits leave room. They bound what is stored before the type is
// known.
constexpr std::size_t kArrayMax = 4;
constexpr std::size_t kFieldsMax = 16;

// A SAX reader that keeps the fields of one flat object and refuses everything else with the
// first fault it meets: duplicate keys, nesting, fractions, long arrays, many fields.
class FlatReader final : public nlohmann::json_sax<json> {
 public:
  std::vector<Entry> entries;
  std::string error;

  // Null is stored like other values, because a step without a capture sends it on purpose;
  // whether it is allowed is up to the field.
  bool null() override { return Put(Scalar{}); }
  bool boolean(bool v) override {
    Scalar s;
    s.kind = Scalar::Bool;
    s.b = v;
    return Put(std::move(s));
  }
  bool number_integer(number_integer_t v) override {
    Scalar s;
    s.kind = Scalar::Int;
    s.i = v;
    return Put(std::move(s));
  }
  bool number_unsigned(number_unsigned_t v) override {
    Scalar s;
    // 9223372036854775807 is still an Int; one more no longer fits std::int64_t and becomes Huge.
    if (v > static_cast<number_unsigned_t>(INT64_MAX)) {
      s.kind = Scalar::Huge;
    } else {
      s.kind = Scalar::Int;
      s.i = static_cast<std::int64_t>(v);
    }
    return Put(std::move(s));
  }
  bool number_float(number_float_t, const string_t& text) override {
    // Digits alone that reach here are too large for 64 bits.
    const bool whole = text.find_first_of(".eE") == string_t::npos;
    // 1.5, 1.0 and 1e3 are all "not a whole number", while 100000000000000000000 is "out of
    // range".
    return Fail("the number " + Shown(text) +
                (whole ? " is out of range" : " is not a whole number"));
  }
  bool string(string_t& v) override {
    Scalar s;
    s.kind = Scalar::String;
    s.s = std::move(v);
    return Put(std::move(s));
  }
  bool binary(binary_t&) override { return Fail("binary values are not JSON text"); }
  bool start_object(std::size_t) override {
    // Inside the object a key has always been read by now, so key_ names the field at fault, also
    // when the object sits in an array.
    if (depth_ != 0) return Fail("field " + Shown(key_) + ": objects do not nest");
    depth_ = 1;
    return true;
  }
  bool key(string_t& k) override {
    // Each earlier key is already in entries, since its value was stored before the parser reached
    // this one. The scan stays short because of kFieldsMax.
    for (const Entry& e : entries)
      if (e.key == k) return Fail("field " + Shown(k) + " appears twice");
    if (entries.size() == kFieldsMax) return Fail("more than 16 fields");
    key_ = std::move(k);
    return true;
  }
  bool end_object() override {
    depth_ = 0;
    return true;
  }
  bool start_array(std::size_t) override {
    // Depth 0 means the whole text is an array; depth 2 means an array within an array.
    if (depth_ != 1) return Fail(depth_ == 0 ? "a message is an object" : "arrays do not nest");
    depth_ = 2;
    // end_array moves the items out, so the vector is brought back to a known empty state before
    // it is used again.
    array_.clear();
    return true;
  }
  bool end_array() override {
    depth_ = 1;
    Value v;
    v.array = true;
    v.items = std::move(array_);
    // key_ still holds the array's own name, as no key can occur between its brackets.
    entries.push_back({key_, std::move(v)});
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    // A position beyond the longest accepted text cannot point at one of its bytes, so it is left
    // out.
    if (error.empty())
      error = position > MESSAGE_MAX ? "not JSON" : "not JSON at byte " + std::to_string(position);
    return false;
  }

 private:
  // Sends a scalar where the depth says: refused outside the object, so a bare 5 is no message,
  // added to the open array at depth 2, or stored as a field at depth 1.
  bool Put(Scalar s) {
    if (depth_ == 0) return Fail("a message is an object");
    if (depth_ == 2) {
      if (array_.size() == kArrayMax) return Fail("field " + Shown(key_) + ": array too long");
      array_.push_back(std::move(s));
      return true;
    }
    Value v;
    v.scalar = std::move(s);
    entries.push_back({key_, std::move(v)});
    return true;
  }
  // Returns false so that a handler can return the call directly, which stops the parser at that
  // point.
  bool Fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

  // 0 outside the object, 1 inside it, 2 inside an array that is a field's value.
  int depth_ = 0;
  std::string key_;
  std::vector<Scalar> array_;
};

// The fields of one message, taken one by one; whatever is left over is unknown.
class Fields {
 public:
  // Keeps a reference, so the reader that owns the entries must outlive this object and the
  // pointers Take hands out.
  explicit Fields(std::vector<Entry>& entries) : entries_(entries) {}

  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  const Value* Take(const char* key) {
    for (Entry& e : entries_) {
      if (e.key == key) {
        e.used = true;
        return &e.value;
      }
    }
    Fail(std::string("missing field '") + key + "'");
    return nullptr;
  }

  std::string String(const char* key) {
    const Value* v = Take(key);
    if (v == nullptr) return {};
    // Fail returns nothing, so the comma records the fault and then yields the value to return.
    // The other readers use the same form.
    if (v->array || v->scalar.kind != Scalar::String) return Fail(key, "a string"), std::string();
    return v->scalar.s;
  }
  bool Bool(const char* key) {
    const Value* v = Take(key);
    if (v == nullptr) return false;
    if (v->array || v->scalar.kind != Scalar::Bool) return Fail(key, "true or false"), false;
    return v->scalar.b;
  }
  // Gives lo on failure, so the result lies within lo..hi in every case and callers can cast it
  // before they check ok().
  std::int64_t Int(const char* key, std::int64_t lo, std::int64_t hi) {
    const Value* v = Take(key);
    return v == nullptr ? lo : IntOf(*v, key, lo, hi);
  }
  // [x, y], each 0..4.
  GridPos Cell(const char* key) { return CellOf(Take(key), key); }
  // [x, y] or null.
  std::optional<GridPos> CellOrNull(const char* key) {
    const Value* v = Take(key);
    // A missing field and a null both give no cell, but Take has recorded the missing one as a
    // fault: the sender must write null explicitly.
    if (v == nullptr || (!v->array && v->scalar.kind == Scalar::Null)) return std::nullopt;
    return CellOf(v, key);
  }
  std::array<bool, PLAYER_MAX> BoolPair(const char* key) {
    std::array<bool, PLAYER_MAX> out{};
    const Value* v = Take(key);
    if (v == nullptr) return out;
    // The length is checked before the items are indexed; a pair with one wrong item is refused as
    // a whole.
    if (!v->array || v->items.size() != PLAYER_MAX) return Fail(key, "[bool, bool]"), out;
    for (std::size_t i = 0; i < PLAYER_MAX; ++i) {
      if (v->items[i].kind != Scalar::Bool) return Fail(key, "[bool, bool]"), out;
      out[i] = v->items[i].b;
    }
    return out;
  }
  // [x, y, z] in degrees, each a quarter turn 0..810.
  Euler Orientation(const char* key) {
    Euler e;
    const Value* v = Take(key);
    if (v == nullptr) return e;
    if (!v->array || v->items.size() != 3)
      return Fail(key, "[x, y, z] in quarter turns of 0..810 degrees"), e;
    // Lets the loop fill x, y and z by index, in the order in which the array lists them.
    float* angles[3] = {&e.x, &e.y, &e.z};
    for (std::size_t i = 0; i < 3; ++i) {
      const Scalar& s = v->items[i];
      // Ten values pass, 0, 90 and so on up to 810; 45 and 900 do not. Such whole numbers are
      // exact as floats, which the equality test in ApplyStep needs.
      if (s.kind != Scalar::Int || s.i < 0 || s.i > 810 || s.i % 90 != 0)
        return Fail(key, "[x, y, z] in quarter turns of 0..810 degrees"), e;
      *angles[i] = static_cast<float>(s.i);
    }
    return e;
  }
  std::string Token(const char* key) {
    std::string t = String(key);
    if (ok() && !IsToken(t)) Fail(key, "32 lowercase hexadecimal digits");
    return t;
  }
  std::string Room(const char* key) {
    std::string r = String(key);
    if (ok() && !IsRoomCode(r)) Fail(key, "six characters of " + std::string(ROOM_CODE_ALPHABET));
    return r;
  }
  int Side(const char* key) { return static_cast<int>(Int(key, 0, PLAYER_MAX - 1)); }

  // The first field nobody took, if nothing else is wrong.
  void Finish() {
    // After a fault some fields may never have been taken, and calling those unknown would
    // mislead.
    if (!ok()) return;
    for (const Entry& e : entries_)
      if (!e.used) {
        Fail("unknown field " + Shown(e.key));
        return;
      }
  }

  void Fail(const std::string& message) {
    // The first fault stays, since later ones may only follow from it.
    if (error_.empty()) error_ = message;
  }
  void Fail(const char* key, const std::string& expected) {
    Fail(std::string("field '") + key + "': expected " + expected);
  }

 private:
  std::int64_t IntOf(const Value& v, const char* key, std::int64_t lo, std::int64_t hi) {
    // Huge passes this type test and fails the range test below, so a number too large for 64 bits
    // is answered with the permitted range.
    if (v.array || (v.scalar.kind != Scalar::Int && v.scalar.kind != Scalar::Huge))
      return Fail(key, "a whole number"), lo;
    if (v.scalar.kind == Scalar::Huge || v.scalar.i < lo || v.scalar.i > hi)
      return Fail(key, "a number " + std::to_string(lo) + ".." + std::to_string(hi)), lo;
    return v.scalar.i;
  }
  GridPos CellOf(const Value* v, const char* key) {
    // Take has already reported the missing field, so nothing is added here.
    if (v == nullptr) return {};
    if (!v->array || v->items.size() != 2) return Fail(key, "[x, y], each 0..4"), GridPos{};
    int xy[2];
    for (std::size_t i = 0; i < 2; ++i) {
      const Scalar& s = v->items[i];
      // One bound serves both coordinates because the board is square. The test comes before the
      // narrowing to int.
      if (s.kind != Scalar::Int || s.i < 0 || s.i >= TILE_X)
        return Fail(key, "[x, y], each 0..4"), GridPos{};
      xy[i] = static_cast<int>(s.i);
    }
    return {xy[0], xy[1]};
  }

  std::vector<Entry>& entries_;
  std::string error_;
};

// Reads one flat object, or says why not.
bool ReadFlat(std::string_view text, FlatReader& reader) {
  // Checked before parsing, so an overlong text costs no parsing work.
  if (text.size() > MESSAGE_MAX) {
    reader.error = "longer than " + std::to_string(MESSAGE_MAX) + " bytes";
    return false;
  }
  // The JSON reader would stop at a NUL as at the end of the text.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    reader.error = "not JSON: a NUL byte at byte " + std::to_string(nul);
    return false;
  }
  // strict: the object and nothing after it.
  const bool ok =
      json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true);
  // Gives a failure without a message of its own a general one, so a false result never comes with
  // an empty error.
  if (!ok && reader.error.empty()) reader.error = "not JSON";
  return ok && reader.error.empty();
}

// Compares with the names the formatters write, so there is no second list of spellings to keep in
// step. Case counts.
template <class Enum, std::size_t N>
std::optional<Enum> Named(const std::string& name, const std::array<Enum, N>& all,
                          const char* (*nameOf)(Enum)) {
  for (Enum e : all)
    if (name == nameOf(e)) return e;
  return std::nullopt;
}

// These tables list what a parser may accept: a new enum value needs its place here as well as in
// its name function. The first entry is also what EnumField returns on failure.
constexpr std::array kFirstMoves{FirstMove::First, FirstMove::Second, FirstMove::Random};
constexpr std::array kEndReasons{EndReason::None, EndReason::Rules, EndReason::GaveUp,
                                 EndReason::Away, EndReason::Expired};
constexpr std::array kRefusalReasons{
    RefusalReason::Malformed,    RefusalReason::TooFast,   RefusalReason::TooManyRooms,
    RefusalReason::TooManyJoins, RefusalReason::NoRoom,    RefusalReason::RoomFull,
    RefusalReason::BadToken,     RefusalReason::NotSeated, RefusalReason::Seated,
    RefusalReason::NotYourTurn,  RefusalReason::Illegal,   RefusalReason::Over,
    RefusalReason::Unavailable};

template <class Enum, std::size_t N>
Enum EnumField(Fields& f, const char* key, const std::array<Enum, N>& all,
               const char* (*nameOf)(Enum)) {
  const std::string name = f.String(key);
  // Also true of a fault in an earlier field: the first entry is returned and the message is
  // refused later anyway.
  if (!f.ok()) return all[0];
  if (const auto e = Named(name, all, nameOf)) return *e;
  std::string expected;
  // Builds the list for the error text, for example "first, second, random".
  for (Enum e : all) expected += (expected.empty() ? "" : ", ") + std::string(nameOf(e));
  f.Fail(key, "one of " + expected);
  return all[0];
}

// A result with an error and no message set, so a caller can tell the two outcomes apart.
template <class Message>
Parsed<Message> Refused(std::string error) {
  Parsed<Message> out;
  out.error = std::move(error);
  return out;
}

// The cell (2, 4) becomes [2,4], the form that Fields::Cell reads.
ordered_json CellJson(GridPos p) { return ordered_json::array({p.x, p.y}); }

// ordered_json keeps insertion order, so starting here puts "type" first in the text. The parsers
// do not depend on that.
ordered_json Typed(const char* type) {
  ordered_json j;
  j["type"] = type;
  return j;
}

std::string Dump(const ordered_json& j) {
  // Text the parser refuses (bad UTF-8 in a string) is replaced, never thrown.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A die's angle in whole degrees; the machine keeps them in quarter turns.
int Degrees(float angle) { return static_cast<int>(angle); }

}  // namespace

// ---- Codes and tokens ---------------------------------------------------------------------

bool IsRoomCode(std::string_view text) {
  // The length must match exactly, and each character must be in the alphabet as written; nothing
  // is trimmed or changed in case.
  if (text.size() != ROOM_CODE_LENGTH) return false;
  for (const char c : text)
    if (ROOM_CODE_ALPHABET.find(c) == std::string_view::npos) return false;
  return true;
}

std::optional<std::string> RoomCodeFrom(
    const std::array<std::uint8_t, ROOM_CODE_RANDOM_BYTES>& bytes) {
  // Bytes at or above the largest multiple of the alphabet's size are skipped: every
  // character is equally likely.
  const std::size_t n = ROOM_CODE_ALPHABET.size();
  // With an alphabet of 30 characters this would be 256 / 30 * 30 = 240: bytes 240 to 255 are
  // skipped, as they would favour the first 16 characters.
  const std::size_t limit = 256 / n * n;
  std::string code;
  for (const std::uint8_t b : bytes) {
    if (b >= limit) continue;
    code += ROOM_CODE_ALPHABET[b % n];
    if (code.size() == ROOM_CODE_LENGTH) return code;
  }
  // Too many bytes were skipped to fill the code; the caller has to try again with fresh random
  // bytes.
  return std::nullopt;
}

// Capital hexadecimal digits are refused, which matches HexOf: a token has one spelling only and
// can be compared as text.
bool IsToken(std::string_view text) {
  if (text.size() != TOKEN_LENGTH) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string HexOf(const std::uint8_t* data, std::size_t size) {
  static const char* hex = "0123456789abcdef";
  std::string t;
  t.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: the byte 0xAF gives 10 and 15, hence "af".
    t += hex[data[i] >> 4];
    t += hex[data[i] & 15];
  }
  return t;
}

std::string TokenFrom(const std::array<std::uint8_t, TOKEN_BYTES>& bytes) {
  // Two digits per byte, so TOKEN_LENGTH has to be twice TOKEN_BYTES for IsToken to accept the
  // result.
  return HexOf(bytes.data(), bytes.size());
}

// ---- Names ------------------------------------------------------------------------------

const char* FirstMoveName(FirstMove first) {
  // These strings are the wire form, used for writing and for parsing, so changing one breaks
  // understanding with a peer that still has the old one.
  switch (first) {
    case FirstMove::First:
      return "first";
    case FirstMove::Second:
      return "second";
    case FirstMove::Random:
      return "random";
  }
  // Reached only by a value outside the enum; no parser accepts "?" as a name.
  return "?";
}

// "none" belongs to a match still being played, and "expired" to one that ended without a winner;
// the parsers check the winner against these two.
const char* EndReasonName(EndReason reason) {
  switch (reason) {
    case EndReason::None:
      return "none";
    case EndReason::Rules:
      return "rules";
    case EndReason::GaveUp:
      return "gave_up";
    case EndReason::Away:
      return "away";
    case EndReason::Expired:
      return "expired";
  }
  return "?";
}

// A client gets this name in the "reason" of a refusal, next to free text, so it is the part a
// program can act on.
const char* RefusalReasonName(RefusalReason reason) {
  switch (reason) {
    case RefusalReason::Malformed:
      return "malformed";
    case RefusalReason::TooFast:
      return "too_fast";
    case RefusalReason::TooManyRooms:
      return "too_many_rooms";
    case RefusalReason::TooManyJoins:
      return "too_many_joins";
    case RefusalReason::NoRoom:
      return "no_room";
    case RefusalReason::RoomFull:
      return "room_full";
    case RefusalReason::BadToken:
      return "bad_token";
    case RefusalReason::NotSeated:
      return "not_seated";
    case RefusalReason::Seated:
      return "seated";
    case RefusalReason::NotYourTurn:
      return "not_your_turn";
    case RefusalReason::Illegal:
      return "illegal";
    case RefusalReason::Over:
      return "over";
    case RefusalReason::Unavailable:
      return "unavailable";
  }
  return "?";
}

// ---- Client messages --------------------------------------------------------------------

ClientParse ParseClientMessage(std::string_view text) {
  FlatReader reader;
  if (!ReadFlat(text, reader)) return Refused<ClientMessage>(reader.error);
  Fields f(reader.entries);
  // Read first because it decides which other fields are expected; its place in the text does not
  // matter.
  const std::string type = f.String("type");
  if (!f.ok()) return Refused<ClientMessage>(f.error());

  ClientMessage message;
  if (type == "open") {
    message = OpenRoom{EnumField(f, "first", kFirstMoves, FirstMoveName)};
  } else if (type == "join") {
    message = JoinRoom{f.Room("room")};
  } else if (type == "resume") {
    ResumeSeat m;
    m.room = f.Room("room");
    m.token = f.Token("token");
    message = std::move(m);
  } else if (type == "step") {
    StepRequest m;
    m.token = f.Token("token");
    // The range check has already excluded negative numbers, so the cast to unsigned keeps the
    // value.
    m.version = static_cast<std::uint64_t>(f.Int("version", 0, VERSION_MAX));
    // Equal cells are let through: a step from a cell to itself is a roll. Whether the step is
    // legal is not decided here.
    m.from = f.Cell("from");
    m.to = f.Cell("to");
    message = std::move(m);
  } else if (type == "give_up") {
    message = GiveUp{f.Token("token")};
  } else {
    return Refused<ClientMessage>("unknown type " + Shown(type) +
                                  "; expected open, join, resume, step or give_up");
  }
  // Has to follow the branches, which mark their fields as taken. A "give_up" that also carries
  // "room" is refused here.
  f.Finish();
  if (!f.ok()) return Refused<ClientMessage>(type + ": " + f.error());
  ClientParse out;
  out.message = std::move(message);
  return out;
}

// Writes each message with exactly the fields its parser takes; one too many or too few would be
// refused at the other end.
std::string FormatClientMessage(const ClientMessage& message) {
  ordered_json j;
  std::visit(
      [&j](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, OpenRoom>) {
          j = Typed("open");
          j["first"] = FirstMoveName(m.first);
        } else if constexpr (std::is_same_v<M, JoinRoom>) {
          j = Typed("join");
          j["room"] = m.room;
        } else if constexpr (std::is_same_v<M, ResumeSeat>) {
          j = Typed("resume");
          j["room"] = m.room;
          j["token"] = m.token;
        } else if constexpr (std::is_same_v<M, StepRequest>) {
          j = Typed("step");
          j["token"] = m.token;
          j["version"] = m.version;
          j["from"] = CellJson(m.from);
          // The last branch stands for GiveUp, so a new message type needs a branch of its own
          // before it.
          j["to"] = CellJson(m.to);
        } else {
          j = Typed("give_up");
          j["token"] = m.token;
        }
      },
      message);
  return Dump(j);
}

// ---- Server messages --------------------------------------------------------------------

ServerParse ParseServerMessage(std::string_view text) {
  FlatReader reader;
  if (!ReadFlat(text, reader)) return Refused<ServerMessage>(reader.error);
  Fields f(reader.entries);
  const std::string type = f.String("type");
  if (!f.ok()) return Refused<ServerMessage>(f.error());

  ServerMessage message;
  if (type == "opened" || type == "joined") {
    Seated m;
    // Both types carry the same fields and differ only in this flag, from which the formatter
    // picks the type again.
    m.opened = type == "opened";
    m.room = f.Room("room");
    m.side = f.Side("side");
    m.token = f.Token("token");
    message = std::move(m);
  } else if (type == "state") {
    MatchView m;
    m.room = f.Room("room");
    m.you = f.Side("you");
    // The match travels as one string in its own text form, because the reader refuses nested
    // objects. It is parsed only if the string itself was read without fault.
    const std::string text_form = f.String("match");
    if (f.ok()) {
      MatchStateParse parsed = ParseMatchState(text_form);
      if (parsed.state)
        m.match = std::move(*parsed.state);
      else
        f.Fail("field 'match': " + parsed.error);
    }
    m.present = f.BoolPair("present");
    // Says nothing that reason does not, so it is only compared with it and not stored.
    const bool over = f.Bool("over");
    m.winner = static_cast<int>(f.Int("winner", -1, PLAYER_MAX - 1));
    m.reason = EnumField(f, "reason", kEndReasons, EndReasonName);
    if (f.ok() && over != (m.reason != EndReason::None)) f.Fail("'over' and 'reason' disagree");
    // A winner of 0 or 1 needs a reason other than "none" and "expired", and -1 needs one of those
    // two. Winner 1 with "expired" is refused.
    if (f.ok() &&
        (m.winner >= 0) != (m.reason != EndReason::None && m.reason != EndReason::Expired))
      f.Fail("'winner' is a side exactly when a match was won");
    message = std::move(m);
  } else if (type == "step") {
    AppliedStep m;
    // Starts at 1 because it is the version after the step, while a request names a version from 0
    // up.
    m.version = static_cast<std::uint64_t>(f.Int("version", 1, VERSION_MAX));
    m.side = f.Side("side");
    m.from = f.Cell("from");
    m.to = f.Cell("to");
    m.captured = f.CellOrNull("captured");
    m.face = static_cast<int>(f.Int("face", 1, 6));
    m.orientation = f.Orientation("orientation");
    // The captured cell repeats "to" when there is a capture, so the two can be checked against
    // each other; a roll stays on its cell and can have none.
    if (f.ok() && m.captured && !(*m.captured == m.to)) f.Fail("a capture is on 'to'");
    if (f.ok() && m.captured && m.from == m.to) f.Fail("a roll captures nothing");
    message = std::move(m);
  } else if (type == "away" || type == "back") {
    message = Presence{f.Side("side"), type == "back"};
  } else if (type == "end") {
    MatchEnd m;
    m.winner = static_cast<int>(f.Int("winner", -1, PLAYER_MAX - 1));
    m.reason = EnumField(f, "reason", kEndReasons, EndReasonName);
    // A state may report a match still running, but an end message may not.
    if (f.ok() && m.reason == EndReason::None) f.Fail("an end has a reason");
    if (f.ok() && (m.winner >= 0) != (m.reason != EndReason::Expired))
      f.Fail("'winner' is a side exactly when a match was won");
    message = m;
  } else if (type == "refused") {
    Refusal m;
    m.reason = EnumField(f, "reason", kRefusalReasons, RefusalReasonName);
    m.text = f.String("text");
    message = std::move(m);
  } else {
    return Refused<ServerMessage>("unknown type " + Shown(type));
  }
  f.Finish();
  if (!f.ok()) return Refused<ServerMessage>(type + ": " + f.error());
  ServerParse out;
  out.message = std::move(message);
  return out;
}

std::string FormatServerMessage(const ServerMessage& message) {
  ordered_json j;
  std::visit(
      [&j](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Seated>) {
          j = Typed(m.opened ? "opened" : "joined");
          j["room"] = m.room;
          j["side"] = m.side;
          j["token"] = m.token;
        } else if constexpr (std::is_same_v<M, MatchView>) {
          j = Typed("state");
          j["room"] = m.room;
          j["you"] = m.you;
          // Written in the text form that ParseMatchState reads back on the other side.
          j["match"] = FormatMatchState(m.match);
          j["present"] = ordered_json::array({m.present[0], m.present[1]});
          j["over"] = m.over();
          j["winner"] = m.winner;
          j["reason"] = EndReasonName(m.reason);
        } else if constexpr (std::is_same_v<M, AppliedStep>) {
          j = Typed("step");
          j["version"] = m.version;
          j["side"] = m.side;
          j["from"] = CellJson(m.from);
          j["to"] = CellJson(m.to);
          // Null is written out and not left off, since the parser treats a missing field as a
          // fault.
          j["captured"] = m.captured ? CellJson(*m.captured) : ordered_json(nullptr);
          j["face"] = m.face;
          // Sent as whole numbers, because the reader refuses a number with a fraction, even 90.0.
          j["orientation"] = ordered_json::array(
              {Degrees(m.orientation.x), Degrees(m.orientation.y), Degrees(m.orientation.z)});
        } else if constexpr (std::is_same_v<M, Presence>) {
          j = Typed(m.present ? "back" : "away");
          j["side"] = m.side;
        } else if constexpr (std::is_same_v<M, MatchEnd>) {
          j = Typed("end");
          j["winner"] = m.winner;
          j["reason"] = EndReasonName(m.reason);
        } else {
          j = Typed("refused");
          j["reason"] = RefusalReasonName(m.reason);
          j["text"] = m.text;
        }
      },
      message);
  return Dump(j);
}

// ---- The machine on both ends -------------------------------------------------------------

AppliedStep ToAppliedStep(const MatchStep& step) {
  AppliedStep a;
  a.version = step.version;
  a.side = step.side;
  a.from = step.from;
  a.to = step.to;
  // The machine's step has only a flag; on the wire it becomes the target cell, which the parser
  // insists on.
  if (step.capture) a.captured = step.to;
  a.face = step.value;
  a.orientation = step.orientation;
  return a;
}

bool ApplyStep(MatchState& match, const AppliedStep& step, MatchStep* applied) {
  // Only the very next step fits: a match at version 7 takes version 8 from the side to move. A
  // repeated or skipped step is turned away before any work is done.
  if (match.version() + 1 != step.version || match.nowPlayer() != step.side) return false;
  // The step is tried on a copy, so match stays as it was on every path that returns false.
  MatchState next = match;
  // The received orientation is handed in, so a roll ends on the sender's face and is not drawn
  // anew.
  const StepResult r = next.Apply({step.from, step.to}, step.orientation);
  if (!r) return false;
  const MatchStep& s = *r.step;
  // Capture, face and orientation worked out here must equal the received ones; a difference means
  // the two matches no longer agree.
  if (s.capture != step.captured.has_value() || s.value != step.face ||
      !(s.orientation == step.orientation))
    return false;
  // The turn passes on the copy before it replaces match, so callers see the step and the change
  // of turn together and must not change the turn again.
  next.TurnChange();
  match = std::move(next);
  if (applied) *applied = s;
  return true;
}

}  // namespace pk::wire
