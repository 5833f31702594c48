/*
 * Decides who opposes the person in a match and supplies that side's plays. A tapped choice is
 * stored until the next NextPlay call hands it out; on the computer's turns the play is worked out
 * from the match instead.
 */
#include "match/other_sides.hpp"

#include <string>
#include <string_view>

#include "online/friend_side.hpp"
#include "online/online_room.hpp"
#include "platform/app.hpp"
#include "rules/cpu_decision.hpp"
#include "shell/match_options.hpp"

namespace pk {

MatchStart SameScreenSide::Start(Random& random) {
  MatchStart s;
  s.playerTurn = options_.ResolvePlayerTurn(random);
  s.match = MatchState::Opening(random);
  return s;
}

std::optional<SidePlay> SameScreenSide::NextPlay(const MatchState&, Random&) {
  if (!chosen_) return std::nullopt;
  const SidePlay play{*chosen_, std::nullopt};
  // Cleared once copied, so one choice gives one play and later calls return none until Chose runs
  // again.
  chosen_.reset();
  return play;
}

CpuSide::CpuSide(App& app, const MatchOptions& options)
    : SameScreenSide(options), app_(app), cpuLv_(options.vsCpuLv) {}

MatchStart CpuSide::Start(Random& random) {
  MatchStart s = SameScreenSide::Start(random);
  // Kept for TapsChoose, which compares it with nowPlayer, so Start must run before the first
  // NextPlay.
  playerTurn_ = s.playerTurn;
  return s;
}

std::optional<SidePlay> CpuSide::NextPlay(const MatchState& match, Random& random) {
  if (TapsChoose(match)) return SameScreenSide::NextPlay(match, random);
  App& a = app_;
  auto log = [&a](std::string_view line) { a.Log(std::string(line)); };
  const CpuChoice choice = DecideCpuMove(match, cpuLv_, random, CpuTrace::Of(log));
  // The die is tested before its Pos is read below.
  if (!choice.die || !OnBoard(choice.tile)) return std::nullopt;
  return SidePlay{{choice.die->Pos, choice.tile}, std::nullopt};
}

std::unique_ptr<OtherSide> MakeOtherSide(App& app, const MatchOptions& options) {
  // Tested first, so an online room outranks vsCpuFlg.
  if (std::unique_ptr<RoomClient> room = OnlineRoom::Of(app).Take())
    return std::make_unique<FriendSide>(std::move(room));
  if (options.vsCpuFlg) return std::make_unique<CpuSide>(app, options);
  return std::make_unique<SameScreenSide>(options);
}

}  // namespace pk
