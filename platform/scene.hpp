#pragma once
// A scene: the objects it owns, its templates and its tween scheduler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.hpp"

namespace pk {

class App;
class Scene;
class TweenScheduler;

// Builds a scene's objects: camera, light, colliders, templates, canvas, directors.
using SceneBuilder = std::function<void(Scene&)>;
// Builds one object tree under `root` (which already has the template's name). Runs once for
// the template itself and once more for every copy, so that game components and button
// handlers are wired to the copy's own parts.
using TemplateBuilder = std::function<void(Object& root)>;

class Scene {
 public:
  Scene(App& app, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  App& app() const { return *app_; }
  TweenScheduler& Tweens() const { return *tweens_; }
  bool IsPersistent() const;

  // A new active object at the origin; under `parent` when given (local transform identity).
  Object& Create(std::string name, Object* parent = nullptr);
  // A new widget object: Create + a RectTransform.
  Object& CreateWidget(std::string name, Object& parent);

  // A prepared object that never runs, draws, collides or turns up in look-ups; copies of it
  // are made with Instantiate. Its built-in parts (transform, name, tag, active flag,
  // renderer, collider, body, widgets) may be changed at any time, and later copies follow.
  Object& CreateTemplate(std::string name, TemplateBuilder build);

  // A copy of a template (or of any object that was built by Create: its tree and built-in
  // parts only). Position and angles are world values; the copy is a root object.
  Object& Instantiate(const Object& original, Vec3 position, Euler euler);
  // A copy placed under `parent`; worldPositionStays false keeps the template's local layout.
  Object& Instantiate(const Object& original, Object* parent, bool worldPositionStays = false);

  // Root objects in creation order (templates excluded).
  const std::vector<Object*>& Roots() const { return roots_; }
  // Every live object in creation order, templates excluded.
  std::vector<Object*> AllObjects() const;
  Object* Find(const std::string& name) const;  // first active object with this name

 private:
  friend class App;
  friend class Object;
  Object& NewObject(std::string name, Object* parent, bool isTemplate);
  // Moving a tree between scenes (DontDestroyOnLoad, a parent in another scene).
  void Adopt(std::vector<std::unique_ptr<Object>> tree);
  std::vector<std::unique_ptr<Object>> Release(Object& root);
  void AwakeTree(Object& root);  // Awake for the tree's active components not yet awoken
  void AwakeAll();
  void Sync(const Object& from, Object& to);
  Object& CloneTree(const Object& from, Object* parent);
  void RemoveRoot(Object* o);
  void AddRoot(Object* o);
  void DestroyNow(Object& o);  // with children; OnDestroy for awoken components
  void DestroyAll();

  App* app_;
  std::string name_;
  std::vector<std::unique_ptr<Object>> owned_;  // every object, creation order
  std::vector<Object*> roots_;
  std::vector<std::pair<Object*, TemplateBuilder>> templates_;
  std::unique_ptr<TweenScheduler> tweens_;
  bool building_ = false;
};

}  // namespace pk
