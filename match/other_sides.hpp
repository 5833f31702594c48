#pragma once
// The match's other side on this screen (online/other_side.hpp): a second person sharing the
// screen (VS PLAYER), or the CPU (VS CPU); and the choice of side a new match scene makes.

#include <memory>
#include <optional>

#include "online/other_side.hpp"

namespace pk {

class App;
struct MatchOptions;

// Two people on one screen: every turn's taps choose, and a choice plays at once.
class SameScreenSide : public OtherSide {
 public:
  explicit SameScreenSide(const MatchOptions& options) : options_(options) {}
  OtherSideKind kind() const override { return OtherSideKind::SameScreen; }
  // The side playerTurnNum names (RANDOM drawn), then the opening's placing rolls.
  MatchStart Start(Random& random) override;
  std::vector<SideNotice> Update(double) override { return {}; }
  bool TapsChoose(const MatchState&) const override { return true; }
  void Chose(const MatchState&, MatchChoice choice) override { chosen_ = choice; }
  std::optional<SidePlay> NextPlay(const MatchState& match, Random& random) override;
  void Leave() override {}

 private:
  const MatchOptions& options_;
  std::optional<MatchChoice> chosen_;
};

// The CPU at the options' level: the person's taps choose on playerTurn's turns; on the
// CPU's, NextPlay is its decision, its trace lines in the app's log.
class CpuSide final : public SameScreenSide {
 public:
  CpuSide(App& app, const MatchOptions& options);
  OtherSideKind kind() const override { return OtherSideKind::Cpu; }
  MatchStart Start(Random& random) override;
  bool TapsChoose(const MatchState& match) const override {
    return match.nowPlayer() == playerTurn_;
  }
  std::optional<SidePlay> NextPlay(const MatchState& match, Random& random) override;

 private:
  App& app_;
  int cpuLv_;
  int playerTurn_ = 0;
};

// The other side of the match scene about to start: a friend when the session holds an online
// room with its match (OnlineRoom, which it takes), else the CPU or a person here, as the
// options' vsCpuFlg says.
std::unique_ptr<OtherSide> MakeOtherSide(App& app, const MatchOptions& options);

}  // namespace pk
