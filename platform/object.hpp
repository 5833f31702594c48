#pragma once
// Scene objects, their handles and the component base class.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.hpp"

namespace pk {

class App;
class Component;
class Object;
class Scene;
class Tween;
class TweenScheduler;

// A handle to a scene object. It reads as empty once the object has been destroyed (at the end
// of the frame in which Destroy was asked for) or its scene unloaded. Fields that outlive a frame
// keep ObjectRefs, never Object pointers.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const Object& object);  // NOLINT: every object converts to its handle

  Object* get() const;         // nullptr when empty
  Object* operator->() const;  // aborts with a message when empty
  Object& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const ObjectRef&, const ObjectRef&) = default;

  // Identity, for maps and logs. Stays unique for the life of the process.
  std::uint32_t Index() const { return index_; }

 private:
  std::uint32_t index_ = 0;  // 0 is the empty handle
  std::uint32_t generation_ = 0;
};

// Local transform. Position in scene units, Euler angles in degrees applied z, then x, then y
// (the die's convention), scale per axis. For objects with a RectTransform (widgets) the
// position comes from the RectTransform; scale and angles still apply.
struct Transform {
  Vec3 localPosition{};
  Euler localEuler{};
  Vec3 localScale{1, 1, 1};
};

// Base of every component. The hooks run on the main thread:
//   Awake     once, when the object first exists active in a running scene (after the scene
//             builder returns, when Instantiate returns, or when a live active object gets it);
//   Start     once, before the component's first Update, in creation order across the scene;
//   Update    every frame while enabled and the object is active in the hierarchy;
//   OnPause / OnResume   when the application loses / regains the foreground;
//   OnQuit    when the application ends;
//   OnDestroy when the object is destroyed or its scene unloaded (only if Awake ran).
class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnPause() {}
  virtual void OnResume() {}
  virtual void OnQuit() {}
  virtual void OnDestroy() {}

  // Built-in parts (renderers, colliders, widgets) copy their data from the template's part
  // when an object is instantiated. Game components are made fresh by the template's builder.
  virtual void CopyStateFrom(const Component& /*templatePart*/) {}

  Object& object() const { return *object_; }
  ObjectRef ref() const;
  Scene& scene() const;
  App& app() const;
  // The scheduler of this object's scene.
  TweenScheduler& Tweens() const;

  // A timed routine owned by this component's object: waits `seconds`, then runs `then`.
  // It dies unrun with the object or its scene. Kill the returned handle to cancel it.
  Tween StartRoutine(float seconds, std::function<void()> then);

  bool enabled = true;

 private:
  friend class Object;
  friend class Scene;
  friend class App;
  Object* object_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  std::uint64_t order_ = 0;  // creation order across the process
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }

  bool activeSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  Transform transform;

  // World transform, walking the parents.
  Mat4 WorldMatrix() const;
  Vec3 Position() const;         // world position
  void SetPosition(Vec3 world);  // sets the local position that gives this world position

  // Parent and children; children keep their order (second child is Child(1)).
  ObjectRef parent() const;
  Object* Parent() const { return parent_; }
  // worldPositionStays false keeps the local transform (the dialog under `root`).
  void SetParent(Object* parent, bool worldPositionStays = true);
  std::size_t ChildCount() const { return children_.size(); }
  Object& Child(std::size_t i) const { return *children_.at(i); }
  const std::vector<Object*>& Children() const { return children_; }
  Object* FindChild(const std::string& name) const;       // direct children only
  Object* FindDescendant(const std::string& name) const;  // depth first, includes self

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {  // self first, then descendants depth first
    if (auto* t = GetComponent<T>()) return t;
    for (Object* child : children_)
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  Scene& scene() const { return *scene_; }
  App& app() const;
  TweenScheduler& Tweens() const;
  ObjectRef ref() const { return ObjectRef(*this); }

  // Marked objects go at the end of the frame, with their children.
  bool IsDestroying() const { return destroying_; }
  bool IsTemplate() const { return template_; }

 private:
  friend class Scene;
  friend class App;
  friend class ObjectRef;
  Object(Scene& scene, std::string name);
  void Attach(std::unique_ptr<Component> c);

  Scene* scene_;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool destroying_ = false;
  bool template_ = false;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
  std::uint64_t order_ = 0;
};

}  // namespace pk
