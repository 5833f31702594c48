#include "match/main_scene.hpp"

#include "match/game_scene_director.hpp"
#include "piece/unit_controller.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/dialogue.hpp"
#include "shell/safe_area.hpp"
#include "shell/sound_manager.hpp"

namespace pk {

namespace {

// Palette.
constexpr Colour kNavy{0.106f, 0.133f, 0.2f, 1};       // #1B2233
constexpr Colour kIvory{0.96f, 0.94f, 0.88f, 1};
constexpr Colour kGold{1.0f, 0.83f, 0.36f, 1};
constexpr Colour kTeal{0.165f, 0.616f, 0.561f, 1};     // #2A9D8F
constexpr Colour kSlateButton{0.23f, 0.26f, 0.34f, 1};
constexpr Colour kVignette{0, 0, 0, 0.55f};

// Scene geometry. Tiles are tall blocks whose tops meet the resting dice (0.95 - half a die).
constexpr float kCameraHeight = 10;
constexpr float kDieScale = 0.78f;
constexpr float kTileWidth = 0.92f;
constexpr float kTileHeight = 2 * (0.95f - kDieScale / 2);

Text& AddText(Object& o, const char* text, float size, Colour colour) {
  auto& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.colour = colour;
  return t;
}

RectTransform& Rt(Object& o) { return *o.GetComponent<RectTransform>(); }

Object& MakeText(Scene& s, Object& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size,
                 float fontSize, Colour colour) {
  Object& o = s.CreateWidget(name, parent);
  RectTransform& r = Rt(o);
  r.anchorMin = r.anchorMax = anchor;
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  AddText(o, "", fontSize, colour);
  return o;
}

Object& MakeButton(Scene& s, Object& parent, const char* name, const char* label, Vec2 anchor,
                   Vec2 pos, Vec2 size, float fontSize, Colour colour) {
  Object& b = s.CreateWidget(name, parent);
  RectTransform& r = Rt(b);
  r.anchorMin = r.anchorMax = anchor;
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  auto& img = b.AddComponent<Image>();
  img.sprite = Sprite::RoundedRect;
  img.colour = colour;
  b.AddComponent<Button>();
  Object& t = s.CreateWidget("Text", b);
  Rt(t).Fill();
  AddText(t, label, fontSize, {1, 1, 1, 1});
  return b;
}

}  // namespace

void BuildMainScene(Scene& s) {
  // The sound service first, so that it starts before the director (and the match also runs
  // on its own, without the title in front of it).
  BuildSoundManager(s);

  // Looking straight down, white's home row at the bottom of the picture.
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, kCameraHeight, 0};
  cam.transform.localEuler = {90, 0, 0};
  auto& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 60;
  camera.background = kNavy;

  Object& light = s.Create("Directional Light");
  light.transform.localEuler = {60, -25, 0};
  light.AddComponent<Light>();

  // Catches the touches that miss tiles and dice; also the backdrop under the board.
  Object& bg = s.Create("BGCol");
  bg.transform.localPosition = {0, -1, 0};
  bg.transform.localScale = {40, 0.1f, 40};
  auto& bgr = bg.AddComponent<MeshRenderer>();
  bgr.mesh = MeshKind::Plane;
  bgr.material = Material::Background;
  bgr.colour = kNavy;
  bg.AddComponent<BoxCollider>();

  Object& tile = s.CreateTemplate("Tile", [](Object& o) {
    o.transform.localScale = {kTileWidth, kTileHeight, kTileWidth};
    auto& mr = o.AddComponent<MeshRenderer>();
    mr.mesh = MeshKind::Box;
    mr.material = Material::Tile;
    mr.colour = GameSceneDirector::NEUTRAL;
    o.AddComponent<BoxCollider>();
  });
  Object& diceWhite = s.CreateTemplate("DiceWhite", [](Object& o) {
    o.transform.localScale = {kDieScale, kDieScale, kDieScale};
    AddDiePieceParts(o, Material::DotDiceWhite);
  });
  Object& diceBlack = s.CreateTemplate("DiceBlack", [](Object& o) {
    o.transform.localScale = {kDieScale, kDieScale, kDieScale};
    AddDiePieceParts(o, Material::DotDiceBlack);
  });
  Object& dialog = CreateDialogTemplate(s);

  // --- Canvas -------------------------------------------------------------------------------
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();

  Object& vignette = s.CreateWidget("Vignette", canvas);
  Rt(vignette).Fill();
  auto& vi = vignette.AddComponent<Image>();
  vi.sprite = Sprite::Vignette;
  vi.colour = kVignette;
  vi.raycastTarget = false;

  Object& group = s.CreateWidget("interfaceGroup", canvas);
  Rt(group).Fill();
  group.AddComponent<CanvasGroup>();
  auto& safe = group.AddComponent<SafeArea>();
  safe.left = safe.right = safe.top = safe.bottom = true;

  // Whose turn it is, across the top.
  Object& textPlayer = MakeText(s, group, "textPlayer", {0.5f, 1}, {0, -210}, {1000, 130}, 84, kIvory);
  // The result over the board's centre, the level line under it, on a dark band that keeps
  // them readable over the dice (tall enough for the 2P position of the result too).
  Object& resultBand = s.CreateWidget("resultBand", group);
  Rt(resultBand).anchoredPosition = {0, -10};
  Rt(resultBand).sizeDelta = {1080, 470};
  auto& band = resultBand.AddComponent<Image>();
  band.colour = {0.04f, 0.05f, 0.09f, 0};
  band.raycastTarget = false;
  Object& textInfo = MakeText(s, group, "textInfo", {0.5f, 0.5f}, {0, 90}, {1040, 240}, 190, kGold);
  Object& textUnlock = MakeText(s, group, "textUnlock", {0.5f, 0.5f}, {0, -90}, {1000, 120}, 76, kIvory);

  // The result buttons in a row below the board, above the banner strip.
  Object& retry = MakeButton(s, group, "buttonRetry", "RETRY", {0.5f, 0}, {-240, 330}, {440, 150}, 64, kTeal);
  Object& next = MakeButton(s, group, "buttonNextLevel", "NEXT LEVEL", {0.5f, 0}, {240, 330}, {440, 150}, 60, kTeal);
  Object& shift = MakeButton(s, group, "buttonShiftTurn", "SHIFT TURN", {0.5f, 0}, {240, 330}, {440, 150}, 60, kTeal);
  Object& title = MakeButton(s, group, "buttonTitle", "TITLE", {0, 1}, {150, -85}, {250, 110}, 48, kSlateButton);

  // The game-set banner over everything, letting clicks through.
  Object& imageGameset = s.CreateWidget("imageGameset", group);
  Rt(imageGameset).Fill();
  auto& gi = imageGameset.AddComponent<Image>();
  gi.colour = {0, 0, 0, 0};
  gi.raycastTarget = false;
  Object& textGameSet = MakeText(s, group, "textGameSet", {0.5f, 0.5f}, {0, 0}, {1080, 260}, 200, {0, 0, 0, 0});

  // Dialogs go here, over the whole interface.
  Object& root = s.CreateWidget("root", canvas);
  Rt(root).Fill();

  // --- Director -----------------------------------------------------------------------------
  auto& d = s.Create("GameSceneDirector").AddComponent<GameSceneDirector>();
  d.mainCamera = cam;
  d.tilePrefab = tile;
  d.diceWhite = diceWhite;
  d.diceBlack = diceBlack;
  d.dialog = dialog;
  d.root = root;
  d.interfaceGroup = group;
  d.textPlayer = textPlayer;
  d.textInfo = textInfo;
  d.resultBand = resultBand;
  d.textUnlock = textUnlock;
  d.textGameSet = textGameSet;
  d.imageGameset = imageGameset;
  d.buttonTitle = title;
  d.buttonRetry = retry;
  d.buttonNextLevel = next;
  d.buttonShiftTurn = shift;
}

GameSceneDirector* FindGameSceneDirector(const Scene& scene) {
  Object* o = scene.Find("GameSceneDirector");
  return o ? o->GetComponent<GameSceneDirector>() : nullptr;
}

}  // namespace pk
