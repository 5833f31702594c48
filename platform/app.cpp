/*
 * Runs the frame loop over two scenes: a process-wide one that lives as long as the app, and an
 * active one that each successful load replaces and that is null before the first. Destroy,
 * LoadScene and Quit leave a mark or a request, and RunFrame acts on it after the Update pass, so
 * component pointers gathered for that pass stay valid. DoLoad builds, awakens and starts a scene
 * in one go; ApplyDestructions follows it to remove what those first hooks marked.
 */
#include "platform/app.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/random.hpp"
#include "platform/pages.hpp"
#include "platform/render.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"

namespace pk {

float BannerHeight(Vec2 screen) {
  // A 1080x1920 screen gives width 1080 and a strip of 140 pixels; turned to 1920x1080 the width
  // counts as 607.5 and the strip is 79.
  const float width = std::min(screen.x, screen.y * 9.0f / 16.0f);
  return std::round(std::max(40.0f, width * 0.13f));
}

App::App(Backend& backend)
    : backend_(&backend),
      persistent_(std::make_unique<Scene>(*this, "DontDestroyOnLoad")),
      random_(std::make_unique<Random>()) {
  // Made in the body because the callback uses log_, which is declared after save_ and would not
  // exist yet if the store logged from the initialiser list.
  save_ = std::make_unique<SaveStore>(backend.SaveFolder(),
                                      [this](const std::string& line) { Log(line); });
}

App::~App() {
  // Each scene's OnDestroy hooks still see the scene they belong to.
  if (active_) active_->DestroyAll();
  active_.reset();
  // Goes second, so the active scene's hooks can still reach process-wide objects. By now active_
  // is null, which hooks running here must allow for.
  persistent_->DestroyAll();
  persistent_.reset();
  // Last: the scenes' OnDestroy hooks may still reach the session.
  session_.clear();
}

// --- Scenes ---

void App::RegisterScene(std::string name, SceneBuilder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool App::HasScene(const std::string& name) const { return builders_.contains(name); }

void App::Boot(const std::string& name) {
  DoLoad(name);
  ApplyDestructions();
}

// One slot: a later request in the same frame replaces an earlier one.
void App::LoadScene(const std::string& name) { pendingLoad_ = name; }

void App::FadeToScene(const std::string& name, Colour colour, float speed) {
  if (fader_.IsFading()) {
    Log("fade to " + name + " ignored: a fade is running");
    return;
  }
  fader_.Request(name, colour, speed);
}

// An unknown name leaves the current scene running. AwakeAll must come before StartPending, which
// passes over components that are not yet awoken.
void App::DoLoad(const std::string& name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    Log("no scene named " + name);
    return;
  }
  if (active_) active_->DestroyAll();  // OnDestroy for the old scene's objects; tweens die unrun
  active_ = std::make_unique<Scene>(*this, name);
  active_->building_ = true;
  it->second(*active_);
  active_->building_ = false;
  active_->AwakeAll();
  StartPending(*active_);
}

// --- Objects ---

void App::Destroy(ObjectRef object) {
  if (Object* o = object.get()) o->destroying_ = true;
}

void App::DontDestroyOnLoad(ObjectRef object) {
  Object* o = object.get();
  if (!o) return;
  while (o->Parent()) o = o->Parent();
  if (&o->scene() == persistent_.get()) return;
  // Ownership leaves the old scene here, so the DestroyAll of the next load no longer meets the
  // object.
  persistent_->Adopt(o->scene().Release(*o));
  persistent_->AddRoot(o);
}

std::vector<Object*> App::FindAllWithTag(const std::string& tag) const {
  std::vector<Object*> out;
  for (const Scene* s : {persistent_.get(), active_.get()}) {
    if (!s) continue;
    for (const auto& o : s->owned_)
      if (o->tag() == tag && o->ActiveInHierarchy()) out.push_back(o.get());
  }
  return out;
}

Object* App::FindWithTag(const std::string& tag) const {
  for (const Scene* s : {persistent_.get(), active_.get()}) {
    if (!s) continue;
    for (const auto& o : s->owned_)
      if (o->tag() == tag && o->ActiveInHierarchy()) return o.get();
  }
  return nullptr;
}

std::vector<const Scene*> App::Scenes() const {
  std::vector<const Scene*> out;
  if (active_) out.push_back(active_.get());
  out.push_back(persistent_.get());
  return out;
}

// --- Frame loop ---

void App::SetTargetFrameRate(int fps) {
  targetFrameRate_ = fps;
  backend_->SetTargetFrameRate(fps);
}

void App::Quit() {
  if (!backend_->CanQuit()) {
    Log("quit: nothing to end in a page; the game goes on");
    return;
  }
  // A closed window sets this flag directly in PollInput, without asking CanQuit.
  quitRequested_ = true;
}

void App::Run() {
  double last = backend_->MonotonicSeconds();
  while (!quit_) {
    const double now = backend_->MonotonicSeconds();
    const float dt = static_cast<float>(now - last);
    last = now;
    RunFrame(dt);
  }
}

void App::RunFrame(float dt) {
  if (quit_) return;
  // A negative dt counts as 0 and a two-second stall as a third of a second, so time_ can fall
  // behind the real clock.
  deltaTime_ = std::clamp(dt, 0.0f, MAX_DELTA_TIME);
  time_ += deltaTime_;
  ++frameCount_;

  // 1. Input.
  PollInput();

  // 2. Physics, tweens, fade.
  StepPhysics(*persistent_, deltaTime_);
  if (active_) StepPhysics(*active_, deltaTime_);
  persistent_->Tweens().Advance(deltaTime_);
  if (active_) active_->Tweens().Advance(deltaTime_);
  // An empty name means the fade wants no load this frame. A name replaces a request already
  // pending, and a LoadScene from a later Update replaces it in turn.
  if (std::string load = fader_.Advance(deltaTime_); !load.empty()) pendingLoad_ = load;

  // 3. Start, then Update.
  StartPending(*persistent_);
  if (active_) StartPending(*active_);
  UpdateAll();

  // 4. Destructions, then a requested load (whose Starts may destroy again).
  ApplyDestructions();
  if (pendingLoad_) {
    // Copied and cleared before loading, so a LoadScene called by the new scene's own Awake or
    // Start is kept for the next frame.
    const std::string name = *pendingLoad_;
    pendingLoad_.reset();
    DoLoad(name);
    ApplyDestructions();
  }

  // 5. Present.
  backend_->Present(*this);

  if (quitRequested_) {
    Broadcast(&Component::OnQuit);
    quit_ = true;
  }
}

void App::PollInput() {
  InputEvents ev = backend_->PollInput();
  // Cleared each frame, so a press lasts for one. It is filled before the fade check below:
  // Input() still reports a press during a fade, though no button gets it.
  input_ = {};
  input_.backKeyDown = ev.backKey;
  if (!ev.pointerDowns.empty()) {
    input_.touchDown = true;
    input_.touchPosition = ev.pointerDowns.front();
  }
  if (ev.quitRequested) quitRequested_ = true;
  if (ev.paused) Broadcast(&Component::OnPause);
  if (ev.resumed) Broadcast(&Component::OnResume);
  // The fade's cover takes every click while it runs.
  if (fader_.IsFading()) return;
  const Vec2 screen = ScreenSize();
  for (Vec2 p : ev.pointerDowns) {
    // Tested afresh for each press, since the click before may have changed which button is on
    // top.
    UiHit hit = HitTestUi(Scenes(), screen, p);
    if (hit.button) hit.button->Click();
  }
}

std::vector<Component*> App::ComponentsInOrder(const std::vector<Scene*>& scenes) {
  std::vector<Component*> out;
  for (Scene* s : scenes)
    for (const auto& o : s->owned_)
      if (!o->IsTemplate())
        for (const auto& c : o->Components()) out.push_back(c.get());
  return out;
}

void App::StartPending(Scene& scene) {
  // Components made by a Start also start in this pass.
  for (int guard = 0; guard < 64; ++guard) {
    std::vector<Component*> pending;
    for (const auto& o : scene.owned_) {
      if (!o->ActiveInHierarchy()) continue;  // templates never are
      // A disabled component stays unstarted and is picked up by a later call once enabled.
      for (const auto& c : o->Components())
        if (c->awoken_ && !c->started_ && c->enabled) pending.push_back(c.get());
    }
    if (pending.empty()) return;
    // The list was gathered object by object; sorting by order_ keeps a component added late to an
    // old object from starting ahead of earlier ones.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    for (Component* c : pending) {
      if (c->started_) continue;
      // Set before the call, so a nested pass reached from Start cannot start the same component
      // twice.
      c->started_ = true;
      c->Start();
    }
  }
}

// Works on a list taken beforehand: components added during the pass wait for the next frame,
// while one disabled by an earlier Update is skipped.
void App::UpdateAll() {
  std::vector<Scene*> scenes{persistent_.get()};
  if (active_) scenes.push_back(active_.get());
  // Objects live until the end of the frame, so these pointers hold through the pass.
  for (Component* c : ComponentsInOrder(scenes))
    if (c->started_ && c->enabled && c->object().ActiveInHierarchy()) c->Update();
}

void App::ApplyDestructions() {
  // OnDestroy hooks may mark further objects, hence the repeated passes. After 64 the remaining
  // marks wait for the next call.
  for (int guard = 0; guard < 64; ++guard) {
    bool any = false;
    for (Scene* s : {persistent_.get(), active_.get()}) {
      if (!s) continue;
      std::vector<ObjectRef> doomed;
      for (const auto& owned : s->owned_) {
        const Object* o = owned.get();
        if (!o->destroying_ || o->template_) continue;
        bool parentDoomed = false;
        // With a parent and its child both marked, just the parent is listed; the child is left to
        // the parent's destruction.
        for (Object* p = o->Parent(); p; p = p->Parent())
          parentDoomed = parentDoomed || p->destroying_;
        if (!parentDoomed) doomed.push_back(o->ref());
      }
      // Templates can be destroyed too.
      for (auto& t : s->templates_)
        if (t.first->destroying_) doomed.push_back(t.first->ref());
      // Destroying changes the lists walked above, so it happens after them, through refs that
      // turn null if an earlier destruction already took the object.
      for (ObjectRef r : doomed)
        if (Object* o = r.get()) {
          o->scene().DestroyNow(*o);
          any = true;
        }
    }
    if (!any) return;
  }
}

// Asks for awoken_ but neither started_ nor enabled, so disabled components hear of pause, resume
// and quit too.
void App::Broadcast(void (Component::*hook)()) {
  std::vector<Scene*> scenes{persistent_.get()};
  if (active_) scenes.push_back(active_.get());
  for (Component* c : ComponentsInOrder(scenes))
    if (c->awoken_ && c->object().ActiveInHierarchy()) (c->*hook)();
}

void App::StepPhysics(Scene& scene, float dt) {
  for (const auto& o : scene.owned_) {
    auto* rb = o->GetComponent<RigidBody>();
    if (!rb || !rb->enabled || rb->isKinematic || !o->ActiveInHierarchy()) continue;
    // Velocity changes before position, so a body at rest falls GRAVITY * dt * dt in its first
    // step. Reaching restHeight stops sideways motion as well.
    if (rb->useGravity) rb->velocity.y -= RigidBody::GRAVITY * dt;
    Vec3 p = o->Position() + rb->velocity * dt;
    if (p.y <= rb->restHeight) {
      p.y = rb->restHeight;
      rb->velocity = {};
    }
    o->SetPosition(p);
  }
}

// --- Camera, ray cast, projection ---

Camera* App::MainCamera() const {
  // The active scene is searched first, so its main camera wins over a process-wide one.
  for (const Scene* s : Scenes())
    for (const auto& o : s->owned_) {
      auto* c = o->GetComponent<Camera>();
      if (c && c->enabled && c->isMain && o->ActiveInHierarchy()) return c;
    }
  return nullptr;
}

Vec2 App::ScreenSize() const { return backend_->ScreenSize(); }
Rect App::SafeArea() const { return backend_->SafeArea(); }

namespace {

// Slab test of a ray against the unit box around the origin; the entry parameter, or < 0.
float RayUnitBox(Vec3 o, Vec3 d) {
  float tMin = -std::numeric_limits<float>::infinity();
  float tMax = std::numeric_limits<float>::infinity();
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces would divide by zero; it misses unless it already runs
    // between them.
    if (std::abs(ds[i]) < 1e-12f) {
      if (os[i] < -0.5f || os[i] > 0.5f) return -1;
      continue;
    }
    float t1 = (-0.5f - os[i]) / ds[i], t2 = (0.5f - os[i]) / ds[i];
    if (t1 > t2) std::swap(t1, t2);
    // The ray is inside the box from its last entry to its first exit. From (0, 0, -3) along +z,
    // the z faces give 2.5 and 3.5, so the result is 2.5.
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return -1;
  }
  return tMin;  // negative when the origin is inside: no hit, as in the usual engines
}

}  // namespace

std::vector<RayHit> App::RaycastAll(Vec2 screenPoint) const {
  std::vector<RayHit> hits;
  const Camera* cam = MainCamera();
  const Vec2 screen = ScreenSize();
  if (!cam || screen.x <= 0 || screen.y <= 0) return hits;
  const Mat4 viewProj = cam->ProjectionMatrix(screen.x / screen.y) * cam->ViewMatrix();
  Mat4 inv;
  if (!viewProj.Inverse(inv)) return hits;
  // Pixels become -1..1 across the screen: x = 270 on a width of 1080 gives -0.5.
  const float nx = 2 * screenPoint.x / screen.x - 1, ny = 2 * screenPoint.y / screen.y - 1;
  const Vec3 nearP = inv.TransformPoint({nx, ny, -1});
  const Vec3 farP = inv.TransformPoint({nx, ny, 1});
  const Vec3 origin = cam->object().Position();
  const Vec3 dir = Normalized(farP - nearP);

  for (const Scene* s : Scenes())
    for (const auto& owned : s->owned_) {
      Object* o = owned.get();
      const auto* box = o->GetComponent<BoxCollider>();
      if (!box || !box->enabled || !o->ActiveInHierarchy()) continue;
      // Maps the unit box onto the collider: scaled to its size, moved to its centre, then placed
      // with the object.
      const Mat4 m = o->WorldMatrix() * Mat4::Translation(box->center) * Mat4::Scaling(box->size);
      Mat4 mi;
      if (!m.Inverse(mi)) continue;  // shrunk to nothing
      // The local direction must stay unnormalised, so that t is the world distance. For a box of
      // size 2 centred 10 ahead, the local origin is -5 and the step 0.5, so entry is at 4.5 / 0.5
      // = 9.
      const float t = RayUnitBox(mi.TransformPoint(origin), mi.TransformDirection(dir));
      if (t < 0) continue;
      const Vec3 point = origin + dir * t;
      hits.push_back({o->ref(), o->name(), point, t});
    }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
  return hits;
}

std::optional<Vec2> App::PressPoint(const Object& widget) const {
  if (fader_.IsFading()) return std::nullopt;
  return pk::PressPoint(Scenes(), ScreenSize(), widget);
}

std::optional<Vec2> App::WorldToScreen(Vec3 world) const {
  const Camera* cam = MainCamera();
  const Vec2 screen = ScreenSize();
  if (!cam || screen.x <= 0 || screen.y <= 0) return std::nullopt;
  const Mat4 viewProj = cam->ProjectionMatrix(screen.x / screen.y) * cam->ViewMatrix();
  const Mat4& m = viewProj;
  const float x = m(0, 0) * world.x + m(0, 1) * world.y + m(0, 2) * world.z + m(0, 3);
  const float y = m(1, 0) * world.x + m(1, 1) * world.y + m(1, 2) * world.z + m(1, 3);
  const float w = m(3, 0) * world.x + m(3, 1) * world.y + m(3, 2) * world.z + m(3, 3);
  // At or behind the camera plane the division would blow up or mirror the point. Points merely
  // off the screen are still returned, with coordinates outside its bounds.
  if (w <= 1e-6f) return std::nullopt;
  return Vec2{(x / w + 1) * 0.5f * screen.x, (y / w + 1) * 0.5f * screen.y};
}

// --- Pages ---

void App::OpenPage(std::string_view path) {
  const std::string base = backend_->PagesBase();
  if (base.empty()) {
    Log("pages: the game's pages are not installed; cannot open " + std::string(path));
    return;
  }
  backend_->OpenURL(PageURL(base, path));
}

// --- Log ---

void App::Log(const std::string& line) {
  // Added before trimming, so the newest line is kept and the oldest goes.
  log_.push_back(line);
  while (log_.size() > LOG_KEEP) log_.pop_front();
  backend_->WriteLog(line);
}

}  // namespace pk
