#pragma once
// The board as the match and the tutorial stage it: the camera looking down on it, the light,
// the backdrop, the "Tile", "DiceWhite" and "DiceBlack" templates, and the tiles and dice laid
// out on the grid.

#include <array>
#include <functional>
#include <vector>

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

// The field of view of every board camera: the layout fits the board by moving the camera,
// never by widening or narrowing its view.
inline constexpr float BOARD_FIELD_OF_VIEW = 60;

// How a scene shows the board.
struct BoardView {
  // The scale the dice are shown at; whatever it is, their mesh keeps the board's DIE_SIZE.
  float dieScale = DIE_SIZE;
};

// What the board camera keeps in the picture, in scene units. The board: the tiles and a die
// resting on every cell. The held dice: a die held up on every cell, as it shows. A held die
// comes toward the camera along the line through its resting place, and a point that far
// along such a line shows where the point HELD_SIZE times as far from the die's middle shows
// from the die at rest; so the held dice are the resting ones, that much bigger, whatever the
// camera's place. A roll's top is bigger still and may touch the window's edge at a corner.
const std::vector<Vec3>& BoardPoints();
const std::vector<Vec3>& HeldDicePoints();

// Points that must show inside an area of the screen, in fractions of it (0..1 from the
// lower-left corner).
struct ViewPart {
  const std::vector<Vec3>* points;
  Rect area;
};

// The one layout rule of the board camera, for the match and the tutorial alike: a camera
// looking straight down (white's home row at the bottom of the picture), as close as it can
// be with every part's points inside its area, and placed over the board so the first part's
// picture sits centred in its area (as far as the others allow). `aspect` is the screen's
// width over height. A straight view keeps every row the same size; tilting the camera only
// made the far rows smaller for every window shape, so the fit moves the camera alone.
struct BoardCameraFit {
  bool fits = false;  // false: no camera position shows the points in their areas
  Vec3 position;      // for the unturned camera, angles (90, 0, 0)
};
BoardCameraFit FitBoardCamera(float aspect, const std::vector<ViewPart>& parts,
                              float fieldOfView = BOARD_FIELD_OF_VIEW);
// The board in `room` and the held dice in `heldRoom`.
BoardCameraFit FitBoardCamera(float aspect, Rect room, Rect heldRoom);

// Puts the board camera where `fit` says, looking straight down; a camera turned half a turn
// about its viewing axis (black's view) stands mirrored across the board, so the picture is
// the same one turned. The turn itself is the camera's own and stays as it is.
void PlaceBoardCamera(Object& camera, const BoardCameraFit& fit);

struct BoardStage {
  Object& camera;
  Object& tilePrefab;
  Object& diceWhite;
  Object& diceBlack;
};

// "Main Camera" (straight down at BOARD_FIELD_OF_VIEW, until the scene's layout fits it),
// "Directional Light", the backdrop "BGCol" (it also catches the touches that miss the tiles
// and dice), then the "Tile", "DiceWhite" and "DiceBlack" templates.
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

// The die's numerals stand upright for the player across the device (the second player's dice
// in a two-player match), or for the one the screen faces.
void SetReadFromFarSide(UnitController& die, bool farSide);

// Colours the tiles of `cells`; ClearTiles gives every tile its neutral colour back.
void PaintTiles(const TileGrid& tiles, const TileList& cells, Colour colour);
void ClearTiles(const TileGrid& tiles);

}  // namespace pk
