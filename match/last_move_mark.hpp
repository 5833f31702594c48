#pragma once
// The last move of the side that moved before this turn, shown on the board: pale corner
// ticks in the gaps around its starting and landing tiles (the one tile of a roll). They are
// objects of their own, so the tiles' range colours stay exactly as a turn sets and clears
// them, and they never lie over them.

#include <array>
#include <optional>

#include "core/grid.hpp"
#include "platform/math.hpp"
#include "platform/object.hpp"

namespace pk {

class Scene;

class LastMoveMark {
 public:
  // A quiet silver, apart from the cyan and magenta of the ranges and from the game's gold.
  static constexpr Colour COLOUR{0.70f, 0.74f, 0.80f, 1};
  // How far each arm of a corner tick runs along the tile's side, in tiles.
  static constexpr float TICK_LENGTH = 0.26f;

  // Two hidden marks ("LastMoveMark"), one for each tile of a move: a tick at each corner of
  // the tile, two thin bars each; no colliders, so touches pass through.
  static LastMoveMark Build(Scene& scene);

  // A move from `from` to `to` starts (a roll: from == to): the marks go, and the move is kept
  // for Show.
  void MoveStarts(GridPos from, GridPos to);
  // Marks the tiles of the move kept by MoveStarts, if any.
  void Show();

  // The tiles marked now; none while hidden. For tests.
  std::optional<std::array<GridPos, 2>> Shown() const;

 private:
  void Hide();

  std::array<ObjectRef, 2> marks_{};
  std::optional<std::array<GridPos, 2>> move_;
};

}  // namespace pk
