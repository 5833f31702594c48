#pragma once
// The application: scenes, the frame loop and the services every scene reaches.
//
// One frame, in this order:
//   1. poll input (touch / left button down this frame, its position, the back key), deliver
//      pause and resume, dispatch a click to the topmost button under the pointer;
//   2. advance the light physics, then the tweens (completions run here), then the fade;
//   3. Start the components that have not started (creation order), then every Update;
//   4. destroy the objects marked for it, then load a requested scene;
//   5. present (render; nothing in the headless backend).

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/backend.hpp"
#include "platform/fader.hpp"
#include "platform/math.hpp"
#include "platform/object.hpp"
#include "platform/physics.hpp"
#include "platform/save_store.hpp"
#include "platform/scene.hpp"

namespace pk {

class Camera;
class Random;

// The input of the current frame.
struct InputState {
  bool touchDown = false;  // a touch or left button went down this frame
  Vec2 touchPosition{};    // where (screen pixels from the lower-left corner)
  bool backKeyDown = false;
};

class App {
 public:
  explicit App(Backend& backend);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Backend& backend() const { return *backend_; }

  // Scenes.
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(const std::string& name) const;
  // Loads at once: the first scene, before the first frame.
  void Boot(const std::string& name);
  // Loads at the end of this frame, after the destructions.
  void LoadScene(const std::string& name);
  // Covers the screen with `colour` at `speed`, loads `name` behind it, uncovers.
  void FadeToScene(const std::string& name, Colour colour, float speed);
  SceneFader& Fader() { return fader_; }
  const SceneFader& Fader() const { return fader_; }

  Scene& ActiveScene() const { return *active_; }
  Scene& PersistentScene() const { return *persistent_; }
  bool HasActiveScene() const { return active_ != nullptr; }

  // Objects.
  void Destroy(ObjectRef object);
  // Moves the object's root (with its children) into the process-wide scene.
  void DontDestroyOnLoad(ObjectRef object);
  // First active object with the tag: the process-wide scene first, then the active scene,
  // each in creation order. Objects marked for destruction are still found until they go.
  Object* FindWithTag(const std::string& tag) const;
  std::vector<Object*> FindAllWithTag(const std::string& tag) const;

  // The frame loop.
  void RunFrame(float dt);  // one frame of dt seconds
  void Run();               // real loop until quit: frame time from the backend's clock
  bool IsRunning() const { return !quit_; }
  float DeltaTime() const { return deltaTime_; }
  double Time() const { return time_; }  // seconds since start
  std::uint64_t FrameCount() const { return frameCount_; }
  void SetTargetFrameRate(int fps);
  int TargetFrameRate() const { return targetFrameRate_; }
  static constexpr float MAX_DELTA_TIME = 1.0f / 3.0f;

  // Input of this frame.
  const InputState& Input() const { return input_; }

  // Camera, ray cast and projection (screen pixels from the lower-left corner).
  Camera* MainCamera() const;
  Vec2 ScreenSize() const;
  Rect SafeArea() const;
  // Every collider the ray from `screenPoint` through the main camera passes, nearest first.
  std::vector<RayHit> RaycastAll(Vec2 screenPoint) const;
  // Where a world point shows on the screen; nullopt behind the camera or without one.
  std::optional<Vec2> WorldToScreen(Vec3 world) const;
  // Where a press on a widget would land now (see pk::PressPoint); nothing while a scene fade
  // runs, since its cover takes every press.
  std::optional<Vec2> PressPoint(const Object& widget) const;

  // Services.
  Random& random() { return *random_; }
  WallTime Now() const { return backend_->Now(); }
  std::string SystemLanguage() const { return backend_->SystemLanguage(); }
  void OpenURL(const std::string& url) { backend_->OpenURL(url); }
  // Opens one of the game's own pages by its path from their folder ("/contact/"), wherever
  // the backend has them (pk::PageURL); without them, only a log line.
  void OpenPage(std::string_view path);
  void Quit();  // takes effect at the end of the frame (OnQuit runs then); in a page, only logs
  SaveStore& Save() { return *save_; }
  void ShowBanner(BannerPosition position = BannerPosition::Bottom) {
    backend_->ShowBanner(position);
  }
  void DestroyBanner() { backend_->DestroyBanner(); }

  // What the game keeps from scene to scene, one T per app: made from T's defaults on first use
  // (so every new app starts afresh) and gone with the app, after its scenes. The engine holds
  // it without knowing what it is.
  template <class T>
  T& Session();

  // Developer log: kept (the last LOG_KEEP lines) and passed to the backend.
  void Log(const std::string& line);
  const std::deque<std::string>& LogLines() const { return log_; }
  static constexpr std::size_t LOG_KEEP = 10000;

  // The scenes in update and draw order: the active scene, then the process-wide one.
  std::vector<const Scene*> Scenes() const;

  // Creation order for new objects and components (used by Scene).
  std::uint64_t NextOrder() { return ++order_; }

 private:
  void DoLoad(const std::string& name);
  void PollInput();
  void StartPending(Scene& scene);
  void UpdateAll();
  void ApplyDestructions();
  void Broadcast(void (Component::*hook)());
  void StepPhysics(Scene& scene, float dt);
  static std::vector<Component*> ComponentsInOrder(const std::vector<Scene*>& scenes);

  struct SessionSlot {
    virtual ~SessionSlot() = default;
  };
  template <class T>
  struct SessionOf final : SessionSlot {
    T value{};
  };

  Backend* backend_;
  std::map<std::type_index, std::unique_ptr<SessionSlot>> session_;
  std::map<std::string, SceneBuilder> builders_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::optional<std::string> pendingLoad_;
  SceneFader fader_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<SaveStore> save_;
  InputState input_;
  std::deque<std::string> log_;
  float deltaTime_ = 0;
  double time_ = 0;
  std::uint64_t frameCount_ = 0;
  std::uint64_t order_ = 0;
  int targetFrameRate_ = 60;
  bool quit_ = false;
  bool quitRequested_ = false;
};

template <class T>
T& App::Session() {
  std::unique_ptr<SessionSlot>& slot = session_[std::type_index(typeid(T))];
  if (!slot) slot = std::make_unique<SessionOf<T>>();
  return static_cast<SessionOf<T>&>(*slot).value;
}

}  // namespace pk
