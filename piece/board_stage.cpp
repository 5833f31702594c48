#include "piece/board_stage.hpp"

#include "platform/physics.hpp"
#include "platform/scene.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

void BuildDieTemplate(Object& o, Material material, float dieScale) {
  o.transform.localScale = {dieScale, dieScale, dieScale};
  AddDiePieceParts(o, material, DIE_SIZE / dieScale);
}

}  // namespace

BoardStage BuildBoardStage(Scene& s, const BoardView& view) {
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, view.cameraHeight, view.cameraZ};
  cam.transform.localEuler = {90, 0, 0};
  auto& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = view.fieldOfView;
  camera.background = kit::NAVY;

  Object& light = s.Create("Directional Light");
  light.transform.localEuler = {60, -25, 0};
  light.AddComponent<Light>();

  Object& bg = s.Create("BGCol");
  bg.transform.localPosition = {0, -1, 0};
  bg.transform.localScale = {40, 0.1f, 40};
  auto& bgr = bg.AddComponent<MeshRenderer>();
  bgr.mesh = MeshKind::Plane;
  bgr.material = Material::Background;
  bgr.colour = kit::NAVY;
  bg.AddComponent<BoxCollider>();

  Object& tile = s.CreateTemplate("Tile", [](Object& o) {
    o.transform.localScale = {TILE_WIDTH, TILE_HEIGHT, TILE_WIDTH};
    auto& mr = o.AddComponent<MeshRenderer>();
    mr.mesh = MeshKind::Box;
    mr.material = Material::Tile;
    mr.colour = TILE_NEUTRAL;
    o.AddComponent<BoxCollider>();
  });
  const float dieScale = view.dieScale;
  Object& diceWhite = s.CreateTemplate(
      "DiceWhite", [dieScale](Object& o) { BuildDieTemplate(o, Material::DotDiceWhite, dieScale); });
  Object& diceBlack = s.CreateTemplate(
      "DiceBlack", [dieScale](Object& o) { BuildDieTemplate(o, Material::DotDiceBlack, dieScale); });
  return {cam, tile, diceWhite, diceBlack};
}

void LayOutBoard(Scene& s, const Object* tilePrefab, TileGrid& tiles, Units& units,
                 const DieMaker& makeDie) {
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      const GridPos cell{x, y};
      const Vec3 pos = CellPosition(cell);
      Object* tile = tilePrefab ? &s.Instantiate(*tilePrefab, pos, {}) : nullptr;
      UnitController* die = nullptr;
      if (y == TILE_Y - 1)
        die = makeDie(cell, 1, pos);
      else if (y == 0)
        die = makeDie(cell, 0, pos);
      tiles[x][y] = tile ? tile->ref() : ObjectRef();
      units[x][y] = die;
    }
}

UnitController* PlaceDie(Scene& s, const Object& prefab, int type, GridPos cell, Vec3 pos) {
  Object& o = s.Instantiate(prefab, {pos.x, pos.y + 1, pos.z}, {});
  auto* unit = o.GetComponent<UnitController>();
  if (!unit) return nullptr;
  unit->SetUnitType(type);
  unit->Pos = cell;
  return unit;
}

void SetDieTemplateMaterial(ObjectRef prefab, Material material) {
  if (Object* o = prefab.get())
    if (auto* mr = o->GetComponentInChildren<MeshRenderer>()) mr->material = material;
}

void PaintTiles(const TileGrid& tiles, const TileList& cells, Colour colour) {
  for (const GridPos& c : cells)
    if (Object* tile = tiles[c.x][c.y].get())
      if (auto* mr = tile->GetComponent<MeshRenderer>()) mr->colour = colour;
}

void ClearTiles(const TileGrid& tiles) {
  for (const auto& column : tiles)
    for (const ObjectRef& t : column)
      if (Object* tile = t.get())
        if (auto* mr = tile->GetComponent<MeshRenderer>()) mr->colour = TILE_NEUTRAL;
}

}  // namespace pk
