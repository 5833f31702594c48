/*
 * Builds the interface from small makers stacked on one another: Place and Layer create an object
 * under a parent and set its rectangle, and makers such as MakeImage and MakeButton add components
 * to what those return. The helpers used after a scene is built take an ObjectRef instead and look
 * the object up on each call, so they do nothing, or return null or empty text, when it is gone.
 */
#include "shell/widget_kit.hpp"

#include "platform/scene.hpp"
#include "platform/tween.hpp"
#include "shell/safe_area.hpp"

namespace pk::kit {

namespace {

Text& AddText(Object& o, const std::string& text, float fontSize, Colour colour) {
  auto& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.colour = colour;
  return t;
}

}  // namespace

// Dereferences the lookup without a test, so the object must already have a RectTransform. Place
// and Layer count on CreateWidget for one; MakeCanvas starts from a plain Create and has to add
// its own.
RectTransform& Rt(Object& o) { return *o.GetComponent<RectTransform>(); }

Object& Place(Scene& s, Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
  Object& o = s.CreateWidget(name, parent);
  Rt(o).Set(anchor, pos, size);
  return o;
}

Object& Layer(Scene& s, Object& parent, const std::string& name) {
  Object& o = s.CreateWidget(name, parent);
  Rt(o).Fill();
  return o;
}

Object& MakeCanvas(Scene& s) {
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();
  return canvas;
}

Object& SafeLayer(Scene& s, Object& parent, const std::string& name) {
  Object& o = Layer(s, parent, name);
  auto& fit = o.AddComponent<SafeArea>();
  fit.left = fit.right = fit.top = fit.bottom = true;
  return o;
}

Object& MakeText(Scene& s, Object& parent, const std::string& name, const std::string& text,
                 Vec2 anchor, Vec2 pos, Vec2 size, float fontSize, Colour colour) {
  Object& o = Place(s, parent, name, anchor, pos, size);
  AddText(o, text, fontSize, colour);
  return o;
}

Object& MakeImage(Scene& s, Object& parent, const std::string& name, Sprite sprite, Vec2 anchor,
                  Vec2 pos, Vec2 size, Colour colour) {
  Object& o = Place(s, parent, name, anchor, pos, size);
  auto& img = o.AddComponent<Image>();
  img.sprite = sprite;
  img.colour = colour;
  return o;
}

Object& MakeButton(Scene& s, Object& parent, const std::string& name, const std::string& label,
                   Vec2 anchor, Vec2 pos, Vec2 size, float fontSize, Colour colour) {
  Object& b = MakeImage(s, parent, name, Sprite::RoundedRect, anchor, pos, size, colour);
  b.AddComponent<Button>();
  // The label fills the button as a child layer, so it needs no position or size of its own.
  // `colour` tints the button's image only; the label is WHITE whatever is passed.
  AddText(Layer(s, b, "Text"), label, fontSize, WHITE);
  return b;
}

Object& MakeArrow(Scene& s, Object& parent, const std::string& name, bool right, Vec2 anchor,
                  Vec2 pos, float size, Colour colour) {
  Object& b = MakeImage(s, parent, name, right ? Sprite::ArrowRight : Sprite::ArrowLeft, anchor,
                        pos, {size, size}, colour);
  b.AddComponent<Button>();
  return b;
}

Object& MakeVignette(Scene& s, Object& parent) {
  Object& v = Layer(s, parent, "Vignette");
  auto& img = v.AddComponent<Image>();
  img.sprite = Sprite::Vignette;
  img.colour = VIGNETTE;
  img.raycastTarget = false;
  return v;
}

void Connect(ObjectRef button, std::function<void()> handler) {
  if (Object* o = button.get())
    if (auto* b = o->GetComponent<Button>()) b->AddListener(std::move(handler));
}

void SetArrow(ObjectRef arrow, bool on) {
  if (Object* o = arrow.get())
    if (auto* b = o->GetComponent<Button>()) b->SetEnabledWithImage(on);
}

void Breathe(ObjectRef arrow) {
  // One loop goes one way, so a full breath takes two loops, 1 s in all. A loop count of -1 gives
  // the tween no end of its own, hence the link to the arrow.
  if (Object* a = arrow.get())
    a->Tweens()
        .Scale(arrow, Vec3{1.1f, 1.1f, 1}, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo)
        .SetLink(arrow);
}

void PressShake(ObjectRef button) {
  if (Object* b = button.get())
    b->Tweens().ShakeScale(button, 0.3f, 0.5f, 10, 90, true).SetLink(button);
}

Text* TextOf(ObjectRef o) {
  Object* obj = o.get();
  return obj ? obj->GetComponentInChildren<Text>() : nullptr;
}

void SetText(ObjectRef o, const std::string& text) {
  if (Text* t = TextOf(o)) t->text = text;
}

std::string GetText(ObjectRef o) {
  const Text* t = TextOf(o);
  // An empty result means either that the Text is empty or that there is none; TextOf tells the
  // two apart.
  return t ? t->text : std::string();
}

}  // namespace pk::kit
