/*
 * Keeps rooms as Redis hashes and carries the payloads sent to their seats between server
 * processes. A change to a room runs as one Lua script, so its checks, its writes and the
 * deliveries it causes happen as one step, and the methods mostly build arguments in the order the
 * script reads them. Deliveries are published on a channel per process, where a subscriber thread
 * hands them to the callback. A second thread beats for this process and empties the seats of
 * processes that fell silent. Callers' commands use one connection per thread, and a Redis that
 * cannot be used surfaces as StoreUnavailable.
 */
#include "server/redis_store.hpp"

#include <hiredis/hiredis.h>
#include <openssl/sha.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <memory>

#include "server/log.hpp"

namespace pk::server {

namespace {

// Helpers every script starts with: the key's fields, and a delivery to the process of a
// session named "PROCESS.N".
constexpr const char* kPrelude = R"lua(
local k = KEYS[1]
local function get(f) return redis.call('HGET', k, f) or '' end
local function proc(holder) return string.match(holder, '^([^.]+)%.') end
local function deliver(holder, payload)
  local p = proc(holder)
  if p then redis.call('PUBLISH', 'pk:proc:' .. p, holder .. '\n' .. payload) end
end
-- Which seats each process holds, for when it dies: pk:seats:PROCESS has CODE:SIDE.
local code = string.sub(k, 9)
local function held(holder, side, yes)
  local p = proc(holder)
  if not p then return end
  if yes then
    redis.call('SADD', 'pk:seats:' .. p, code .. ':' .. side)
    redis.call('EXPIRE', 'pk:seats:' .. p, 10800)
  else
    redis.call('SREM', 'pk:seats:' .. p, code .. ':' .. side)
  end
end
)lua";

// ARGV: fields and values..., ttl (last)
constexpr const char* kCreate = R"lua(
if redis.call('EXISTS', k) == 1 then return 0 end
for i = 1, #ARGV - 1, 2 do redis.call('HSET', k, ARGV[i], ARGV[i + 1]) end
redis.call('EXPIRE', k, ARGV[#ARGV])
held(get('p0'), '0', true)
held(get('p1'), '1', true)
return 1
)lua";

// ARGV: side, token hash, session, ttl, back event
constexpr const char* kTakeSeat = R"lua(
if redis.call('EXISTS', k) == 0 or get('r') ~= 'none' then return 0 end
local s, o = ARGV[1], (ARGV[1] == '0') and '1' or '0'
if get('h' .. s) ~= '' then return 0 end
redis.call('HSET', k, 'h' .. s, ARGV[2], 'p' .. s, ARGV[3], 'a' .. s, '0')
redis.call('EXPIRE', k, ARGV[4])
held(ARGV[3], s, true)
deliver(get('p' .. o), ARGV[5])
return 1
)lua";

// ARGV: side, session, back event
constexpr const char* kHold = R"lua(
if redis.call('EXISTS', k) == 0 then return 0 end
local s, o = ARGV[1], (ARGV[1] == '0') and '1' or '0'
local before = get('p' .. s)
redis.call('HSET', k, 'p' .. s, ARGV[2], 'a' .. s, '0')
held(before, s, false)
held(ARGV[2], s, true)
if before ~= '' and before ~= ARGV[2] then deliver(before, '!kick') end
if before == '' then deliver(get('p' .. o), ARGV[3]) end
return 1
)lua";

// ARGV: side, session (or a process's name and a dot: any session of that process), now (ms),
//       away event
constexpr const char* kRelease = R"lua(
local s, o = ARGV[1], (ARGV[1] == '0') and '1' or '0'
local holder = get('p' .. s)
if holder ~= ARGV[2] and not (string.sub(ARGV[2], -1) == '.' and (proc(holder) or '') .. '.' == ARGV[2]) then
  return 0
end
held(holder, s, false)
redis.call('HSET', k, 'p' .. s, '', 'a' .. s, ARGV[3])
if get('r') == 'none' then deliver(get('p' .. o), ARGV[4]) end
return 1
)lua";

// ARGV: version wanted or '', absent side or '', away before (ms), unjoined '1'/'0',
//       match, version, reason, winner, ttl, events...
constexpr const char* kCommit = R"lua(
if redis.call('EXISTS', k) == 0 or get('r') ~= 'none' then return 0 end
if ARGV[1] ~= '' and get('v') ~= ARGV[1] then return 0 end
if ARGV[2] ~= '' then
  local away = tonumber(get('a' .. ARGV[2])) or 0
  if get('p' .. ARGV[2]) ~= '' or away == 0 or away > tonumber(ARGV[3]) then return 0 end
end
if ARGV[4] == '1' and get('h0') ~= '' and get('h1') ~= '' then return 0 end
redis.call('HSET', k, 'm', ARGV[5], 'v', ARGV[6], 'r', ARGV[7], 'w', ARGV[8])
redis.call('EXPIRE', k, ARGV[9])
local p0, p1 = get('p0'), get('p1')
if ARGV[7] ~= 'none' then held(p0, '0', false); held(p1, '1', false) end
for i = 10, #ARGV do deliver(p0, ARGV[i]); deliver(p1, ARGV[i]) end
return 1
)lua";

// A script's full text with its SHA-1 in hex: the hash is what a call normally sends, the text is
// the fallback when the server does not have the script.
struct LuaScript {
  std::string body;
  std::string sha;
};

LuaScript Make(const char* body) {
  LuaScript s;
  // The hash has to cover the prelude too, because Redis names a script by the SHA-1 of the whole
  // text it was given.
  s.body = std::string(kPrelude) + body;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(s.body.data()), s.body.size(), digest);
  s.sha = wire::HexOf(digest, sizeof digest);
  return s;
}

// The text is joined and hashed once, on first use; initialisation of a function's static is
// thread-safe, so several threads may make the first call together.
const LuaScript& CreateScript() {
  static const LuaScript s = Make(kCreate);
  return s;
}
const LuaScript& TakeSeatScript() {
  static const LuaScript s = Make(kTakeSeat);
  return s;
}
const LuaScript& HoldScript() {
  static const LuaScript s = Make(kHold);
  return s;
}
const LuaScript& ReleaseScript() {
  static const LuaScript s = Make(kRelease);
  return s;
}
const LuaScript& CommitScript() {
  static const LuaScript s = Make(kCommit);
  return s;
}

// The prefix is 8 characters long, and the prelude cuts the code out with string.sub(k, 9); change
// one and the other must follow, or pk:seats entries would name the wrong rooms.
std::string Key(const std::string& code) { return "pk:room:" + code; }

struct ContextFree {
  void operator()(redisContext* c) const { redisFree(c); }
};

// One connection for each thread that asks; reopened after a failure.
thread_local std::unique_ptr<redisContext, ContextFree> tConnection;
// The store that tConnection was opened for. The connection is per thread, not per store, so a
// thread that moves to another store must not go on using the old one's server.
thread_local const void* tOwner = nullptr;

// True only when the whole text is a number that fits Int: empty text, "12x", " 12" and overflow
// all fail. On failure out may still have been written, as "12x" stores 12.
template <class Int>
bool ToInt(const std::string& text, Int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Owns one hiredis reply and frees it on every way out. The arrow does not check for null, so it
// is for replies that Run returned or that redisGetReply filled in.
struct RedisStore::Reply {
  std::unique_ptr<redisReply, void (*)(void*)> reply{nullptr, freeReplyObject};
  const redisReply* operator->() const { return reply.get(); }
};

RedisStore::RedisStore(const std::string& address, std::string processId, RoomLifetimes lifetimes,
                       Deliver deliver)
    : processId_(std::move(processId)), lifetimes_(lifetimes), deliver_(std::move(deliver)) {
  // The last colon splits the address, so a host may contain colons itself: "::1:6379" gives host
  // "::1" and port 6379. A colon at position 0 would leave an empty host and is refused.
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || !ToInt(address.substr(colon + 1), port_) ||
      port_ <= 0 || port_ > 65535)
    throw StoreUnavailable("--redis wants HOST:PORT, not '" + address + "'");
  host_ = address.substr(0, colon);
  // Tried before any thread starts, so an unreachable server can throw with nothing to join.
  redisContext* probe = Connect();
  if (probe == nullptr) throw StoreUnavailable("cannot reach Redis at " + address);
  redisFree(probe);
  subscriber_ = std::thread([this] { Subscribe(); });
  beat_ = std::thread([this] { Beat(); });
  // Serving before the channel is open would lose what the friend's process sends.
  std::unique_lock lock(subscribedMutex_);
  // A throwing constructor never reaches the destructor, so Stop has to join the threads here;
  // destroying a running std::thread ends the process. The lock is given up first because Stop
  // takes the same mutex.
  if (!subscribedCv_.wait_for(lock, std::chrono::seconds(5), [this] { return subscribed_; })) {
    lock.unlock();
    Stop();
    throw StoreUnavailable("cannot subscribe to this process's channel at " + address);
  }
}

RedisStore::~RedisStore() { Stop(); }

void RedisStore::Stop() {
  {
    // Set under the mutex so that Beat cannot test stopping_, miss the notify and then sleep out
    // its whole interval.
    std::lock_guard lock(subscribedMutex_);
    stopping_ = true;
    subscribedCv_.notify_all();
  }
  // The subscriber may be blocked in a read with no timeout; shutting its socket down makes that
  // read fail, and without it the join could wait for as long as the channel stays quiet.
  if (const int fd = subscriberFd_.load(); fd >= 0) shutdown(fd, SHUT_RDWR);
  if (subscriber_.joinable()) subscriber_.join();
  if (beat_.joinable()) beat_.join();
}

namespace {
constexpr int kBeatMs = 1000;  // each process says it lives this often...
constexpr int kDeadMs = 5000;  // ...and one silent this long has stopped: its seats are empty

// Beats are compared between processes, perhaps on different machines, so this has to be wall
// time; a steady clock means nothing outside its own machine.
std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// The processes' heartbeat, in the sorted set pk:procs (name -> last beat). A process that
// stops beating (killed, or its machine gone) still holds seats in its rooms' records: the
// first process to notice claims it and empties them, so the friends hear away and the empty
// seats' clocks run. One that stops in order leaves with a beat of 0, to be claimed at once.
void RedisStore::Beat() {
  // The mutex is held only to test and wait on stopping_, and released while Redis is asked, so a
  // slow server does not hold up Stop or the subscriber's confirmation.
  std::unique_lock lock(subscribedMutex_);
  while (!stopping_) {
    lock.unlock();
    try {
      const std::int64_t now = WallMs();
      Run({"ZADD", "pk:procs", std::to_string(now), processId_});
      // With now at 100000, scores up to 95000 count as dead, and so does the 0 left by an orderly
      // stop.
      const Reply dead = Run({"ZRANGEBYSCORE", "pk:procs", "-inf", std::to_string(now - kDeadMs)});
      for (std::size_t i = 0; dead->type == REDIS_REPLY_ARRAY && i < dead->elements; ++i) {
        const redisReply* e = dead->element[i];
        if (e->type != REDIS_REPLY_STRING) continue;
        const std::string name(e->str, e->len);
        if (name == processId_) continue;
        // Several processes may see the same dead name, but ZREM answers 1 only to the one that
        // really removed it, and that one alone empties the seats.
        if (Run({"ZREM", "pk:procs", name})->integer == 1) ReleaseSeatsOf(name, now);
      }
    } catch (const StoreUnavailable& e) {
      // A failed beat is only logged; the loop goes on and tries again after the next wait.
      Log(std::string("redis: heartbeat: ") + e.what());
    }
    lock.lock();
    subscribedCv_.wait_for(lock, std::chrono::milliseconds(kBeatMs),
                           [this] { return stopping_.load(); });
  }
  lock.unlock();
  try {
    // Failure is ignored because the last real beat then grows older than kDeadMs and the others
    // claim this process a little later.
    Run({"ZADD", "pk:procs", "0", processId_});
  } catch (const StoreUnavailable&) {
  }
}

// Empties the seats listed for a process that the caller has already claimed from pk:procs. Each
// seat goes through the release script, so the friend hears away just as when a player leaves.
void RedisStore::ReleaseSeatsOf(const std::string& process, std::int64_t nowMs) {
  const Reply seats = Run({"SMEMBERS", "pk:seats:" + process});
  std::size_t emptied = 0;
  const LuaScript& s = ReleaseScript();
  for (std::size_t i = 0; seats->type == REDIS_REPLY_ARRAY && i < seats->elements; ++i) {
    const std::string seat(seats->element[i]->str, seats->element[i]->len);
    const std::size_t colon = seat.rfind(':');
    // An entry is CODE:SIDE with a one-digit side, so the colon must be second from the end;
    // anything else is passed over.
    if (colon == std::string::npos || colon + 2 != seat.size()) continue;
    const int side = seat[colon + 1] - '0';
    if (side != 0 && side != 1) continue;
    // The name with a dot stands for any session of that process. A seat that has since gone to
    // another process does not match, so the script leaves it, answers 0 and it is not counted.
    emptied += static_cast<std::size_t>(
        Eval(s.sha, s.body,
             {Key(seat.substr(0, colon)), std::to_string(side), process + ".",
              std::to_string(nowMs), PresenceEvent(side, false)}));
  }
  // The script takes out the entries it released; this clears the rest, such as those for rooms
  // that have expired.
  Run({"DEL", "pk:seats:" + process});
  Log("redis: process " + process + " has stopped: " + std::to_string(emptied) + " seats emptied");
}

// Opens a new connection, or gives null on failure; the caller owns it. The two seconds limit
// connecting only, not later reads, which lets the subscriber wait for messages without end.
redisContext* RedisStore::Connect() const {
  const timeval timeout{2, 0};
  redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, timeout);
  if (c == nullptr) return nullptr;
  if (c->err != 0) {
    redisFree(c);
    return nullptr;
  }
  return c;
}

// The calling thread's connection, opened when needed, or null when Redis cannot be reached.
// tConnection keeps ownership, so the pointer must not be freed or handed to another thread.
redisContext* RedisStore::ThreadConnection() {
  if (tOwner != this) {
    tConnection.reset();
    tOwner = this;
  }
  if (!tConnection) {
    redisContext* c = Connect();
    if (c == nullptr) return nullptr;
    const timeval timeout{2, 0};
    // Commands get a limit on reads and writes as well, so a server that hangs turns into a
    // failure that Run can handle.
    redisSetTimeout(c, timeout);
    tConnection.reset(c);
  }
  return tConnection.get();
}

// Sends one command and returns its reply, never a null one. An error reported by Redis comes back
// as an ordinary reply, so callers must look at the type; only a lack of any reply throws.
RedisStore::Reply RedisStore::Run(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  // The pointers refer into args, and the lengths go along with them, so values may hold spaces,
  // newlines or zero bytes.
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  // A connection kept since an earlier call may have died in the meantime; the second attempt
  // opens a new one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    redisContext* c = ThreadConnection();
    if (c == nullptr) continue;
    Reply r;
    r.reply.reset(static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data())));
    if (r.reply) return r;
    Log(std::string("redis: ") + (c->errstr[0] != 0 ? c->errstr : "no reply") + "; reconnecting");
    tConnection.reset();
  }
  throw StoreUnavailable("Redis at " + host_ + ":" + std::to_string(port_) + " does not answer");
}

// Runs a script by hash and returns its integer. The first element of keysAndArgs must be the
// room's key, as the "1" tells Redis to take one key and pass the rest as ARGV.
long long RedisStore::Eval(const std::string& sha, const std::string& body,
                           std::vector<std::string> keysAndArgs) {
  std::vector<std::string> args{"EVALSHA", sha, "1"};
  args.insert(args.end(), keysAndArgs.begin(), keysAndArgs.end());
  Reply r = Run(args);
  // The server does not know the hash, for example after a restart. EVAL with the full text runs
  // the script and also caches it, so later calls by hash succeed.
  if (r->type == REDIS_REPLY_ERROR && std::string_view(r->str, r->len).starts_with("NOSCRIPT")) {
    args[0] = "EVAL";
    args[1] = body;
    r = Run(args);
  }
  if (r->type == REDIS_REPLY_ERROR)
    throw StoreUnavailable("redis script: " + std::string(r->str, r->len));
  if (r->type != REDIS_REPLY_INTEGER)
    throw StoreUnavailable("redis script: an answer of the wrong kind");
  return r->integer;
}

// False when the code is already in use, leaving that room untouched. The script reads ten name
// and value pairs and then the lifetime, so a new field must be added as a pair before that last
// argument.
bool RedisStore::Create(const RoomRecord& r) {
  const LuaScript& s = CreateScript();
  return Eval(s.sha, s.body,
              {Key(r.code),
               "m",
               r.match,
               "v",
               std::to_string(r.version),
               "h0",
               r.tokenHash[0],
               "h1",
               r.tokenHash[1],
               "p0",
               r.holder[0],
               "p1",
               r.holder[1],
               "a0",
               std::to_string(r.awaySince[0]),
               "a1",
               std::to_string(r.awaySince[1]),
               "r",
               wire::EndReasonName(r.reason),
               "w",
               std::to_string(r.winner),
               std::to_string(lifetimes_.unjoinedStoreSeconds())}) == 1;
}

// Gives nothing both for a room that does not exist and for a record that cannot be read; a Redis
// that fails throws instead, so an outage is not taken for a missing room.
std::optional<RoomRecord> RedisStore::Load(const std::string& code) {
  const Reply reply = Run({"HGETALL", Key(code)});
  if (reply->type != REDIS_REPLY_ARRAY)
    throw StoreUnavailable("HGETALL: an answer of the wrong kind");
  if (reply->elements == 0) return std::nullopt;
  RoomRecord r;
  r.code = code;
  bool ok = true, sawMatch = false;
  // HGETALL lists names and values in turn. Unknown names are ignored, and fields other than the
  // match may be absent, leaving what RoomRecord starts with.
  for (std::size_t i = 0; i + 1 < reply->elements; i += 2) {
    const redisReply* f = reply->element[i];
    const redisReply* v = reply->element[i + 1];
    if (f->type != REDIS_REPLY_STRING || v->type != REDIS_REPLY_STRING) continue;
    const std::string field(f->str, f->len), value(v->str, v->len);
    if (field == "m") {
      r.match = value;
      sawMatch = true;
    } else if (field == "v") {
      ok = ok && ToInt(value, r.version);
    } else if (field.size() == 2 && (field[1] == '0' || field[1] == '1')) {
      // The second character is the side, so "h1" fills tokenHash[1] and "a0" fills awaySince[0].
      const int s = field[1] - '0';
      if (field[0] == 'h') r.tokenHash[s] = value;
      if (field[0] == 'p') r.holder[s] = value;
      if (field[0] == 'a') ok = ok && ToInt(value, r.awaySince[s]);
    } else if (field == "r") {
      bool known = false;
      // The stored name is matched against each reason's own name. A new EndReason must join this
      // list, or rooms that ended with it will load as damaged.
      for (wire::EndReason e :
           {wire::EndReason::None, wire::EndReason::Rules, wire::EndReason::GaveUp,
            wire::EndReason::Away, wire::EndReason::Expired})
        if (value == wire::EndReasonName(e)) r.reason = e, known = true;
      ok = ok && known;
    } else if (field == "w") {
      ok = ok && ToInt(value, r.winner);
    }
  }
  if (!ok || !sawMatch) {
    Log("redis: the room " + code + " has a damaged record; treated as gone");
    return std::nullopt;
  }
  return r;
}

// Claims a seat nobody has taken yet, which the script tells by its empty token hash. False covers
// a missing room, a finished match and a taken seat alike. Success replaces the unjoined lifetime
// with the playing one.
bool RedisStore::TakeSeat(const std::string& code, int side, const std::string& tokenHash,
                          const std::string& session) {
  const LuaScript& s = TakeSeatScript();
  return Eval(s.sha, s.body,
              {Key(code), std::to_string(side), tokenHash, session,
               std::to_string(lifetimes_.playingSeconds), PresenceEvent(side, true)}) == 1;
}

// Puts a new session in a seat, pushing out an earlier holder with "!kick"; the friend hears of it
// only if the seat was empty. The script checks only that the room exists, so the token has to be
// compared before the call.
bool RedisStore::Hold(const std::string& code, int side, const std::string& session) {
  const LuaScript& s = HoldScript();
  return Eval(s.sha, s.body,
              {Key(code), std::to_string(side), session, PresenceEvent(side, true)}) == 1;
}

// Empties the seat only while this session still holds it. A connection that was replaced can thus
// release late without unseating its successor. nowMs becomes the start of the seat's away time.
void RedisStore::Release(const std::string& code, int side, const std::string& session,
                         std::int64_t nowMs) {
  const LuaScript& s = ReleaseScript();
  Eval(s.sha, s.body,
       {Key(code), std::to_string(side), session, std::to_string(nowMs),
        PresenceEvent(side, false)});
}

// Writes the match only if every condition in when holds inside the script, so of two steps both
// based on version 7 the first to store version 8 wins and the other gets false. A finished match
// is never written again.
bool RedisStore::Commit(const std::string& code, const Condition& when, const std::string& match,
                        std::uint64_t version, wire::EndReason reason, int winner,
                        const std::vector<std::string>& events) {
  const LuaScript& s = CommitScript();
  // The order is the script's ARGV 1 to 9, with events from 10 on. An empty string switches a
  // check off, and awayBefore is read only when a side is given: with 40000, a seat empty since
  // 35000 passes and one since 45000 does not.
  std::vector<std::string> args{
      Key(code),
      when.version ? std::to_string(*when.version) : std::string(),
      when.absentSide >= 0 ? std::to_string(when.absentSide) : std::string(),
      std::to_string(when.awayBefore),
      when.unjoined ? "1" : "0",
      match,
      std::to_string(version),
      wire::EndReasonName(reason),
      std::to_string(winner),
      std::to_string(reason != wire::EndReason::None ? lifetimes_.overSeconds
                                                     : lifetimes_.playingSeconds)};
  args.insert(args.end(), events.begin(), events.end());
  return Eval(s.sha, s.body, std::move(args)) == 1;
}

// The process's channel: every delivery to its sessions, in the order the scripts ran.
void RedisStore::Subscribe() {
  const std::string channel = "pk:proc:" + processId_;
  int backoffMs = 100;
  while (!stopping_) {
    std::unique_ptr<redisContext, ContextFree> c(Connect());
    if (!c) {
      Log("redis: cannot reach Redis for the channel; trying again");
      std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
      // The waits run 100, 200, 400 and so on up to 5000 ms, and start over at 100 once a
      // connection is made.
      backoffMs = std::min(backoffMs * 2, 5000);
      continue;
    }
    // Made known to Stop, which uses it to break the blocking read below.
    subscriberFd_ = c->fd;
    const char* argv[] = {"SUBSCRIBE", channel.c_str()};
    const std::size_t lengths[] = {9, channel.size()};
    // This only fills the output buffer; the first redisGetReply sends it and then waits for the
    // answer.
    if (redisAppendCommandArgv(c.get(), 2, argv, lengths) != REDIS_OK) continue;
    backoffMs = 100;
    for (;;) {
      void* raw = nullptr;
      if (redisGetReply(c.get(), &raw) != REDIS_OK) break;
      Reply r;
      r.reply.reset(static_cast<redisReply*>(raw));
      if (r->type != REDIS_REPLY_ARRAY || r->elements != 3) continue;
      const redisReply* kind = r->element[0];
      if (kind->type == REDIS_REPLY_STRING &&
          std::string_view(kind->str, kind->len) == "subscribe") {
        // Confirms the subscription and lets the constructor go on. It comes again after each
        // reconnect, where setting the flag once more changes nothing.
        std::lock_guard lock(subscribedMutex_);
        subscribed_ = true;
        subscribedCv_.notify_all();
        continue;
      }
      const redisReply* body = r->element[2];
      if (kind->type != REDIS_REPLY_STRING || std::string_view(kind->str, kind->len) != "message" ||
          body->type != REDIS_REPLY_STRING)
        continue;
      const std::string_view text(body->str, body->len);
      // The scripts publish the session, a newline and the payload. Only the first newline splits
      // them, so a payload may contain more.
      const std::size_t newline = text.find('\n');
      if (newline == std::string_view::npos) continue;
      // Runs on this thread, one message at a time, which keeps the order but means a slow
      // callback holds up every later delivery.
      deliver_({{std::string(text.substr(0, newline)), std::string(text.substr(newline + 1))}});
    }
    // Cleared before c closes the socket at the end of this pass, since the system may then give
    // the same number to another descriptor.
    subscriberFd_ = -1;
    if (!stopping_)
      Log("redis: the channel's connection ended; reconnecting (deliveries meanwhile are lost)");
  }
}

}  // namespace pk::server
