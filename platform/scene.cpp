/*
 * Keeps a scene's objects from creation through copying and waking to destruction. owned_ holds
 * the owning pointers, while roots_, templates_ and the parent and child links point into it, so a
 * change of ownership has to update those too. New objects come from NewObject; Instantiate makes
 * a copy with CloneTree, which takes over the original's state through Sync, and then wakes it
 * with AwakeTree. building_ holds that waking back while a copy is half made. DestroyNow takes out
 * one tree and DestroyAll the whole scene, both calling OnDestroy before the objects are freed.
 */
#include "platform/scene.hpp"

#include <algorithm>
#include <typeinfo>

#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"

namespace pk {

namespace {

// Built-in parts that a copy can be given even when no template builder made them.
template <class T>
bool TryCloneBuiltin(const Component& from, Object& to) {
  // The exact dynamic type is compared, so a class derived from T is not copied as a plain T
  // without its own data.
  if (typeid(from) != typeid(T)) return false;
  T& made = to.AddComponent<T>();
  made.CopyStateFrom(from);
  made.enabled = from.enabled;
  return true;
}

void CloneBuiltin(const Component& from, Object& to) {
  // The chain stops at the first type that fits, so at most one component is added. A type not
  // listed here, such as a game component, is left out without an error.
  TryCloneBuiltin<Camera>(from, to) || TryCloneBuiltin<Light>(from, to) ||
      TryCloneBuiltin<MeshRenderer>(from, to) || TryCloneBuiltin<BoxCollider>(from, to) ||
      TryCloneBuiltin<RigidBody>(from, to) || TryCloneBuiltin<Canvas>(from, to) ||
      TryCloneBuiltin<RectTransform>(from, to) || TryCloneBuiltin<Image>(from, to) ||
      TryCloneBuiltin<Text>(from, to) || TryCloneBuiltin<CanvasGroup>(from, to) ||
      TryCloneBuiltin<Button>(from, to) || TryCloneBuiltin<AudioSource>(from, to);
}

void CollectTree(Object& root, std::vector<Object*>& out) {
  // Parents come before their children; DestroyNow walks this order backwards.
  out.push_back(&root);
  for (Object* c : root.Children()) CollectTree(*c, out);
}

}  // namespace

// The scheduler gets a reference to a scene still under construction. The object lists are
// declared before tweens_, so they already exist at that point.
Scene::Scene(App& app, std::string name)
    : app_(&app), name_(std::move(name)), tweens_(std::make_unique<TweenScheduler>(*this)) {}

// tweens_ is declared after owned_ and would be destroyed first, so the objects are cleared here
// while the scheduler still exists.
Scene::~Scene() { DestroyAll(); }

bool Scene::IsPersistent() const { return &app_->PersistentScene() == this; }

Object& Scene::NewObject(std::string name, Object* parent, bool isTemplate) {
  auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  Object& o = *owned;
  o.order_ = app_->NextOrder();
  // The flag passes down from the parent, so a builder can use plain Create under a template root
  // and the children become template parts as well.
  o.template_ = isTemplate || (parent && parent->template_);
  owned_.push_back(std::move(owned));
  if (parent) {
    // A parent in another scene takes the object into its own scene.
    if (&parent->scene() != this) {
      // Release finds the object because it is already in owned_. The parent links are made after
      // the move, and from here on the object belongs to the parent's scene.
      parent->scene().Adopt(Release(o));
    }
    o.parent_ = parent;
    parent->children_.push_back(&o);
  } else if (!o.template_) {
    // Templates stay out of roots_, which keeps AwakeAll from reaching them.
    roots_.push_back(&o);
  }
  return o;
}

Object& Scene::Create(std::string name, Object* parent) {
  return NewObject(std::move(name), parent, false);
}

Object& Scene::CreateWidget(std::string name, Object& parent) {
  Object& o = NewObject(std::move(name), &parent, false);
  o.AddComponent<RectTransform>();
  return o;
}

Object& Scene::CreateTemplate(std::string name, TemplateBuilder build) {
  Object& root = NewObject(std::move(name), nullptr, true);
  if (build) build(root);
  // The builder is moved only after the call above has used it. CloneTree finds it again by the
  // root's address.
  templates_.emplace_back(&root, std::move(build));
  return root;
}

// Overwrites `to` with the state of `from`, down the whole tree. Children pair up by position, so
// a template's builder has to make them in the same order each time.
void Scene::Sync(const Object& from, Object& to) {
  to.name_ = from.name_;
  to.tag_ = from.tag_;
  to.active_ = from.active_;
  to.transform = from.transform;
  // Components pair up by type and by their rank among components of that type.
  std::vector<bool> used(to.components_.size(), false);
  for (const auto& fc : from.components_) {
    bool matched = false;
    const Component& source = *fc;
    for (std::size_t i = 0; i < to.components_.size(); ++i) {
      const Component& candidate = *to.components_[i];
      if (used[i] || typeid(candidate) != typeid(source)) continue;
      used[i] = true;
      to.components_[i]->CopyStateFrom(*fc);
      to.components_[i]->enabled = fc->enabled;
      matched = true;
      break;
    }
    if (!matched) CloneBuiltin(*fc, to);
  }
  for (std::size_t i = 0; i < from.children_.size(); ++i) {
    // Each missing child is appended by CloneTree, so to.children_ grows in step with i and the
    // order is kept. Surplus children of `to` are left alone.
    if (i < to.children_.size())
      Sync(*from.children_[i], *to.children_[i]);
    else
      CloneTree(*from.children_[i], &to);
  }
}

Object& Scene::CloneTree(const Object& from, Object* parent) {
  Object& o = NewObject(from.name_, parent, false);
  for (const auto& tb : templates_)
    if (tb.first == &from && tb.second) tb.second(o);
  // Sync comes after the builder, so changes made to the template since it was built win over what
  // the builder has just set.
  Sync(from, o);
  return o;
}

Object& Scene::Instantiate(const Object& original, Vec3 position, Euler euler) {
  // The earlier value is put back rather than false, because a builder may itself call Instantiate
  // while an outer copy is still being made.
  const bool wasBuilding = building_;
  building_ = true;  // no Awake until the copy is complete
  Object& o = CloneTree(original, nullptr);
  building_ = wasBuilding;
  o.transform.localPosition = position;
  o.transform.localEuler = euler;
  if (!building_) AwakeTree(o);
  return o;
}

Object& Scene::Instantiate(const Object& original, Object* parent, bool worldPositionStays) {
  const bool wasBuilding = building_;
  building_ = true;
  Object& o = CloneTree(original, nullptr);
  building_ = wasBuilding;
  if (parent) o.SetParent(parent, worldPositionStays);
  // SetParent may have moved the copy into another scene, so its present scene decides about
  // waking it.
  if (!o.scene().building_) o.scene().AwakeTree(o);
  return o;
}

std::vector<Object*> Scene::AllObjects() const {
  std::vector<Object*> out;
  out.reserve(owned_.size());
  for (const auto& o : owned_)
    if (!o->template_) out.push_back(o.get());
  return out;
}

Object* Scene::Find(const std::string& name) const {
  for (const auto& o : owned_)
    if (!o->template_ && o->name_ == name && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

void Scene::AwakeTree(Object& root) {
  if (building_ || !root.ActiveInHierarchy()) return;
  std::vector<Object*> tree;
  CollectTree(root, tree);
  // Components are gathered first and called later, since an Awake may add objects or components
  // and upset the lists being walked.
  std::vector<Component*> pending;
  for (Object* o : tree) {
    if (!o->ActiveInHierarchy()) continue;
    for (auto& c : o->components_)
      if (!c->awoken_) pending.push_back(c.get());
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  for (Component* c : pending) {
    if (c->awoken_) continue;
    // Set before the call, so a nested AwakeTree cannot run the same Awake twice.
    c->awoken_ = true;
    c->Awake();
  }
}

void Scene::AwakeAll() {
  // Walks a copy, because an Awake may create or remove root objects.
  std::vector<Object*> roots = roots_;
  for (Object* r : roots) AwakeTree(*r);
}

void Scene::RemoveRoot(Object* o) { std::erase(roots_, o); }

void Scene::AddRoot(Object* o) {
  if (!o->template_ && std::find(roots_.begin(), roots_.end(), o) == roots_.end())
    roots_.push_back(o);
}

// Only ownership moves here: the objects' scene_ still names this scene until Adopt changes it.
std::vector<std::unique_ptr<Object>> Scene::Release(Object& root) {
  std::vector<Object*> tree;
  CollectTree(root, tree);
  std::vector<std::unique_ptr<Object>> out;
  for (Object* o : tree) {
    auto it =
        std::find_if(owned_.begin(), owned_.end(), [o](const auto& p) { return p.get() == o; });
    if (it == owned_.end()) continue;
    out.push_back(std::move(*it));
    owned_.erase(it);
  }
  RemoveRoot(&root);
  return out;
}

void Scene::Adopt(std::vector<std::unique_ptr<Object>> tree) {
  for (auto& o : tree) {
    o->scene_ = this;
    owned_.push_back(std::move(o));
  }
  // Keep creation order, so Start and Update orders stay those of creation.
  std::stable_sort(owned_.begin(), owned_.end(),
                   [](const auto& a, const auto& b) { return a->order_ < b->order_; });
}

void Scene::DestroyNow(Object& root) {
  std::vector<Object*> tree;
  CollectTree(root, tree);
  // The whole tree is flagged before any callback, so an OnDestroy that looks at a relative
  // already finds it marked.
  for (Object* o : tree) o->destroying_ = true;
  for (Object* o : tree) {
    // Tweens of any scene may drive or be linked to it.
    tweens_->KillFor(*o);
    if (this != &app_->PersistentScene()) app_->PersistentScene().Tweens().KillFor(*o);
    if (app_->HasActiveScene() && this != &app_->ActiveScene())
      app_->ActiveScene().Tweens().KillFor(*o);
  }
  // The tree is still linked and owned here, so OnDestroy can reach relatives.
  for (Object* o : tree)
    for (auto& c : o->components_)
      if (c->awoken_) c->OnDestroy();
  if (root.parent_)
    std::erase(root.parent_->children_, &root);
  else
    RemoveRoot(&root);
  // Builders are looked up by address; an entry left behind could match a later object allocated
  // at the same place.
  std::erase_if(templates_, [&](const auto& t) {
    return std::find(tree.begin(), tree.end(), t.first) != tree.end();
  });
  // Children go before their parents so no object outlives the one it hangs under.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    Object* o = *it;
    std::erase_if(owned_, [o](const auto& p) { return p.get() == o; });
  }
}

void Scene::DestroyAll() {
  tweens_->KillAll();
  for (auto& o : owned_) o->destroying_ = true;
  for (auto& o : owned_)
    for (auto& c : o->components_)
      if (c->awoken_) c->OnDestroy();
  tweens_->KillAll();  // anything OnDestroy started
  roots_.clear();
  templates_.clear();
  while (!owned_.empty()) owned_.pop_back();
}

}  // namespace pk
