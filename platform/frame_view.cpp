/*
 * Flattens the live scenes into plain draw lists for a renderer. The camera is read first because
 * the dice need its up direction, then a recursive walk gathers meshes and one light from the
 * trees outside canvases. Resolved widgets follow as a second list in their resolved order, and
 * the fade colour comes last.
 */
#include "platform/frame_view.hpp"

#include "platform/app.hpp"

namespace pk {

namespace {

bool IsCanvasRoot(const Object& o) { return o.GetComponent<Canvas>() != nullptr; }

}  // namespace

void BuildFrameView(const App& app, FrameView& out) {
  out.screen = app.ScreenSize();
  // The caller may pass the same view each time, so everything from the last frame is reset;
  // clearing the vectors keeps their storage for reuse.
  out.meshes.clear();
  out.widgets.clear();
  out.camera = {};
  out.light = {};

  if (const Camera* cam = app.MainCamera()) {
    out.camera.valid = true;
    out.camera.view = cam->ViewMatrix();
    // The aspect is width over height, 1080 / 1920 = 0.5625; a screen of no height falls back to 1
    // instead of dividing by zero.
    out.camera.projection =
        cam->ProjectionMatrix(out.screen.y > 0 ? out.screen.x / out.screen.y : 1);
    out.camera.position = cam->object().Position();
    // The camera's own +y in world space. For a camera pitched 90 degrees about x this is (0, 0,
    // 1), the scene's +z. Normalizing removes any scale in the world matrix.
    out.camera.up = Normalized(cam->object().WorldMatrix().TransformDirection({0, 1, 0}));
    out.camera.background = cam->background;
  }

  // The 3D pass walks every tree that is not a canvas.
  bool haveLight = false;
  // The lambda takes itself as a parameter because it cannot name itself to recurse. World
  // matrices are built on the way down, and an inactive object cuts off its whole subtree.
  const auto visit = [&](auto&& self, Object& o, const Mat4& parent) -> void {
    if (!o.activeSelf()) return;
    const Mat4 world = parent * Mat4::Trs(o.transform.localPosition, o.transform.localEuler,
                                          o.transform.localScale);
    for (const auto& c : o.Components()) {
      // A disabled component is skipped alone; its siblings and the object's children are still
      // visited.
      if (!c->enabled) continue;
      if (const auto* mr = dynamic_cast<const MeshRenderer*>(c.get())) {
        out.meshes.push_back({world, mr->mesh, mr->material, mr->colour, &o});
        // Numerals read upright from the player's side of the screen, or from the far side.
        if (IsNumeralDie(mr->material))
          out.meshes.back().faceTurns =
              NumeralTurns(world, mr->readFromFarSide ? -out.camera.up : out.camera.up);
      } else if (const auto* l = dynamic_cast<const Light*>(c.get()); l && !haveLight) {
        // The first enabled light in walk order wins and later ones are ignored. With none, the
        // defaults set above stay.
        out.light = {l->Direction(), l->colour, l->intensity, l->ambient};
        haveLight = true;
      }
    }
    for (Object* child : o.Children()) self(self, *child, world);
  };
  for (const Scene* s : app.Scenes())
    for (Object* root : s->Roots())
      if (!IsCanvasRoot(*root)) visit(visit, *root, Mat4::Identity());

  for (const ResolvedWidget& w : ResolveWidgets(app.Scenes(), out.screen)) {
    if (!w.visible) continue;
    const Object& o = *w.object;
    WidgetDraw d;
    d.local = w.local;
    d.toScreen = w.toScreen;
    d.screenBounds = w.screenBounds;
    d.canvasScale = w.canvasScale;
    d.object = &o;
    // One object can add up to three entries, and their order matters because widgets are drawn in
    // list order: its mesh lies beneath its image, and the text goes on top.
    if (const auto* mr = o.GetComponent<MeshRenderer>(); mr && mr->enabled) {
      WidgetDraw m = d;
      m.kind = WidgetKind::Mesh;
      m.mesh = mr->mesh;
      m.material = mr->material;
      m.colour = {mr->colour.r, mr->colour.g, mr->colour.b, mr->colour.a * w.alpha};
      out.widgets.push_back(m);
    }
    if (const auto* img = o.GetComponent<Image>(); img && img->enabled) {
      WidgetDraw m = d;
      m.kind = WidgetKind::Image;
      m.sprite = img->sprite;
      m.colour = {img->colour.r, img->colour.g, img->colour.b, img->colour.a * w.alpha};
      // Fully transparent images and texts are dropped after the group opacity is multiplied in,
      // so a faded-out panel adds none of them.
      if (m.colour.a > 0) out.widgets.push_back(m);
    }
    if (const auto* txt = o.GetComponent<Text>(); txt && txt->enabled && !txt->text.empty()) {
      WidgetDraw m = d;
      m.kind = WidgetKind::Text;
      m.text = txt->text;
      m.fontSize = txt->fontSize;
      m.alignment = txt->alignment;
      m.bold = txt->bold;
      m.face = txt->ResolvedFace();
      m.lineSpacing = txt->lineSpacing;
      m.colour = {txt->colour.r, txt->colour.g, txt->colour.b, txt->colour.a * w.alpha};
      if (m.colour.a > 0) out.widgets.push_back(m);
    }
  }

  out.fade = app.Fader().Overlay();
}

}  // namespace pk
