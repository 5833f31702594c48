#pragma once
// The board as the match and the tutorial stage it: the camera looking down on it, the light,
// the backdrop, the "Tile", "DiceWhite" and "DiceBlack" templates, and the tiles and dice laid
// out on the grid.

#include <array>
#include <functional>

#include "core/grid.hpp"
#include "core/unit.hpp"
#include "piece/unit_controller.hpp"
#include "platform/math.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"

namespace pk {

class Scene;

// A die's size on the board. Tiles are tall blocks whose tops meet the resting dice.
inline constexpr float DIE_SIZE = 0.78f;
inline constexpr float TILE_WIDTH = 0.92f;
inline constexpr float TILE_HEIGHT = 2 * (UnitController::PUT_HEIGHT - DIE_SIZE / 2);

// Tile colours: an own die's reach, an opposing die's reach, no highlight.
inline constexpr Colour TILE_OWN_RANGE{0, 1, 1, 1};
inline constexpr Colour TILE_ENEMY_RANGE{1, 0, 1, 1};
inline constexpr Colour TILE_NEUTRAL{0, 0, 0, 1};

using TileGrid = std::array<std::array<ObjectRef, TILE_Y>, TILE_X>;

// Where a cell's tile stands: the board is centred on the origin, row 0 towards -z.
constexpr Vec3 CellPosition(GridPos cell) {
  return {static_cast<float>(cell.x - 2), 0, static_cast<float>(cell.y - 2)};
}

// How a scene looks at the board. The camera looks straight down, white's home row at the
// bottom of the picture.
struct BoardView {
  float cameraHeight = 10;
  float cameraZ = 0;  // towards black's side
  float fieldOfView = 60;
  // The scale the dice are shown at; whatever it is, their mesh keeps the board's DIE_SIZE.
  float dieScale = DIE_SIZE;
};

struct BoardStage {
  Object& camera;
  Object& tilePrefab;
  Object& diceWhite;
  Object& diceBlack;
};

// "Main Camera", "Directional Light", the backdrop "BGCol" (it also catches the touches that
// miss the tiles and dice), then the "Tile", "DiceWhite" and "DiceBlack" templates.
BoardStage BuildBoardStage(Scene& scene, const BoardView& view = {});

// Makes the die of `type` (0 white, 1 black) for `cell`, above the tile at `pos`; may return
// null.
using DieMaker = std::function<UnitController*(GridPos cell, int type, Vec3 pos)>;

// A tile from `tilePrefab` on every cell, and on each cell of the home rows (0 white, 4 black)
// the die `makeDie` returns, column by column and row by row within a column. Writes `tiles`
// and `units`; a missing prefab leaves its cells empty.
void LayOutBoard(Scene& scene, const Object* tilePrefab, TileGrid& tiles, Units& units,
                 const DieMaker& makeDie);

// A die from `prefab`, one unit above `pos`, unrotated, owned by `type`, standing on `cell`.
// Null when the prefab is not a die.
UnitController* PlaceDie(Scene& scene, const Object& prefab, int type, GridPos cell, Vec3 pos);

// The face style of every die made from a template from now on.
void SetDieTemplateMaterial(ObjectRef prefab, Material material);

// Colours the tiles of `cells`; ClearTiles gives every tile its neutral colour back.
void PaintTiles(const TileGrid& tiles, const TileList& cells, Colour colour);
void ClearTiles(const TileGrid& tiles);

}  // namespace pk
