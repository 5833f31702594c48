#include "platform/frame_view.hpp"

#include "platform/app.hpp"

namespace pk {

namespace {

bool UnderCanvas(const Object& o) {
  for (const Object* p = &o; p; p = p->Parent())
    if (p->GetComponent<Canvas>()) return true;
  return false;
}

}  // namespace

void BuildFrameView(const App& app, FrameView& out) {
  out.screen = app.ScreenSize();
  out.meshes.clear();
  out.widgets.clear();
  out.camera = {};
  out.light = {};

  if (const Camera* cam = app.MainCamera()) {
    out.camera.valid = true;
    out.camera.view = cam->ViewMatrix();
    out.camera.projection = cam->ProjectionMatrix(out.screen.y > 0 ? out.screen.x / out.screen.y : 1);
    out.camera.position = cam->object().Position();
    out.camera.background = cam->background;
  }

  bool haveLight = false;
  for (const Scene* s : app.Scenes())
    for (Object* o : s->AllObjects()) {
      if (!o->ActiveInHierarchy()) continue;
      if (!haveLight)
        if (const auto* l = o->GetComponent<Light>(); l && l->enabled) {
          out.light = {l->Direction(), l->colour, l->intensity, l->ambient};
          haveLight = true;
        }
      const auto* mr = o->GetComponent<MeshRenderer>();
      if (!mr || !mr->enabled || UnderCanvas(*o)) continue;
      out.meshes.push_back({o->WorldMatrix(), mr->mesh, mr->material, mr->colour, o});
    }

  for (const ResolvedWidget& w : ResolveWidgets(app.Scenes(), out.screen)) {
    if (!w.visible) continue;
    const Object& o = *w.object;
    WidgetDraw d;
    d.local = w.local;
    d.toScreen = w.toScreen;
    d.screenBounds = w.screenBounds;
    d.canvasScale = w.canvasScale;
    d.object = &o;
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
