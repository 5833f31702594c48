#include "tutorial/tutorial_scene.hpp"

#include "piece/d6.hpp"
#include "piece/unit_controller.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"
#include "shell/safe_area.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

// The board's look is the match's: tall slate blocks whose tops meet the resting dice.
constexpr float DIE_SIZE = 0.78f;
constexpr float TILE_WIDTH = 0.92f;
constexpr float TILE_HEIGHT = 2 * (0.95f - DIE_SIZE / 2);

// A high camera with a narrow view keeps the lifted demo dice close to their tiles on the
// screen; it sits a little towards black's side, so the board shows below the page texts.
constexpr float CAMERA_HEIGHT = 23;
constexpr float CAMERA_Z = 0.7f;
constexpr float CAMERA_FOV = 30;

// The pieces pop in to the scale the tutorial gives them; the model under each keeps them the
// match's size on the board.
void BuildDie(Object& o, Material material) {
  o.AddComponent<BoxCollider>();
  o.AddComponent<RigidBody>();
  o.AddComponent<D6>();
  o.AddComponent<UnitController>();
  Object& model = o.scene().Create("Model", &o);
  const float s = DIE_SIZE / TutorialSceneDirector::DICE_SCALE;
  model.transform.localScale = {s, s, s};
  auto& mr = model.AddComponent<MeshRenderer>();
  mr.mesh = MeshKind::Die;
  mr.material = material;
}

}  // namespace

void BuildTutorialScene(Scene& s) {
  BuildSoundManager(s);

  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, CAMERA_HEIGHT, CAMERA_Z};
  cam.transform.localEuler = {90, 0, 0};
  auto& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = CAMERA_FOV;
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

  Object& tile = s.CreateTemplate("Tile", [](Object& o) {
    o.transform.localScale = {TILE_WIDTH, TILE_HEIGHT, TILE_WIDTH};
    auto& mr = o.AddComponent<MeshRenderer>();
    mr.mesh = MeshKind::Box;
    mr.material = Material::Tile;
    mr.colour = TutorialSceneDirector::NEUTRAL;
    o.AddComponent<BoxCollider>();
  });
  Object& diceWhite = s.CreateTemplate("DiceWhite", [](Object& o) { BuildDie(o, Material::DotDiceWhite); });
  Object& diceBlack = s.CreateTemplate("DiceBlack", [](Object& o) { BuildDie(o, Material::DotDiceBlack); });

  // --- Canvas -------------------------------------------------------------------------------
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();
  kit::MakeVignette(s, canvas);

  Object& group = kit::Layer(s, canvas, "interfaceGroup");
  auto& safe = group.AddComponent<SafeArea>();
  safe.left = safe.right = safe.top = safe.bottom = true;

  // The whole page is a button under the others: a tap anywhere turns the page.
  Object& panel = kit::Layer(s, group, "buttonPanel");
  auto& panelImage = panel.AddComponent<Image>();
  panelImage.colour = {0, 0, 0, 0};
  panel.AddComponent<Button>();

  Object& back = kit::MakeButton(s, group, "buttonTutorialBack", "BACK", {0, 1}, {145, -75}, {240, 100}, 46, kit::SLATE);

  // Japanese sizes; the director sets the English ones.
  Object& title = kit::MakeText(s, group, "textDiscriptionTitle", "", {0.5f, 1}, {0, -200}, {1050, 120}, 72, kit::GOLD);
  Object& description = kit::MakeText(s, group, "textDiscription", "", {0.5f, 1}, {0, -470}, {1030, 400}, 56, kit::IVORY);
  auto& dt = *description.GetComponent<Text>();
  dt.alignment = TextAlign::UpperCenter;
  dt.lineSpacing = 1.15f;

  // The lowest row stays clear of the banner strip the title leaves at the bottom.
  Object& left = kit::MakeArrow(s, group, "buttonTutorialL", false, {0, 0}, {140, 270}, 130);
  Object& right = kit::MakeArrow(s, group, "buttonTutorialR", true, {1, 0}, {-140, 270}, 130);
  Object& tap = kit::MakeText(s, group, "textTap", TutorialSceneDirector::TAP_TO_NEXT, {0.5f, 0}, {0, 270}, {620, 110}, 56, kit::IVORY);

  // --- Director -----------------------------------------------------------------------------
  auto& d = s.Create("TutorialSceneDirector").AddComponent<TutorialSceneDirector>();
  d.tilePrefab = tile;
  d.diceWhite = diceWhite;
  d.diceBlack = diceBlack;
  d.textDiscriptionTitle = title;
  d.textDiscription = description;
  d.textTap = tap;
  d.buttonTutorialL = left;
  d.buttonTutorialR = right;
  d.buttonPanel = panel;
  d.buttonTutorialBack = back;
}

}  // namespace pk
