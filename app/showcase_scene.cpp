/*
 * Builds a 5 x 5 board seen from straight above, then a canvas of texts, buttons and marks over
 * it, all in one pass. Tiles and dice are stamped from templates, and what differs per copy is set
 * on the instance. Motion comes from one director component, which the builder hands a die to roll
 * and a die to spin after adding it. From its Start on, the rolling sequence restarts itself,
 * while the banner changes only when its button is pressed.
 */
#include "app/showcase_scene.hpp"

#include "core/face.hpp"
#include "platform/app.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"

namespace pk {
namespace {

constexpr Colour NAVY{0.106f, 0.133f, 0.2f, 1};
constexpr Colour TEAL{0.165f, 0.616f, 0.561f, 1};
constexpr Colour IVORY{0.96f, 0.94f, 0.88f, 1};
constexpr Colour CYAN{0, 1, 1, 1};
constexpr Colour MAGENTA{1, 0, 1, 1};
constexpr float DIE_SCALE = 0.78f;
constexpr float TILE_WIDTH = 0.92f;
// A resting die's centre is at 0.95 and its half edge is 0.39, so its underside is at 0.56. Tiles
// are centred on y = 0, which makes the height 2 * 0.56 = 1.12. Change the 0.95 here and in the
// builder together.
constexpr float TILE_HEIGHT = 2 * (0.95f - DIE_SCALE / 2);  // tile tops meet resting dice

// Rolls a die now and then and toggles the banner from the button, so the showcase moves.
class ShowcaseDirector final : public Component {
 public:
  // Both refs are filled in after AddComponent returns, so they have to be set before Start runs;
  // an empty one just leaves that die still.
  ObjectRef roller;
  ObjectRef spinner;

  void Start() override {
    app().ShowBanner();
    Roll();
    // Each loop adds another full turn to where the last one ended, and the linear ease keeps the
    // speed even across the seam.
    if (spinner) Tweens().Rotate(*spinner, {360, 360, 0}, 6.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
  }
  void ToggleBanner() {
    // Asks the backend instead of keeping a flag, so the toggle follows what is really on screen.
    if (app().backend().BannerShown()) app().DestroyBanner();
    else app().ShowBanner();
  }

 private:
  // One round is a 1.5 s jump with the turn joined to it, then a 1.2 s rest, so a new roll starts
  // every 2.7 s. The closing callback builds the next sequence afresh, which gives each round its
  // own random target.
  void Roll() {
    if (!roller) return;
    Object& die = *roller;
    // Read while the die is at rest and used as the landing point too, so repeated rolls do not
    // drift.
    const Vec3 p = die.transform.localPosition;
    const Euler target = RollTarget(app().random());
    Sequence sq = Tweens().NewSequence();
    sq.Append(Tweens().Jump(die, p, 2, 1, 1.5f));
    sq.Join(Tweens().Rotate(die, target, 1.5f));
    sq.AppendInterval(1.2f);
    sq.AppendCallback([this] { Roll(); });
    // Ties the sequence to the die's lifetime, so the callback does not go on rolling a die that
    // is gone.
    sq.SetLink(die);
  }
};

Text& AddText(Object& o, const std::string& text, float size, Colour colour, FontFace face = FontFace::Auto) {
  auto& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.colour = colour;
  t.face = face;
  return t;
}

Object& Widget(Scene& s, Object& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
  Object& o = s.CreateWidget(name, parent);
  auto& r = *o.GetComponent<RectTransform>();
  // Both anchors are one point, so the size does not stretch with the parent and pos is an offset
  // from that point.
  r.anchorMin = r.anchorMax = anchor;
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  return o;
}

}  // namespace

void BuildShowcaseScene(Scene& s) {
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, 10, 0};
  cam.transform.localEuler = {90, 0, 0};
  auto& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 60;
  camera.background = NAVY;

  Object& light = s.Create("Directional Light");
  light.transform.localEuler = {60, -25, 0};
  light.AddComponent<Light>();

  Object& bg = s.Create("BGCol");
  // Below the tiles, whose undersides are at y = -0.56.
  bg.transform.localPosition = {0, -1, 0};
  bg.transform.localScale = {40, 0.1f, 40};
  auto& bgr = bg.AddComponent<MeshRenderer>();
  bgr.mesh = MeshKind::Plane;
  bgr.material = Material::Background;
  bgr.colour = NAVY;

  Object& tile = s.CreateTemplate("Tile", [](Object& o) {
    o.transform.localScale = {TILE_WIDTH, TILE_HEIGHT, TILE_WIDTH};
    auto& mr = o.AddComponent<MeshRenderer>();
    mr.material = Material::Tile;
    mr.colour = {0, 0, 0, 1};
    o.AddComponent<BoxCollider>();
  });
  // Returns a builder for one material; m is captured by value because the parameter is gone once
  // this call returns.
  auto die = [](Material m) {
    return [m](Object& o) {
      o.transform.localScale = {DIE_SCALE, DIE_SCALE, DIE_SCALE};
      auto& mr = o.AddComponent<MeshRenderer>();
      mr.mesh = MeshKind::Die;
      mr.material = m;
      o.AddComponent<BoxCollider>();
    };
  };
  Object& white = s.CreateTemplate("DiceWhite", die(Material::DotDiceWhite));
  Object& black = s.CreateTemplate("DiceBlack", die(Material::DotDiceBlack));
  Object& whiteNum = s.CreateTemplate("DiceWhiteNumber", die(Material::NumberDiceWhite));
  Object& blackNum = s.CreateTemplate("DiceBlackNumber", die(Material::NumberDiceBlack));

  // The white die on (1, 0) shows its reach in cyan; the black one on (3, 4) is inspected.
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y) {
      // Cells 0 to 4 become world -2 to 2, which centres the board on the origin: cell (1, 0) lies
      // at x = -1, z = -2.
      Object& t = s.Instantiate(tile, {static_cast<float>(x - 2), 0, static_cast<float>(y - 2)}, {});
      auto& mr = *t.GetComponent<MeshRenderer>();
      // The die there shows 4: three steps ahead to (1, 3), and with the fourth to either side,
      // (0, 3) or (2, 3).
      if (x == 1 && y >= 1 && y <= 3) mr.colour = CYAN;
      if ((x == 0 || x == 2) && y == 3) mr.colour = CYAN;
      if (x == 3 && y >= 1 && y <= 3) mr.colour = MAGENTA;
    }
  constexpr int whiteFaces[5] = {5, 4, 1, 3, 2};
  constexpr int blackFaces[5] = {3, 2, 1, 6, 5};
  Object* roller = nullptr;
  for (int x = 0; x < 5; ++x) {
    // Columns 0 to 2 get dotted dice and 3 and 4 numbered ones, so both colours appear in both
    // styles.
    const Object& w = x < 3 ? white : whiteNum;
    const Object& b = x < 3 ? black : blackNum;
    Object& dw = s.Instantiate(w, {static_cast<float>(x - 2), 0.95f, -2}, FaceOrientation(whiteFaces[x]));
    Object& db = s.Instantiate(b, {static_cast<float>(x - 2), 0.95f, 2}, FaceOrientation(blackFaces[x]));
    if (x == 1) roller = &dw;
    (void)db;
  }

  // --- Canvas ---
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();

  Object& title = Widget(s, canvas, "textTitle", {0.5f, 1}, {0, -120}, {1000, 140});
  AddText(title, "PIP KINGS", 110, {1.0f, 0.83f, 0.36f, 1});
  Object& turn = Widget(s, canvas, "textTurn", {0.5f, 1}, {0, -235}, {1000, 80});
  AddText(turn, "TURN:01  WHITE TO MOVE", 56, IVORY);
  Object& ja = Widget(s, canvas, "textJapanese", {0.5f, 1}, {0, -320}, {1000, 80});
  AddText(ja, "サイコロを選んでください", 54, IVORY);

  Object& card = Widget(s, canvas, "cardTips", {0.5f, 0}, {0, 385}, {980, 170});
  auto& cardImg = card.AddComponent<Image>();
  cardImg.sprite = Sprite::RoundedRect;
  cardImg.colour = {0.16f, 0.19f, 0.26f, 0.92f};
  Object& tipEn = Widget(s, card, "textTipEn", {0.5f, 1}, {0, -50}, {940, 70});
  AddText(tipEn, "A die moves as many steps as it shows.", 40, IVORY);
  Object& tipJa = Widget(s, card, "textTipJa", {0.5f, 0}, {0, 50}, {940, 70});
  AddText(tipJa, "出た目の数だけ進みます。", 40, {0.62f, 0.66f, 0.74f, 1});

  auto& director = s.Create("ShowcaseDirector").AddComponent<ShowcaseDirector>();
  director.roller = roller ? ObjectRef(*roller) : ObjectRef();

  Object& btn = Widget(s, canvas, "buttonBanner", {0.5f, 0}, {-190, 215}, {440, 110});
  auto& img = btn.AddComponent<Image>();
  img.sprite = Sprite::RoundedRect;
  img.colour = TEAL;
  // The listener keeps a reference to the component itself, not to this function's local name, so
  // the director has to live as long as the button.
  btn.AddComponent<Button>().AddListener([&director] { director.ToggleBanner(); });
  Object& label = s.CreateWidget("Text", btn);
  label.GetComponent<RectTransform>()->Fill();
  AddText(label, "BANNER", 56, {1, 1, 1, 1});

  Object& quiet = Widget(s, canvas, "buttonQuiet", {0.5f, 0}, {260, 215}, {360, 110});
  auto& qimg = quiet.AddComponent<Image>();
  qimg.sprite = Sprite::RoundedRect;
  qimg.colour = {0.23f, 0.26f, 0.34f, 1};
  Object& qlabel = s.CreateWidget("Text", quiet);
  qlabel.GetComponent<RectTransform>()->Fill();
  AddText(qlabel, "BACK", 56, {1, 1, 1, 1});

  // The marks the menus use, in a row across the top of the board.
  constexpr Sprite marks[] = {Sprite::ArrowLeft, Sprite::Padlock, Sprite::Star, Sprite::Tick,
                              Sprite::Circle, Sprite::Ring, Sprite::ArrowRight};
  // Subtracting 3 centres the seven marks: x runs from -360 to 360 in steps of 120. The star (2)
  // and the tick (3) get their own colours by index, so reordering the array moves those colours
  // to other marks.
  for (int i = 0; i < 7; ++i) {
    Object& m = Widget(s, canvas, "mark", {0.5f, 1}, {static_cast<float>(i - 3) * 120, -405}, {72, 72});
    auto& mi = m.AddComponent<Image>();
    mi.sprite = marks[i];
    mi.colour = i == 2 ? Colour{1.0f, 0.83f, 0.36f, 1} : i == 3 ? TEAL : IVORY;
  }

  // A die under the canvas, as the title shows it.
  Object& spinner = Widget(s, canvas, "animationDice", {1, 1}, {-95, -105}, {1, 1});
  // The mesh is sized by this scale, in canvas units, and not by its 1 x 1 rect.
  spinner.transform.localScale = {95, 95, 95};
  spinner.transform.localEuler = {20, 35, 0};
  auto& sm = spinner.AddComponent<MeshRenderer>();
  sm.mesh = MeshKind::Die;
  sm.material = Material::NumberDiceWhite;
  director.spinner = spinner;
}

}  // namespace pk
