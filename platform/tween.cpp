#include "platform/tween.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "core/random.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "platform/widgets.hpp"

namespace pk {

namespace {

float Eased(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4 * t * t * t;
      const float u = 1 - t;
      return 1 - 4 * u * u * u;
    }
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1;
      const float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
Colour Lerp(Colour a, Colour b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

float& AxisOf(Vec3& v, Axis axis) { return axis == Axis::X ? v.x : axis == Axis::Y ? v.y : v.z; }

float Wrap360(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  return r;
}

}  // namespace

namespace detail {

struct TweenNode {
  virtual ~TweenNode() = default;

  TweenScheduler* owner = nullptr;
  bool nested = false;
  bool killed = false;
  bool complete = false;
  bool started = false;
  float delay = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  std::vector<ObjectRef> links;
  ObjectRef target;
  bool hasTarget = false;
  std::function<void()> onComplete;
  double elapsed = 0;  // since the tween (or its place in a sequence) began, delay included

  virtual bool IsSequence() const { return false; }
  virtual float CycleDuration() const = 0;
  // Reads the start values; false when the target is gone.
  virtual bool Begin() { return true; }
  // Shows the state at `t` seconds into cycle `cycle`; false when the target is gone.
  virtual bool Apply(float t, int cycle) = 0;
  // Back to the first cycle of a repeating parent: callbacks may run again.
  virtual void Rewind() {
    complete = false;
    elapsed = 0;
  }

  float FullDuration() const {
    if (loops < 0) return -1;
    return delay + CycleDuration() * static_cast<float>(loops);
  }

  // How far through its cycle a tween is `t` seconds in (Through), run backwards in a yoyo's
  // return cycles (Fraction), and eased (Progress).
  float Through(float t) const {
    const float dur = CycleDuration();
    return dur > 0 ? std::clamp(t / dur, 0.0f, 1.0f) : 1.0f;
  }
  float Fraction(float t, int cycle) const {
    const float f = Through(t);
    return loopType == LoopType::Yoyo && (cycle % 2) == 1 ? 1 - f : f;
  }
  float Progress(float t, int cycle) const { return Eased(ease, Fraction(t, cycle)); }
  // Cycles already completed that an incremental loop adds on.
  float Increments(int cycle) const {
    return loopType == LoopType::Incremental ? static_cast<float>(cycle) : 0.0f;
  }

  bool TargetAlive() const { return !hasTarget || target.get() != nullptr; }

  virtual bool References(std::uint32_t index) const {
    if (hasTarget && target.Index() == index) return true;
    for (const auto& l : links)
      if (l.Index() == index) return true;
    return false;
  }
  virtual bool LinksAlive() const {
    if (!TargetAlive()) return false;
    for (const auto& l : links)
      if (!l.get()) return false;
    return true;
  }

  // Moves to `time` seconds since the start. Returns false when a target vanished.
  bool Goto(double time) {
    if (killed || complete) return true;
    elapsed = time;
    const double t = time - delay;
    if (t < 0) return true;
    if (!started) {
      started = true;
      if (!Begin()) return false;
    }
    const double dur = CycleDuration();
    bool done = false;
    int cycle = 0;
    double local = 0;
    if (dur <= 0) {
      cycle = loops < 0 ? 0 : loops - 1;
      local = 0;
      done = true;
    } else if (loops >= 0 && t >= dur * loops) {
      cycle = loops - 1;
      local = dur;
      done = true;
    } else {
      cycle = static_cast<int>(std::floor(t / dur));
      local = t - dur * cycle;
    }
    if (!EnterCycle(cycle)) return false;
    if (!Apply(static_cast<float>(local), cycle)) return false;
    if (done && !killed) {
      complete = true;
      if (onComplete) {
        auto cb = onComplete;  // the callback may replace it
        cb();
      }
    }
    return true;
  }

  // Hook for sequences, which restart their children on every new cycle.
  virtual bool EnterCycle(int /*cycle*/) { return true; }
};

namespace {

// ---- what a tween drives ----
//
// A kind is one thing a tween can change: Read takes its start value off the object when the
// tween first plays, At is the value t seconds into cycle `cycle`, Write puts a value on the
// object. KindNode does the rest (timing, loops, easing, a target that went away); a kind with
// no Read drives no object and is handed its start value.

template <class Kind>
concept OnObject = requires(Kind kind, Object& o) {
  kind.Read(o);
};

template <class Kind>
struct KindNode final : TweenNode {
  Kind kind;
  float duration = 0;

  float CycleDuration() const override { return duration; }
  bool Begin() override {
    if constexpr (OnObject<Kind>) {
      Object* o = target.get();
      if (!o) return false;
      kind.Read(*o);
    }
    return true;
  }
  bool Apply(float t, int cycle) override {
    if constexpr (OnObject<Kind>) {
      Object* o = target.get();
      if (!o) return false;
      kind.Write(*o, kind.At(*this, t, cycle));
    } else {
      kind.Write(kind.At(*this, t, cycle));
    }
    return true;
  }
};

// From the start value to `to` along the ease. In an incremental loop most values go on by one
// whole change a cycle; colours, opacities and the field of view play the same change again.
template <class V, bool Incremental = true>
struct Span {
  V from{}, to{};
  V At(const TweenNode& n, float t, int cycle) const {
    const V v = Lerp(from, to, n.Progress(t, cycle));
    if constexpr (Incremental) return v + (to - from) * n.Increments(cycle);
    return v;
  }
};

Vec3 PositionIn(const Object& o, Space space) {
  return space == Space::World ? o.Position() : o.transform.localPosition;
}
void SetPositionIn(Object& o, Space space, Vec3 p) {
  if (space == Space::World)
    o.SetPosition(p);
  else
    o.transform.localPosition = p;
}

struct MoveAxisTo : Span<float> {
  Axis axis = Axis::X;
  Space space = Space::World;
  void Read(Object& o) {
    Vec3 p = PositionIn(o, space);
    from = AxisOf(p, axis);
  }
  void Write(Object& o, float v) const {
    Vec3 p = PositionIn(o, space);
    AxisOf(p, axis) = v;
    SetPositionIn(o, space, p);
  }
};

struct MoveTo : Span<Vec3> {
  Space space = Space::World;
  void Read(Object& o) { from = PositionIn(o, space); }
  void Write(Object& o, Vec3 v) const { SetPositionIn(o, space, v); }
};

// Across to the end along the ease; the height runs straight from start to end, with `count`
// hops of `height` on the way.
struct JumpTo : Span<Vec3> {
  float height = 1;
  int count = 1;
  void Read(Object& o) { from = o.Position(); }
  Vec3 At(const TweenNode& n, float t, int cycle) const {
    const float raw = n.Fraction(t, cycle);
    Vec3 p = Lerp(from, to, Eased(n.ease, raw));
    // Each hop is a parabola: up quickly, down quickly, touching the line between hops.
    const float u = raw * static_cast<float>(count);
    const float f = u - std::floor(u);
    const float hop = (raw >= 1.0f) ? 0.0f : 4 * f * (1 - f);
    p.y = Lerp(from.y, to.y, raw) + height * hop;
    return p;
  }
  void Write(Object& o, Vec3 v) const { o.SetPosition(v); }
};

// Each angle from its current value taken in 0..360 through the full difference to its target.
struct RotateTo : Span<Vec3> {
  void Read(Object& o) {
    const Euler e = o.transform.localEuler;
    from = {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)};
  }
  void Write(Object& o, Vec3 v) const { o.transform.localEuler = ToEuler(v); }
};

struct ScaleTo : Span<Vec3> {
  void Read(Object& o) { from = o.transform.localScale; }
  void Write(Object& o, Vec3 v) const { o.transform.localScale = v; }
};

Colour* ColourSlot(Object& o) {
  if (auto* i = o.GetComponent<Image>()) return &i->colour;
  if (auto* t = o.GetComponent<Text>()) return &t->colour;
  if (auto* m = o.GetComponent<MeshRenderer>()) return &m->colour;
  return nullptr;
}

float* AlphaSlot(Object& o) {
  if (auto* g = o.GetComponent<CanvasGroup>()) return &g->alpha;
  if (auto* t = o.GetComponent<Text>()) return &t->colour.a;
  if (auto* i = o.GetComponent<Image>()) return &i->colour.a;
  return nullptr;
}

// An object without the slot changes nothing; its start reads as the default.
struct ColourTo : Span<Colour, false> {
  void Read(Object& o) {
    const Colour* c = ColourSlot(o);
    from = c ? *c : Colour{};
  }
  void Write(Object& o, Colour v) const {
    if (Colour* c = ColourSlot(o)) *c = v;
  }
};

struct FadeTo : Span<float, false> {
  void Read(Object& o) {
    const float* a = AlphaSlot(o);
    from = a ? *a : 1.0f;
  }
  void Write(Object& o, float v) const {
    if (float* a = AlphaSlot(o)) *a = v;
  }
};

struct FieldOfViewTo : Span<float, false> {
  void Read(Object& o) {
    const Camera* c = o.GetComponent<Camera>();
    from = c ? c->fieldOfView : 60.0f;
  }
  void Write(Object& o, float v) const {
    if (auto* c = o.GetComponent<Camera>()) c->fieldOfView = v;
  }
};

// Any float, handed to `set`.
struct FloatTo : Span<float> {
  std::function<void(float)> set;
  void Write(float v) const {
    if (set) set(v);
  }
};

// The scale swings through key offsets around the scale it started from and rests there.
struct ShakeTo {
  std::vector<Vec3> offsets;  // first and last zero
  Vec3 base;
  // A shake of the same target still running when this one was made: this one takes over.
  std::shared_ptr<KindNode<ShakeTo>> over;

  void Read(Object& o) {
    // A shake started over a running one rests where that one would have come to rest, not
    // on the stretched scale of the moment: a button pressed twice quickly keeps its size.
    base = over && over->started ? over->kind.base : o.transform.localScale;
    if (over) over->killed = true;
    over.reset();
  }
  Vec3 At(const TweenNode& n, float t, int /*cycle*/) const {
    const float f = n.Through(t);
    const float pos = f * static_cast<float>(offsets.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(pos), offsets.size() - 2);
    const Vec3 off = Lerp(offsets[i], offsets[i + 1], pos - static_cast<float>(i));
    return f >= 1 ? base : base + off;
  }
  void Write(Object& o, Vec3 v) const { o.transform.localScale = v; }
};

// Swings back and forth along a direction that wanders by up to `randomness` degrees, each
// swing `strength` at most, dying down towards the end with `fadeOut`.
std::vector<Vec3> ShakeOffsets(float duration, float strength, int vibrato, float randomness,
                               bool fadeOut, Random& rng) {
  const int n = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
  std::vector<Vec3> offsets(static_cast<std::size_t>(n) + 1, Vec3{});
  const float spread = std::clamp(randomness, 0.0f, 180.0f) / 180.0f;
  Vec3 dir = Normalized(Vec3{1, 1, 1});
  for (int k = 1; k < n; ++k) {
    auto jitter = [&] {
      return (static_cast<float>(rng.Range(0, 2001)) / 1000.0f - 1.0f) * spread;
    };
    dir = Normalized(dir + Vec3{jitter(), jitter(), jitter()});
    if (Length(dir) == 0) dir = Normalized(Vec3{1, 1, 1});
    const float decay = fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(n) : 1.0f;
    const float sign = (k % 2 == 1) ? 1.0f : -1.0f;
    offsets[static_cast<std::size_t>(k)] = dir * (strength * decay * sign);
  }
  return offsets;
}

}  // namespace

struct SequenceNode final : TweenNode {
  struct Item {
    float at = 0;
    std::shared_ptr<TweenNode> tween;  // or
    std::function<void()> callback;
    bool fired = false;
  };
  std::vector<Item> items;
  float lastStart = 0;
  float end = 0;  // where the next Append goes
  int currentCycle = 0;

  SequenceNode() { ease = Ease::Linear; }

  bool IsSequence() const override { return true; }
  float CycleDuration() const override {
    float d = end;
    for (const auto& it : items)
      if (it.tween) {
        const float full = it.tween->FullDuration();
        if (full >= 0) d = std::max(d, it.at + full);
      }
    return d;
  }
  bool EnterCycle(int cycle) override {
    if (cycle == currentCycle) return true;
    // A new cycle plays every item again, tweens from their first start values.
    currentCycle = cycle;
    for (auto& it : items) {
      it.fired = false;
      if (it.tween) it.tween->Rewind();
    }
    return true;
  }
  void Rewind() override {
    TweenNode::Rewind();
    currentCycle = 0;
    for (auto& it : items) {
      it.fired = false;
      if (it.tween) it.tween->Rewind();
    }
  }
  bool Apply(float t, int /*cycle*/) override {
    // Items in the order of their start times; ties keep the order they were added in.
    std::vector<Item*> order;
    order.reserve(items.size());
    for (auto& it : items) order.push_back(&it);
    std::stable_sort(order.begin(), order.end(),
                     [](const Item* a, const Item* b) { return a->at < b->at; });
    for (Item* it : order) {
      if (killed) return true;
      if (t < it->at) continue;
      if (it->tween) {
        if (it->tween->killed) continue;
        if (!it->tween->Goto(static_cast<double>(t) - it->at)) return false;
      } else if (!it->fired) {
        it->fired = true;
        if (it->callback) it->callback();
      }
    }
    return true;
  }
  bool References(std::uint32_t index) const override {
    if (TweenNode::References(index)) return true;
    for (const auto& it : items)
      if (it.tween && it.tween->References(index)) return true;
    return false;
  }
  bool LinksAlive() const override {
    if (!TweenNode::LinksAlive()) return false;
    for (const auto& it : items)
      if (it.tween && !it.tween->killed && !it.tween->LinksAlive()) return false;
    return true;
  }
};

}  // namespace detail

using detail::SequenceNode;
using detail::TweenNode;

// --- Tween handle ---

namespace {
[[noreturn]] void NotASequence() {
  std::fprintf(stderr, "pk: Append/Join/Insert on a tween that is not a sequence\n");
  std::abort();
}
}  // namespace

bool Tween::IsValid() const { return node_ && !node_->killed && !node_->complete; }
bool Tween::IsComplete() const { return node_ && node_->complete; }
void Tween::Kill() {
  if (node_) node_->killed = true;
}
float Tween::Duration() const { return node_ ? node_->CycleDuration() : 0; }
float Tween::FullDuration() const { return node_ ? node_->FullDuration() : 0; }
float Tween::Elapsed() const { return node_ ? static_cast<float>(node_->elapsed) : 0; }

Tween& Tween::SetEase(Ease ease) {
  if (node_) node_->ease = ease;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (node_) {
    node_->loops = loops == 0 ? 1 : loops;
    node_->loopType = type;
  }
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (node_) node_->delay = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetLink(ObjectRef object) {
  if (node_ && object) node_->links.push_back(object);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
  if (node_) node_->onComplete = std::move(callback);
  return *this;
}

namespace {
SequenceNode& AsSequence(const std::shared_ptr<TweenNode>& node) {
  if (!node || !node->IsSequence()) NotASequence();
  return static_cast<SequenceNode&>(*node);
}
}  // namespace

Tween& Tween::Append(Tween tween) {
  SequenceNode& s = AsSequence(node_);
  if (!tween.node_) return *this;
  tween.node_->nested = true;
  s.lastStart = s.end;
  s.items.push_back({s.end, tween.node_, {}, false});
  const float full = tween.node_->FullDuration();
  s.end += std::max(0.0f, full);
  return *this;
}

Tween& Tween::Join(Tween tween) {
  SequenceNode& s = AsSequence(node_);
  if (!tween.node_) return *this;
  tween.node_->nested = true;
  s.items.push_back({s.lastStart, tween.node_, {}, false});
  const float full = tween.node_->FullDuration();
  s.end = std::max(s.end, s.lastStart + std::max(0.0f, full));
  return *this;
}

Tween& Tween::Insert(float at, Tween tween) {
  SequenceNode& s = AsSequence(node_);
  if (!tween.node_) return *this;
  tween.node_->nested = true;
  s.items.push_back({at, tween.node_, {}, false});
  const float full = tween.node_->FullDuration();
  s.end = std::max(s.end, at + std::max(0.0f, full));
  return *this;
}

Tween& Tween::AppendInterval(float seconds) {
  SequenceNode& s = AsSequence(node_);
  s.lastStart = s.end;
  s.end += std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::AppendCallback(std::function<void()> callback) {
  SequenceNode& s = AsSequence(node_);
  s.items.push_back({s.end, nullptr, std::move(callback), false});
  return *this;
}

// --- Scheduler ---

TweenScheduler::TweenScheduler(Scene& scene) : scene_(&scene) {}
TweenScheduler::~TweenScheduler() { KillAll(); }

Tween TweenScheduler::Add(std::shared_ptr<TweenNode> node) {
  node->owner = this;
  playing_.push_back(node);
  return Tween(std::move(node));
}

namespace {
template <class Kind>
std::shared_ptr<TweenNode> Leaf(ObjectRef target, float duration, Kind kind) {
  auto n = std::make_shared<detail::KindNode<Kind>>();
  n->target = target;
  n->hasTarget = detail::OnObject<Kind>;
  n->duration = std::max(0.0f, duration);
  n->kind = std::move(kind);
  return n;
}
}  // namespace

Tween TweenScheduler::MoveAxis(ObjectRef target, Axis axis, float to, float duration, Space space) {
  return Add(Leaf(target, duration, detail::MoveAxisTo{{.to = to}, axis, space}));
}

Tween TweenScheduler::Move(ObjectRef target, Vec3 to, float duration, Space space) {
  return Add(Leaf(target, duration, detail::MoveTo{{.to = to}, space}));
}

Tween TweenScheduler::Jump(ObjectRef target, Vec3 to, float height, int count, float duration) {
  return Add(Leaf(target, duration, detail::JumpTo{{.to = to}, height, std::max(1, count)}));
}

Tween TweenScheduler::Rotate(ObjectRef target, Euler to, float duration) {
  return Add(Leaf(target, duration, detail::RotateTo{{.to = ToVec3(to)}}));
}

Tween TweenScheduler::Scale(ObjectRef target, Vec3 to, float duration) {
  return Add(Leaf(target, duration, detail::ScaleTo{{.to = to}}));
}

Tween TweenScheduler::ColourTo(ObjectRef target, pk::Colour to, float duration) {
  return Add(Leaf(target, duration, detail::ColourTo{{.to = to}}));
}

Tween TweenScheduler::Fade(ObjectRef target, float alpha, float duration) {
  return Add(Leaf(target, duration, detail::FadeTo{{.to = alpha}}));
}

Tween TweenScheduler::ShakeScale(ObjectRef target, float duration, float strength, int vibrato,
                                 float randomness, bool fadeOut) {
  using ShakeNode = detail::KindNode<detail::ShakeTo>;
  detail::ShakeTo k;
  for (const auto& p : playing_)
    if (auto* running = dynamic_cast<ShakeNode*>(p.get()); running && !running->nested &&
                                                           !running->killed && !running->complete &&
                                                           running->target == target)
      k.over = std::static_pointer_cast<ShakeNode>(p);
  // The shake's own generator, so pressing a button never moves the game's random sequence.
  Random rng(shakeSeed_++);
  k.offsets =
      detail::ShakeOffsets(std::max(0.0f, duration), strength, vibrato, randomness, fadeOut, rng);
  return Add(Leaf(target, duration, std::move(k)));
}

Tween TweenScheduler::FieldOfView(ObjectRef camera, float to, float duration) {
  return Add(Leaf(camera, duration, detail::FieldOfViewTo{{.to = to}}));
}

Tween TweenScheduler::Float(float from, float to, float duration, std::function<void(float)> set) {
  return Add(Leaf(ObjectRef{}, duration, detail::FloatTo{{from, to}, std::move(set)}));
}

Sequence TweenScheduler::NewSequence() { return Add(std::make_shared<SequenceNode>()); }

Tween TweenScheduler::Delay(float seconds, std::function<void()> then) {
  Sequence s = NewSequence();
  s.AppendInterval(seconds).AppendCallback(std::move(then));
  return s;
}

void TweenScheduler::Advance(float dt) {
  advancing_ = true;
  // Tweens made by callbacks during this pass wait for the next frame.
  const std::size_t count = playing_.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<TweenNode> n = playing_[i];
    if (n->nested || n->killed || n->complete) continue;
    if (!n->LinksAlive() || !n->Goto(n->elapsed + dt)) n->killed = true;
  }
  advancing_ = false;
  std::erase_if(playing_, [](const auto& n) { return n->nested || n->killed || n->complete; });
}

void TweenScheduler::KillFor(const Object& object) {
  const std::uint32_t index = object.ref().Index();
  for (auto& n : playing_)
    if (!n->nested && n->References(index)) n->killed = true;
  if (!advancing_) std::erase_if(playing_, [](const auto& n) { return n->killed; });
}

void TweenScheduler::KillAll() {
  for (auto& n : playing_) n->killed = true;
  if (!advancing_) playing_.clear();
}

std::size_t TweenScheduler::PlayingCount() const {
  return static_cast<std::size_t>(
      std::count_if(playing_.begin(), playing_.end(),
                    [](const auto& n) { return !n->nested && !n->killed && !n->complete; }));
}

}  // namespace pk
