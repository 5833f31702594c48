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
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { const float u = 1 - t; return 1 - u * u * u; }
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
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }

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

  // Fraction through the cycle after yoyo and easing.
  float Progress(float t, int cycle) const {
    const float dur = CycleDuration();
    float f = dur > 0 ? std::clamp(t / dur, 0.0f, 1.0f) : 1.0f;
    if (loopType == LoopType::Yoyo && (cycle % 2) == 1) f = 1 - f;
    return Eased(ease, f);
  }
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

struct MoveAxisNode final : TweenNode {
  Axis axis;
  Space space;
  float from = 0, to = 0, duration = 0;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    Vec3 p = space == Space::World ? o->Position() : o->transform.localPosition;
    from = AxisOf(p, axis);
    return true;
  }
  bool Apply(float t, int cycle) override {
    Object* o = target.get();
    if (!o) return false;
    const float v = Lerp(from, to, Progress(t, cycle)) + (to - from) * Increments(cycle);
    if (space == Space::World) {
      Vec3 p = o->Position();
      AxisOf(p, axis) = v;
      o->SetPosition(p);
    } else {
      AxisOf(o->transform.localPosition, axis) = v;
    }
    return true;
  }
};

struct MoveNode final : TweenNode {
  Space space;
  Vec3 from, to;
  float duration = 0;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    from = space == Space::World ? o->Position() : o->transform.localPosition;
    return true;
  }
  bool Apply(float t, int cycle) override {
    Object* o = target.get();
    if (!o) return false;
    const Vec3 v = Lerp(from, to, Progress(t, cycle)) + (to - from) * Increments(cycle);
    if (space == Space::World)
      o->SetPosition(v);
    else
      o->transform.localPosition = v;
    return true;
  }
};

struct JumpNode final : TweenNode {
  Vec3 from, to;
  float height = 1, duration = 0;
  int count = 1;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    from = o->Position();
    return true;
  }
  bool Apply(float t, int cycle) override {
    Object* o = target.get();
    if (!o) return false;
    const float dur = CycleDuration();
    float raw = dur > 0 ? std::clamp(t / dur, 0.0f, 1.0f) : 1.0f;
    if (loopType == LoopType::Yoyo && cycle % 2 == 1) raw = 1 - raw;
    Vec3 p = Lerp(from, to, Eased(ease, raw));
    // Each hop is a parabola: up quickly, down quickly, touching the line between hops.
    const float u = raw * static_cast<float>(count);
    const float f = u - std::floor(u);
    const float hop = (raw >= 1.0f) ? 0.0f : 4 * f * (1 - f);
    p.y = Lerp(from.y, to.y, raw) + height * hop;
    o->SetPosition(p);
    return true;
  }
};

struct RotateNode final : TweenNode {
  Euler from{}, to{};
  float duration = 0;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    const Euler e = o->transform.localEuler;
    from = {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)};
    return true;
  }
  bool Apply(float t, int cycle) override {
    Object* o = target.get();
    if (!o) return false;
    const float k = Progress(t, cycle), n = Increments(cycle);
    o->transform.localEuler = {Lerp(from.x, to.x, k) + (to.x - from.x) * n,
                               Lerp(from.y, to.y, k) + (to.y - from.y) * n,
                               Lerp(from.z, to.z, k) + (to.z - from.z) * n};
    return true;
  }
};

struct ScaleNode final : TweenNode {
  Vec3 from, to;
  float duration = 0;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    from = o->transform.localScale;
    return true;
  }
  bool Apply(float t, int cycle) override {
    Object* o = target.get();
    if (!o) return false;
    o->transform.localScale = Lerp(from, to, Progress(t, cycle)) + (to - from) * Increments(cycle);
    return true;
  }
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

struct ColourNode final : TweenNode {
  Colour from{}, to{};
  float duration = 0;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    if (Colour* c = ColourSlot(*o)) from = *c;
    return true;
  }
  bool Apply(float t, int cycle) override {
    Object* o = target.get();
    if (!o) return false;
    const float k = Progress(t, cycle);
    if (Colour* c = ColourSlot(*o))
      *c = {Lerp(from.r, to.r, k), Lerp(from.g, to.g, k), Lerp(from.b, to.b, k), Lerp(from.a, to.a, k)};
    return true;
  }
};

struct FadeNode final : TweenNode {
  float from = 1, to = 1, duration = 0;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    if (float* a = AlphaSlot(*o)) from = *a;
    return true;
  }
  bool Apply(float t, int cycle) override {
    Object* o = target.get();
    if (!o) return false;
    if (float* a = AlphaSlot(*o)) *a = Lerp(from, to, Progress(t, cycle));
    return true;
  }
};

struct ShakeScaleNode final : TweenNode {
  float duration = 0, strength = 1, randomness = 90;
  int vibrato = 10;
  bool fadeOut = true;
  Random rng;
  Vec3 base;
  std::vector<Vec3> offsets;  // key offsets, first and last zero
  // A shake of the same target still running when this one was made: this one takes over.
  std::shared_ptr<ShakeScaleNode> over;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    // A shake started over a running one rests where that one would have come to rest, not
    // on the stretched scale of the moment: a button pressed twice quickly keeps its size.
    base = over && over->started ? over->base : o->transform.localScale;
    if (over) over->killed = true;
    over.reset();
    const int n = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
    offsets.assign(static_cast<std::size_t>(n) + 1, Vec3{});
    // Swing back and forth along a direction that wanders by up to `randomness` degrees.
    const float spread = std::clamp(randomness, 0.0f, 180.0f) / 180.0f;
    Vec3 dir = Normalized(Vec3{1, 1, 1});
    for (int k = 1; k < n; ++k) {
      auto jitter = [&] { return (static_cast<float>(rng.Range(0, 2001)) / 1000.0f - 1.0f) * spread; };
      dir = Normalized(dir + Vec3{jitter(), jitter(), jitter()});
      if (Length(dir) == 0) dir = Normalized(Vec3{1, 1, 1});
      const float decay = fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(n) : 1.0f;
      const float sign = (k % 2 == 1) ? 1.0f : -1.0f;
      offsets[static_cast<std::size_t>(k)] = dir * (strength * decay * sign);
    }
    return true;
  }
  bool Apply(float t, int /*cycle*/) override {
    Object* o = target.get();
    if (!o) return false;
    const float dur = CycleDuration();
    const float f = dur > 0 ? std::clamp(t / dur, 0.0f, 1.0f) : 1.0f;
    const float pos = f * static_cast<float>(offsets.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(pos), offsets.size() - 2);
    const Vec3 off = Lerp(offsets[i], offsets[i + 1], pos - static_cast<float>(i));
    o->transform.localScale = f >= 1 ? base : base + off;
    return true;
  }
};

struct FieldOfViewNode final : TweenNode {
  float from = 60, to = 60, duration = 0;
  float CycleDuration() const override { return duration; }
  bool Begin() override {
    Object* o = target.get();
    if (!o) return false;
    if (auto* c = o->GetComponent<Camera>()) from = c->fieldOfView;
    return true;
  }
  bool Apply(float t, int cycle) override {
    Object* o = target.get();
    if (!o) return false;
    if (auto* c = o->GetComponent<Camera>()) c->fieldOfView = Lerp(from, to, Progress(t, cycle));
    return true;
  }
};

struct FloatNode final : TweenNode {
  float from = 0, to = 0, duration = 0;
  std::function<void(float)> set;
  float CycleDuration() const override { return duration; }
  bool Apply(float t, int cycle) override {
    if (set) set(Lerp(from, to, Progress(t, cycle)) + (to - from) * Increments(cycle));
    return true;
  }
};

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
    std::stable_sort(order.begin(), order.end(), [](const Item* a, const Item* b) { return a->at < b->at; });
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
template <class N>
std::shared_ptr<N> Leaf(ObjectRef target, float duration) {
  auto n = std::make_shared<N>();
  n->target = target;
  n->hasTarget = true;
  n->duration = std::max(0.0f, duration);
  return n;
}
}  // namespace

Tween TweenScheduler::MoveAxis(ObjectRef target, Axis axis, float to, float duration, Space space) {
  auto n = Leaf<detail::MoveAxisNode>(target, duration);
  n->axis = axis;
  n->space = space;
  n->to = to;
  return Add(n);
}

Tween TweenScheduler::Move(ObjectRef target, Vec3 to, float duration, Space space) {
  auto n = Leaf<detail::MoveNode>(target, duration);
  n->space = space;
  n->to = to;
  return Add(n);
}

Tween TweenScheduler::Jump(ObjectRef target, Vec3 to, float height, int count, float duration) {
  auto n = Leaf<detail::JumpNode>(target, duration);
  n->to = to;
  n->height = height;
  n->count = std::max(1, count);
  return Add(n);
}

Tween TweenScheduler::Rotate(ObjectRef target, Euler to, float duration) {
  auto n = Leaf<detail::RotateNode>(target, duration);
  n->to = to;
  return Add(n);
}

Tween TweenScheduler::Scale(ObjectRef target, Vec3 to, float duration) {
  auto n = Leaf<detail::ScaleNode>(target, duration);
  n->to = to;
  return Add(n);
}

Tween TweenScheduler::ColourTo(ObjectRef target, pk::Colour to, float duration) {
  auto n = Leaf<detail::ColourNode>(target, duration);
  n->to = to;
  return Add(n);
}

Tween TweenScheduler::Fade(ObjectRef target, float alpha, float duration) {
  auto n = Leaf<detail::FadeNode>(target, duration);
  n->to = alpha;
  return Add(n);
}

Tween TweenScheduler::ShakeScale(ObjectRef target, float duration, float strength, int vibrato,
                                 float randomness, bool fadeOut) {
  auto n = Leaf<detail::ShakeScaleNode>(target, duration);
  for (const auto& p : playing_)
    if (auto* running = dynamic_cast<detail::ShakeScaleNode*>(p.get());
        running && !running->nested && !running->killed && !running->complete && running->target == target)
      n->over = std::static_pointer_cast<detail::ShakeScaleNode>(p);
  // The shake's own generator, so pressing a button never moves the game's random sequence.
  n->rng.Seed(shakeSeed_++);
  n->strength = strength;
  n->vibrato = vibrato;
  n->randomness = randomness;
  n->fadeOut = fadeOut;
  n->ease = Ease::Linear;
  return Add(n);
}

Tween TweenScheduler::FieldOfView(ObjectRef camera, float to, float duration) {
  auto n = Leaf<detail::FieldOfViewNode>(camera, duration);
  n->to = to;
  return Add(n);
}

Tween TweenScheduler::Float(float from, float to, float duration, std::function<void(float)> set) {
  auto n = std::make_shared<detail::FloatNode>();
  n->from = from;
  n->to = to;
  n->duration = std::max(0.0f, duration);
  n->set = std::move(set);
  return Add(n);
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
  if (!advancing_)
    std::erase_if(playing_, [](const auto& n) { return n->killed; });
}

void TweenScheduler::KillAll() {
  for (auto& n : playing_) n->killed = true;
  if (!advancing_) playing_.clear();
}

std::size_t TweenScheduler::PlayingCount() const {
  return static_cast<std::size_t>(std::count_if(playing_.begin(), playing_.end(), [](const auto& n) {
    return !n->nested && !n->killed && !n->complete;
  }));
}

}  // namespace pk
