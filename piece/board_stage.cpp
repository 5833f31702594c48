#include "piece/board_stage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics.hpp"
#include "platform/scene.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

void BuildDieTemplate(Object& o, Material material, float dieScale) {
  o.transform.localScale = {dieScale, dieScale, dieScale};
  AddDiePieceParts(o, material, DIE_SIZE / dieScale);
}

// The corners of a box around `centre`, `half` its half size.
void AddBox(std::vector<Vec3>& out, Vec3 centre, Vec3 half) {
  for (int k = 0; k < 8; ++k)
    out.push_back({centre.x + ((k & 1) ? half.x : -half.x), centre.y + ((k & 2) ? half.y : -half.y),
                   centre.z + ((k & 4) ? half.z : -half.z)});
}

// A camera looking straight down from `height` shows a point at x (or z) in normalised device
// coordinates at (x - c) / (k (height - y)), c being the camera's own x (or z) and k = tan(fov /
// 2) times the screen's stretch along that axis. Inside [lo, hi] means
//   x + hi k y - hi k height <= c <= x + lo k y - lo k height,
// so a part's points fit for the c between the largest left side and the smallest right side.
struct Span {
  float from, to;
};
struct AxisFit {
  float most, least;  // the largest x + hi k y and the smallest x + lo k y
  float lo, hi, k;
  Span At(float height) const { return {most - hi * k * height, least - lo * k * height}; }
};
AxisFit FitAxis(const std::vector<Vec3>& points, bool alongX, float lo, float hi, float k) {
  AxisFit f{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), lo, hi, k};
  for (const Vec3& p : points) {
    const float at = alongX ? p.x : p.z;
    f.most = std::max(f.most, at + hi * k * p.y);
    f.least = std::min(f.least, at + lo * k * p.y);
  }
  return f;
}

// The lowest camera height at which one c suits every part: each part's span opens as the
// camera rises, and the left side of one must not pass the right side of another.
float LowestHeight(const std::vector<AxisFit>& fits) {
  float lowest = 0;
  for (const AxisFit& a : fits)
    for (const AxisFit& b : fits) {
      const float opens = (a.hi - b.lo) * a.k;
      const float gap = a.most - b.least;
      if (opens > 0) {
        lowest = std::max(lowest, gap / opens);
      } else if (gap > 0) {
        return std::numeric_limits<float>::infinity();
      }
    }
  return lowest;
}

Span Common(const std::vector<AxisFit>& fits, float height) {
  Span s{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  for (const AxisFit& f : fits) {
    const Span one = f.At(height);
    s.from = std::max(s.from, one.from);
    s.to = std::min(s.to, one.to);
  }
  return s;
}

// The camera's x (or z) within `span` that puts the middle of the points' picture on the
// middle of their area, so it stands as far from the area's edges on both sides. The picture's
// middle moves the other way as the camera moves, so halving the span finds it.
float Centred(const std::vector<Vec3>& points, bool alongX, const AxisFit& f, Span span,
              float height) {
  float from = span.from, to = span.to;
  for (int i = 0; i < 40 && to > from; ++i) {
    const float c = (from + to) * 0.5f;
    float least = std::numeric_limits<float>::max(), most = -least;
    for (const Vec3& p : points) {
      const float shown = ((alongX ? p.x : p.z) - c) / (f.k * (height - p.y));
      least = std::min(least, shown);
      most = std::max(most, shown);
    }
    ((least + most) * 0.5f > (f.lo + f.hi) * 0.5f ? from : to) = c;
  }
  return (from + to) * 0.5f;
}

bool Usable(Rect area) { return area.width > 0 && area.height > 0; }

// A die on every cell, lying on it, `half` its half size.
void AddDieOnEveryCell(std::vector<Vec3>& out, float half) {
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      const Vec3 c = CellPosition({x, y});
      AddBox(out, {c.x, UnitController::PUT_HEIGHT, c.z}, {half, half, half});
    }
}

}  // namespace

const std::vector<Vec3>& BoardPoints() {
  static const std::vector<Vec3> points = [] {
    std::vector<Vec3> out;
    const float edge = 2 + TILE_WIDTH / 2;
    AddBox(out, {0, 0, 0}, {edge, TILE_HEIGHT / 2, edge});
    AddDieOnEveryCell(out, DIE_SIZE / 2);
    return out;
  }();
  return points;
}

const std::vector<Vec3>& HeldDicePoints() {
  static const std::vector<Vec3> points = [] {
    std::vector<Vec3> out;
    AddDieOnEveryCell(out, DIE_SIZE / 2 * UnitController::HELD_SIZE);
    return out;
  }();
  return points;
}

BoardCameraFit FitBoardCamera(float aspect, const std::vector<ViewPart>& parts, float fieldOfView) {
  BoardCameraFit fit;
  if (parts.empty() || !(aspect > 0) || !(fieldOfView > 0 && fieldOfView < 180)) return fit;
  for (const ViewPart& part : parts)
    if (!part.points || part.points->empty() || !Usable(part.area)) return fit;
  // The areas in normalised device coordinates: the picture's x runs along the scene's x and
  // its y along the scene's z.
  const float t = std::tan(fieldOfView * 0.5f * 3.14159265f / 180.0f);
  std::vector<AxisFit> across, along;
  float highest = -std::numeric_limits<float>::max();
  for (const ViewPart& part : parts) {
    const Rect& a = part.area;
    across.push_back(FitAxis(*part.points, true, a.x * 2 - 1, (a.x + a.width) * 2 - 1, t * aspect));
    along.push_back(FitAxis(*part.points, false, a.y * 2 - 1, (a.y + a.height) * 2 - 1, t));
    for (const Vec3& p : *part.points) highest = std::max(highest, p.y);
  }
  // Every point at least a unit below the camera.
  const float height = std::max({LowestHeight(across), LowestHeight(along), highest + 1});
  if (!std::isfinite(height)) return fit;
  const std::vector<Vec3>& first = *parts.front().points;
  fit.fits = true;
  fit.position = {Centred(first, true, across.front(), Common(across, height), height), height,
                  Centred(first, false, along.front(), Common(along, height), height)};
  return fit;
}

BoardCameraFit FitBoardCamera(float aspect, Rect room, Rect heldRoom) {
  return FitBoardCamera(aspect, {{&BoardPoints(), room}, {&HeldDicePoints(), heldRoom}});
}

void PlaceBoardCamera(Object& camera, const BoardCameraFit& fit) {
  if (!fit.fits) return;
  Euler& angles = camera.transform.localEuler;
  angles.x = 90;
  angles.y = 0;
  const float roll = std::fmod(std::fmod(angles.z, 360.0f) + 360.0f, 360.0f);
  const bool turned = std::abs(roll - 180) < 90;
  camera.transform.localPosition =
      turned ? Vec3{-fit.position.x, fit.position.y, -fit.position.z} : fit.position;
}

BoardStage BuildBoardStage(Scene& s, const BoardView& view) {
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, 14, 0};
  cam.transform.localEuler = {90, 0, 0};
  auto& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = BOARD_FIELD_OF_VIEW;
  camera.background = kit::NAVY;

  Object& light = s.Create("Directional Light");
  light.transform.localEuler = {60, -25, 0};
  light.AddComponent<Light>();

  // Far wider than any view of the board, also the result's widened one on an ultra-wide
  // window: where it ended, the screen's own backdrop would show a seam.
  Object& bg = s.Create("BGCol");
  bg.transform.localPosition = {0, -1, 0};
  bg.transform.localScale = {200, 0.1f, 200};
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
  Object& diceWhite = s.CreateTemplate("DiceWhite", [dieScale](Object& o) {
    BuildDieTemplate(o, Material::DotDiceWhite, dieScale);
  });
  Object& diceBlack = s.CreateTemplate("DiceBlack", [dieScale](Object& o) {
    BuildDieTemplate(o, Material::DotDiceBlack, dieScale);
  });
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

void SetReadFromFarSide(UnitController& die, bool farSide) {
  if (auto* mr = die.object().GetComponentInChildren<MeshRenderer>()) mr->readFromFarSide = farSide;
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
