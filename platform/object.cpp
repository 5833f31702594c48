/*
 * Objects form trees inside scenes, and handles to them stay valid to ask about after the object
 * has gone. Each object takes a registry slot when built and gives it back when destroyed; a
 * handle stores the slot's index and generation and is looked up again at each use. World
 * placement is worked out on demand by walking up the parents, and SetParent keeps child lists,
 * scene roots and scene ownership in step. Components reach scene, app and tweens through their
 * object.
 */
#include "platform/object.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/app.hpp"
#include "platform/scene.hpp"
#include "platform/tween.hpp"

namespace pk {

namespace {

// Every live object of the process, by index; a slot's generation moves on when its object
// goes, so old handles read as empty. Main thread only.
struct Registry {
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots{Slot{}};  // slot 0 is the empty handle
  std::vector<std::uint32_t> free;

  std::uint32_t Add(Object* o) {
    std::uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.push_back({});
    }
    slots[index].object = o;
    return index;
  }
  void Remove(std::uint32_t index) {
    slots[index].object = nullptr;
    // With slot 3 at generation 1, the object's handles hold (3, 1). After this the slot is at 2,
    // so they read as empty even when a new object takes slot 3.
    ++slots[index].generation;
    free.push_back(index);
  }
};

Registry& Objects() {
  static Registry registry;
  return registry;
}

}  // namespace

// --- ObjectRef ---

ObjectRef::ObjectRef(const Object& object)
    : index_(object.index_), generation_(object.generation_) {}

Object* ObjectRef::get() const {
  if (index_ == 0) return nullptr;
  const auto& slots = Objects().slots;
  // Checked before indexing, so an index beyond the table reads as empty too.
  if (index_ >= slots.size()) return nullptr;
  const auto& slot = slots[index_];
  return slot.generation == generation_ ? slot.object : nullptr;
}

Object* ObjectRef::operator->() const {
  Object* o = get();
  if (!o) {
    std::fprintf(stderr, "pk: use of an empty or destroyed object handle\n");
    std::abort();
  }
  return o;
}

// --- Component ---

ObjectRef Component::ref() const { return object_->ref(); }
Scene& Component::scene() const { return object_->scene(); }
App& Component::app() const { return object_->app(); }
TweenScheduler& Component::Tweens() const { return object_->Tweens(); }

Tween Component::StartRoutine(float seconds, std::function<void()> then) {
  return Tweens().Delay(seconds, std::move(then)).SetLink(ref());
}

// --- Object ---

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
  index_ = Objects().Add(this);
  // Read after Add, since a reused slot carries a generation already moved on.
  generation_ = Objects().slots[index_].generation;
}

Object::~Object() { Objects().Remove(index_); }

App& Object::app() const { return scene_->app(); }
TweenScheduler& Object::Tweens() const { return scene_->Tweens(); }

bool Object::ActiveInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  // Anything belonging to a template counts as inactive, whatever its flags say.
  return !template_;
}

void Object::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  // Components attached while the object was inactive have not had their Awake. An inactive parent
  // may still hold the tree back.
  if (active) scene_->AwakeTree(*this);
}

// Nothing is cached: each call multiplies up the whole chain of parents.
Mat4 Object::WorldMatrix() const {
  Mat4 local = Mat4::Trs(transform.localPosition, transform.localEuler, transform.localScale);
  return parent_ ? parent_->WorldMatrix() * local : local;
}

Vec3 Object::Position() const {
  return parent_ ? parent_->WorldMatrix().TransformPoint(transform.localPosition)
                 : transform.localPosition;
}

void Object::SetPosition(Vec3 world) {
  if (!parent_) {
    transform.localPosition = world;
    return;
  }
  Mat4 inv;
  // If a parent is scaled to zero on some axis, its matrix has no inverse and the position is left
  // as it was.
  if (parent_->WorldMatrix().Inverse(inv)) transform.localPosition = inv.TransformPoint(world);
}

ObjectRef Object::parent() const { return parent_ ? parent_->ref() : ObjectRef{}; }

void Object::SetParent(Object* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) return;  // never under one's own child
  // Taken before any link changes, because Position depends on the current parent.
  const Vec3 world = Position();
  if (parent_) {
    auto& siblings = parent_->children_;
    std::erase(siblings, this);
  } else {
    scene_->RemoveRoot(this);
  }
  if (parent && &parent->scene() != scene_) {
    // Moving into another scene's tree: that scene owns the object from now on.
    parent->scene().Adopt(scene_->Release(*this));
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    template_ = parent->template_;
  } else {
    scene_->AddRoot(this);
  }
  if (worldPositionStays) SetPosition(world);
}

Object* Object::FindChild(const std::string& name) const {
  for (Object* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

// Depth first, starting with the object itself; the first match in child order wins.
Object* Object::FindDescendant(const std::string& name) const {
  if (name_ == name) return const_cast<Object*>(this);
  for (Object* c : children_)
    if (Object* found = c->FindDescendant(name)) return found;
  return nullptr;
}

void Object::Attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  c->order_ = app().NextOrder();
  // Taken before the move, which leaves `c` null. It stays good if Awake attaches more components,
  // since the list holds pointers.
  Component& added = *c;
  components_.push_back(std::move(c));
  // While the scene is being built, or the object is inactive, Awake is held back and `awoken_`
  // stays unset.
  if (!scene_->building_ && ActiveInHierarchy()) {
    added.awoken_ = true;
    added.Awake();
  }
}

}  // namespace pk
