/*
 * Keeps rooms in memory and decides who holds a seat, whether a change may be stored and which
 * sessions hear of it. Lookups go through Find under the mutex, and Touch sets how long a room
 * lives from its state. Notices are handed to deliver_ with the mutex still held, so they leave in
 * the order of the changes.
 */
#include "server/local_store.hpp"

namespace pk::server {

std::string PresenceEvent(int side, bool present) {
  return wire::FormatServerMessage(wire::Presence{side, present});
}

LocalStore::LocalStore(RoomLifetimes lifetimes, Deliver deliver)
    : lifetimes_(lifetimes), deliver_(std::move(deliver)) {}

LocalStore::Entry* LocalStore::Find(const std::string& code) {
  const auto it = rooms_.find(code);
  if (it == rooms_.end()) return nullptr;
  // An expired room counts as missing even before a sweep, so Create can use its code again.
  if (it->second.expires <= Clock::now()) {
    rooms_.erase(it);
    return nullptr;
  }
  return &it->second;
}

void LocalStore::Touch(Entry& entry) {
  const RoomRecord& r = entry.record;
  // over() is asked first, since a finished room may be joined as well.
  const int seconds = r.over()     ? lifetimes_.overSeconds
                      : r.joined() ? lifetimes_.playingSeconds
                                   : lifetimes_.unjoinedStoreSeconds();
  entry.expires = Clock::now() + std::chrono::seconds(seconds);
}

void LocalStore::Sweep() {
  const auto now = Clock::now();
  // Called from Create, this walks the whole map at most once in ten seconds.
  if (now < nextSweep_) return;
  nextSweep_ = now + std::chrono::seconds(10);
  std::erase_if(rooms_, [now](const auto& kv) { return kv.second.expires <= now; });
}

bool LocalStore::Create(const RoomRecord& record) {
  std::lock_guard lock(mutex_);
  Sweep();
  if (Find(record.code) != nullptr) return false;
  Entry& e = rooms_[record.code];
  e.record = record;
  Touch(e);
  return true;
}

std::optional<RoomRecord> LocalStore::Load(const std::string& code) {
  std::lock_guard lock(mutex_);
  if (Entry* e = Find(code)) return e->record;
  return std::nullopt;
}

bool LocalStore::TakeSeat(const std::string& code, int side, const std::string& tokenHash,
                          const std::string& session) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(code);
  // A stored token hash marks the seat as taken. Release clears only the holder, so a player who
  // is away keeps the seat.
  if (e == nullptr || e->record.over() || !e->record.tokenHash[side].empty()) return false;
  RoomRecord& r = e->record;
  r.tokenHash[side] = tokenHash;
  r.holder[side] = session;
  r.awaySince[side] = 0;
  Touch(*e);
  if (!r.holder[1 - side].empty()) deliver_({{r.holder[1 - side], PresenceEvent(side, true)}});
  return true;
}

bool LocalStore::Hold(const std::string& code, int side, const std::string& session) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(code);
  if (e == nullptr) return false;
  RoomRecord& r = e->record;
  std::vector<Delivery> out;
  const std::string before = r.holder[side];
  r.holder[side] = session;
  r.awaySince[side] = 0;
  if (!before.empty() && before != session) out.push_back({before, KICK});
  // Replacing one session by another leaves the player present, so the opponent is told only when
  // the seat had no holder.
  if (before.empty() && !r.holder[1 - side].empty())
    out.push_back({r.holder[1 - side], PresenceEvent(side, true)});
  if (!out.empty()) deliver_(std::move(out));
  return true;
}

void LocalStore::Release(const std::string& code, int side, const std::string& session,
                         std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(code);
  // A session that Hold has already replaced must not clear its successor's seat when it closes
  // late.
  if (e == nullptr || e->record.holder[side] != session) return;
  RoomRecord& r = e->record;
  r.holder[side].clear();
  r.awaySince[side] = nowMs;
  if (!r.over() && !r.holder[1 - side].empty())
    deliver_({{r.holder[1 - side], PresenceEvent(side, false)}});
}

// Checks and changes happen under one lock, so of two commits expecting version 7, the second
// fails once the first has stored 8.
bool LocalStore::Commit(const std::string& code, const Condition& when, const std::string& match,
                        std::uint64_t version, wire::EndReason reason, int winner,
                        const std::vector<std::string>& events) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(code);
  if (e == nullptr || e->record.over()) return false;
  RoomRecord& r = e->record;
  if (when.version && r.version != *when.version) return false;
  // The seat must be empty and its absence old enough: with awayBefore 4000, away since 3000
  // passes and since 5000 fails. Zero means no absence is recorded.
  if (when.absentSide >= 0 &&
      (!r.holder[when.absentSide].empty() || r.awaySince[when.absentSide] == 0 ||
       r.awaySince[when.absentSide] > when.awayBefore))
    return false;
  if (when.unjoined && r.joined()) return false;
  r.match = match;
  r.version = version;
  r.reason = reason;
  r.winner = winner;
  Touch(*e);
  std::vector<Delivery> out;
  // Both sides get every event in the given order, the one who caused it included.
  for (const std::string& holder : r.holder)
    if (!holder.empty())
      for (const std::string& event : events) out.push_back({holder, event});
  if (!out.empty()) deliver_(std::move(out));
  return true;
}

std::size_t LocalStore::RoomCount() {
  std::lock_guard lock(mutex_);
  // May include expired rooms that nothing has removed yet.
  return rooms_.size();
}

}  // namespace pk::server
