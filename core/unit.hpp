#pragma once
// A die as the rules see it: an owner, a cell and the value of its upper face.

#include <array>

#include "core/face.hpp"
#include "core/grid.hpp"

namespace pk {

class Unit {
 public:
  virtual ~Unit() = default;
  int Type = 0;  // owner side: 0 white (moves first), 1 black
  GridPos Pos{};
  // 1..6, or 0 while the die lies on no face (such a die has no moves).
  virtual int GetUnitValue() const = 0;

 protected:
  Unit() = default;
  Unit(const Unit&) = default;
  Unit& operator=(const Unit&) = default;
};

// A die without a scene: keeps its orientation and the value that orientation shows.
// Used by tests, the arena, the CPU's look-ahead and the board code.
class PlainUnit final : public Unit {
 public:
  PlainUnit() { SetValue(5); }
  PlainUnit(int type, GridPos pos, int value) {
    Type = type;
    Pos = pos;
    SetValue(value);
  }
  PlainUnit(const PlainUnit&) = default;
  PlainUnit& operator=(const PlainUnit&) = default;

  int GetUnitValue() const override { return value_; }

  // Turns the die to a canonical orientation showing value (0..6; 0 tilts it onto an edge).
  void SetValue(int value) {
    value_ = value;
    orientation_ = FaceOrientation(value);
  }
  void SetOrientation(Euler e) {
    orientation_ = e;
    value_ = FaceValue(e);
  }
  Euler Orientation() const { return orientation_; }

 private:
  Euler orientation_{};
  int value_ = 5;
};

// The board's dice, indexed units[x][y]; nullptr for an empty cell.
// Invariant: units[x][y]->Pos == {x, y}, and no die is in two cells.
using Units = std::array<std::array<Unit*, TILE_Y>, TILE_X>;

}  // namespace pk
