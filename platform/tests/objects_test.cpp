/*
 * Pins down the life cycle of scenes, objects and components by running a HeadlessApp frame by
 * frame. A test typically registers a scene builder, boots it, steps, and compares the hooks
 * called or the state of handles with what it expects. Journal components share one vector per
 * test, so the order of its entries is the order of the hooks across objects. Destroy, LoadScene
 * and Quit are requests that a frame carries out, which is why a Step stands between such a call
 * and the check of its effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/render.hpp"
#include "platform/tween.hpp"

namespace pk {
namespace {

// Writes every hook it sees into a shared journal.
struct Journal : Component {
  std::vector<std::string>* out = nullptr;
  std::string id;
  Journal(std::vector<std::string>* o, std::string i) : out(o), id(std::move(i)) {}
  void Awake() override { out->push_back(id + ".Awake"); }
  void Start() override { out->push_back(id + ".Start"); }
  void Update() override { out->push_back(id + ".Update"); }
  void OnPause() override { out->push_back(id + ".OnPause"); }
  void OnResume() override { out->push_back(id + ".OnResume"); }
  void OnQuit() override { out->push_back(id + ".OnQuit"); }
  void OnDestroy() override { out->push_back(id + ".OnDestroy"); }
};

// Keeps the entries' order, so the result still shows which object's hook came first.
std::vector<std::string> Only(const std::vector<std::string>& all, const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& s : all)
    if (s.ends_with(suffix)) out.push_back(s);
  return out;
}

TEST(Objects, HandleReadsEmptyOnlyAfterTheFrameOfDestruction) {
  HeadlessApp h;
  ObjectRef ref;
  struct Killer : Component {
    ObjectRef victim;
    bool done = false;
    bool seenAliveAfterDestroy = false;
    void Update() override {
      if (!done) {
        object().app().Destroy(victim);
        // Read within the same Update as the Destroy call: the handle must still reach the object
        // until the frame is over.
        seenAliveAfterDestroy = static_cast<bool>(victim);
        done = true;
      }
    }
  };
  Killer* killer = nullptr;
  h.app().RegisterScene("S", [&](Scene& s) {
    ref = s.Create("victim").ref();
    killer = &s.Create("killer").AddComponent<Killer>();
    killer->victim = ref;
  });
  h.app().Boot("S");
  EXPECT_TRUE(ref);
  h.Step();
  EXPECT_TRUE(killer->seenAliveAfterDestroy);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(h.app().ActiveScene().Find("victim"), nullptr);
}

TEST(Objects, HandleOfADestroyedObjectStaysEmptyWhenItsSlotIsReused) {
  HeadlessApp h;
  h.app().RegisterScene("S", [](Scene&) {});
  h.app().Boot("S");
  ObjectRef old = h.app().ActiveScene().Create("a").ref();
  h.app().Destroy(old);
  h.Step();
  // Created straight after the removal, when the slot of "a" is free to be taken again. The old
  // handle must neither come alive on the new object nor compare equal to its handle.
  ObjectRef fresh = h.app().ActiveScene().Create("b").ref();
  EXPECT_FALSE(old);
  EXPECT_TRUE(fresh);
  EXPECT_NE(old, fresh);
}

TEST(Objects, AwakeAndStartFollowCreationOrderAndStartPrecedesFirstUpdate) {
  std::vector<std::string> log;  // outlives the app, whose teardown still writes to it
  HeadlessApp h;
  h.app().RegisterScene("S", [&](Scene& s) {
    s.Create("sound").AddComponent<Journal>(&log, "sound");
    s.Create("director").AddComponent<Journal>(&log, "director");
    Object& off = s.Create("off");
    off.AddComponent<Journal>(&log, "off");
    // Switched off while the scene is still being built, so no hook of this object may show up in
    // the journal after Boot.
    off.SetActive(false);
  });
  h.app().Boot("S");
  // Boot alone wakes and starts the objects, with no Step needed, and every Awake comes before the
  // first Start.
  EXPECT_EQ(log, (std::vector<std::string>{"sound.Awake", "director.Awake", "sound.Start",
                                           "director.Start"}));
  h.Step();
  EXPECT_EQ(Only(log, ".Update"), (std::vector<std::string>{"sound.Update", "director.Update"}));
  // An inactive object wakes and starts when shown, then updates.
  log.clear();
  // Index 2 is "off", the third object created. SetActive wakes it on the spot, while its Start
  // waits for the next frame.
  h.app().ActiveScene().AllObjects()[2]->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"off.Awake"}));
  h.Step();
  // The late Start comes before all the updates of its frame, yet the object's own Update keeps
  // its place in creation order, last.
  EXPECT_EQ(log, (std::vector<std::string>{"off.Awake", "off.Start", "sound.Update",
                                           "director.Update", "off.Update"}));
}

TEST(Objects, ObjectCreatedDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
  std::vector<std::string> log;  // outlives the app, whose teardown still writes to it
  HeadlessApp h;
  struct Spawner : Component {
    std::vector<std::string>* log;
    bool spawned = false;
    explicit Spawner(std::vector<std::string>* l) : log(l) {}
    void Update() override {
      // Update runs each frame; without this guard the second Step would create another child and
      // add a second "child.Awake".
      if (spawned) return;
      spawned = true;
      scene().Create("child").AddComponent<Journal>(log, "child");
    }
  };
  h.app().RegisterScene("S", [&](Scene& s) { s.Create("spawner").AddComponent<Spawner>(&log); });
  h.app().Boot("S");
  h.Step();
  // The child wakes during the creating frame but neither starts nor updates in it.
  EXPECT_EQ(log, (std::vector<std::string>{"child.Awake"}));
  h.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"child.Awake", "child.Start", "child.Update"}));
}

TEST(Objects, SceneLoadAppliesAtEndOfFrameAfterDestructions) {
  std::vector<std::string> log;  // outlives the app, whose teardown still writes to it
  HeadlessApp h;
  struct Leaver : Component {
    std::vector<std::string>* log;
    ObjectRef other;
    explicit Leaver(std::vector<std::string>* l) : log(l) {}
    void Update() override {
      log->push_back("A.Update");
      app().Destroy(other);
      app().LoadScene("B");
      // Written after LoadScene has returned, to show that the call leaves the running scene in
      // place for the rest of the Update.
      log->push_back(std::string("still A: ") + scene().name());
    }
  };
  h.app().RegisterScene("A", [&](Scene& s) {
    Object& other = s.Create("other");
    other.AddComponent<Journal>(&log, "other");
    s.Create("leaver").AddComponent<Leaver>(&log).other = other;
  });
  h.app().RegisterScene("B", [&](Scene& s) { s.Create("b").AddComponent<Journal>(&log, "b"); });
  h.app().Boot("A");
  // Drops the entries from booting A, so that the comparison covers exactly one frame.
  log.clear();
  h.Step();
  // The doomed object still gets its Update, as it was created before the leaver, and is destroyed
  // once although its scene goes away too. B wakes and starts within the same step but has no
  // Update yet.
  EXPECT_EQ(log, (std::vector<std::string>{"other.Update", "A.Update", "still A: A",
                                           "other.OnDestroy", "b.Awake", "b.Start"}));
  EXPECT_EQ(h.app().ActiveScene().name(), "B");
}

// The sound manager pattern: a later copy finds the survivor by tag and removes itself.
struct Keeper : Component {
  static inline Keeper* sm = nullptr;
  void Start() override {
    Object* found = app().FindWithTag("SoundManager");
    // Only the copy that is not the one found removes itself. Both then point sm at the component
    // of the one found, so a duplicate never replaces the survivor there.
    if (found && found != &object()) app().Destroy(ref());
    sm = found->GetComponent<Keeper>();
    app().DontDestroyOnLoad(ref());
  }
};

TEST(Objects, DontDestroyOnLoadKeepsTheObjectAndFindWithTagPrefersTheSurvivor) {
  HeadlessApp h;
  // A static outlives a single test, so a pointer left from an earlier run must not pass for this
  // one's.
  Keeper::sm = nullptr;
  auto build = [](Scene& s) {
    Object& o = s.Create("SoundManager");
    o.SetTag("SoundManager");
    o.AddComponent<Keeper>();
  };
  h.app().RegisterScene("Title", build);
  // Main builds no sound manager, so one found there can only have been carried over from Title.
  h.app().RegisterScene("Main", [](Scene& s) { s.Create("board"); });
  h.app().Boot("Title");
  Keeper* first = Keeper::sm;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->scene().IsPersistent());
  h.app().LoadScene("Main");
  h.Step();
  EXPECT_EQ(h.app().FindWithTag("SoundManager"), &first->object());
  // Going back to Title runs its builder again and makes a second manager, whose Start has to find
  // the first and give way. After that one step a single tagged object is left.
  h.app().LoadScene("Title");
  h.Step();
  EXPECT_EQ(Keeper::sm, first);
  EXPECT_EQ(h.app().FindAllWithTag("SoundManager").size(), 1u);
}

TEST(Objects, HierarchyActiveFlagsAndWorldPosition) {
  HeadlessApp h;
  h.app().RegisterScene("S", [](Scene&) {});
  h.app().Boot("S");
  Scene& s = h.app().ActiveScene();
  Object& parent = s.Create("panel");
  Object& a = s.Create("first", &parent);
  Object& b = s.Create("second", &parent);
  parent.transform.localPosition = {1, 2, 3};
  parent.transform.localEuler = {0, 90, 0};
  b.transform.localPosition = {0, 0, 1};
  EXPECT_EQ(&parent.Child(1), &b);
  // The parent's turn takes the local (0, 0, 1) to (1, 0, 0); adding the parent's position (1, 2,
  // 3) gives (2, 2, 3).
  const Vec3 w = b.Position();
  EXPECT_NEAR(w.x, 2, 1e-5);  // Ry(90) takes +z to +x
  EXPECT_NEAR(w.y, 2, 1e-5);
  EXPECT_NEAR(w.z, 3, 1e-5);
  // SetPosition takes a world position, so the parent's transform has to be undone: the local
  // position that lands on the origin here is (3, -2, -1).
  b.SetPosition({0, 0, 0});
  EXPECT_NEAR(b.Position().x, 0, 1e-5);
  parent.SetActive(false);
  // Hiding the parent leaves the child's own flag alone; only the state worked out through its
  // ancestors changes. That lets a child hidden by itself stay hidden when the parent is shown
  // again.
  EXPECT_TRUE(a.activeSelf());
  EXPECT_FALSE(a.ActiveInHierarchy());
  // Destroying the parent takes the children along.
  parent.SetActive(true);
  // The reference `a` must not be used once the object is gone, so a handle is taken beforehand to
  // ask about it.
  ObjectRef child = a;
  h.app().Destroy(parent);
  h.Step();
  EXPECT_FALSE(child);
}

TEST(Objects, TemplateCopiesAreWiredToThemselvesAndFollowTemplateChanges) {
  HeadlessApp h;
  struct Wired : Component {
    ObjectRef label;
    int clicks = 0;
  };
  Object* tmpl = nullptr;
  h.app().RegisterScene("S", [&](Scene& s) {
    tmpl = &s.CreateTemplate("DiceWhite", [](Object& o) {
      o.AddComponent<MeshRenderer>().material = Material::DotDiceWhite;
      Object& label = o.scene().Create("label", &o);
      o.AddComponent<Wired>().label = label;
    });
  });
  h.app().Boot("S");
  Scene& s = h.app().ActiveScene();
  EXPECT_TRUE(s.AllObjects().empty());  // a template is not part of the scene's life
  // Material and scale are changed after the template was built, to values its builder never set,
  // so the checks below fail if a copy shows only the builder's state.
  tmpl->GetComponent<MeshRenderer>()->material = Material::NumberDiceWhite;
  tmpl->transform.localScale = {0.5f, 0.5f, 0.5f};
  // Position and rotation come from these arguments, while the scale is taken from the template.
  Object& copy = s.Instantiate(*tmpl, {1, 1, 1}, {0, 0, 90});
  EXPECT_EQ(copy.name(), "DiceWhite");
  EXPECT_EQ(copy.GetComponent<MeshRenderer>()->material, Material::NumberDiceWhite);
  EXPECT_EQ(copy.transform.localScale, (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(copy.transform.localPosition, (Vec3{1, 1, 1}));
  EXPECT_EQ(copy.transform.localEuler, (Euler{0, 0, 90}));
  // The handle must lead to the copy's own child; a plain copy of the field would still point at
  // the template's label.
  EXPECT_EQ(copy.GetComponent<Wired>()->label.get(), &copy.Child(0));
  EXPECT_TRUE(copy.ActiveInHierarchy());
}

TEST(Objects, PauseResumeAndQuitReachComponents) {
  std::vector<std::string> log;  // outlives the app, whose teardown still writes to it
  HeadlessApp h;
  h.app().RegisterScene("S", [&](Scene& s) { s.Create("d").AddComponent<Journal>(&log, "d"); });
  h.app().Boot("S");
  h.Pause();
  h.Step();
  h.Resume();
  h.Step();
  h.app().Quit();
  // Quit only asks: the app counts as running until the next frame has ended it.
  EXPECT_TRUE(h.app().IsRunning());
  h.Step();
  EXPECT_FALSE(h.app().IsRunning());
  std::vector<std::string> focus;
  // Leaves out Awake, Start and Update. OnDestroy would pass this filter too, so the list also
  // shows that quitting has destroyed nothing by this point.
  for (const auto& e : log)
    if (e.find(".On") != std::string::npos) focus.push_back(e);
  EXPECT_EQ(focus, (std::vector<std::string>{"d.OnPause", "d.OnResume", "d.OnQuit"}));
  const int frames = h.backend().presentedFrames;
  h.Step();
  EXPECT_EQ(h.backend().presentedFrames, frames);  // no frames after quitting
}

TEST(Objects, InAPageQuittingOnlyLogs) {
  std::vector<std::string> log;
  HeadlessOptions page;
  // Stands for a browser page, where the program cannot end itself.
  page.canQuit = false;
  HeadlessApp h(page);
  h.app().RegisterScene("S", [&](Scene& s) { s.Create("d").AddComponent<Journal>(&log, "d"); });
  h.app().Boot("S");
  h.app().Quit();
  // Two frames, so that a quit put off by one frame would still be noticed.
  h.Step();
  h.Step();
  EXPECT_TRUE(h.app().IsRunning());
  EXPECT_TRUE(h.LogContains("quit: nothing to end in a page; the game goes on"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "d.OnQuit"), 0);
}

TEST(Objects, RoutineDiesWithItsObject) {
  HeadlessApp h;
  int ran = 0;
  struct Owner : Component {};
  h.app().RegisterScene("S", [](Scene&) {});
  h.app().Boot("S");
  Scene& s = h.app().ActiveScene();
  Owner& kept = s.Create("kept").AddComponent<Owner>();
  Owner& gone = s.Create("gone").AddComponent<Owner>();
  kept.StartRoutine(1.0f, [&] { ran += 1; });
  // The different amounts tell the routines apart: 1 means only the kept one ran, 10 only the
  // other, 11 both.
  gone.StartRoutine(1.0f, [&] { ran += 10; });
  h.app().Destroy(gone.object());
  // Stops just short of the one second delay; the next 0.1 s carries the time past it, to about
  // 1.05 s.
  h.StepSeconds(0.95f);
  EXPECT_EQ(ran, 0);
  h.StepSeconds(0.1f);
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace pk

namespace pk {
namespace {

TEST(Objects, CopyUnderAParentKeepsItsOwnLocalLayout) {
  HeadlessApp h;
  h.app().RegisterScene("S", [](Scene&) {});
  h.app().Boot("S");
  Scene& s = h.app().ActiveScene();
  Object& root = s.Create("root");
  root.transform.localPosition = {100, 200, 0};
  Object& dialog = s.CreateTemplate("Dialog", [](Object& o) { o.SetTag("Dialog"); });
  dialog.transform.localPosition = {5, 6, 0};
  EXPECT_EQ(h.app().FindWithTag("Dialog"), nullptr);  // templates are never found
  // With false the template's position is kept as local to the new parent, not as a place in the
  // world: (5, 6, 0) under a root at (100, 200, 0) ends up at (105, 206, 0).
  Object& copy = s.Instantiate(dialog, &root, false);
  EXPECT_EQ(copy.Parent(), &root);
  EXPECT_EQ(copy.transform.localPosition, (Vec3{5, 6, 0}));
  EXPECT_EQ(copy.Position(), (Vec3{105, 206, 0}));
  EXPECT_EQ(h.app().FindWithTag("Dialog"), &copy);
  EXPECT_EQ(root.ChildCount(), 1u);
}

TEST(Objects, TweensOfTheProcessWideSceneOutliveSceneLoads) {
  HeadlessApp h;
  h.app().RegisterScene("A", [](Scene&) {});
  h.app().RegisterScene("B", [](Scene&) {});
  h.app().Boot("A");
  Object& keep = h.app().ActiveScene().Create("keep");
  // Moved before the tween starts, so the tween is begun on an object already in the persistent
  // scene.
  h.app().DontDestroyOnLoad(keep);
  int done = 0;
  keep.Tweens().MoveX(keep, 1, 0.5f).OnComplete([&] { ++done; });
  h.app().LoadScene("B");
  // Longer than the tween's 0.5 s, nearly all of which runs after the load of B was requested.
  h.StepSeconds(0.6f);
  EXPECT_EQ(done, 1);
  // Compared exactly: a finished tween must land on its target, not merely close to it.
  EXPECT_EQ(keep.Position().x, 1);
  EXPECT_EQ(&keep.scene(), &h.app().PersistentScene());
}

}  // namespace
}  // namespace pk

namespace pk {
namespace {

// Remembers what its fields held when Awake ran.
struct WiredAtAwake : Component {
  ObjectRef label;
  int setting = 0;
  bool labelAtAwake = false;
  // No test sets -1, so finding it afterwards would mean that Awake never ran.
  int settingAtAwake = -1;
  void Awake() override {
    labelAtAwake = static_cast<bool>(label);
    settingAtAwake = setting;
  }
};

TEST(Objects, AwakeSeesWhatTheBuilderWired) {
  HeadlessApp h;
  WiredAtAwake* built = nullptr;
  Object* tmpl = nullptr;
  h.app().RegisterScene("S", [&](Scene& s) {
    tmpl = &s.CreateTemplate("dialog", [](Object& o) {
      auto& w = o.AddComponent<WiredAtAwake>();
      // Set after AddComponent has returned, so an Awake run inside that call would find the label
      // empty and the setting 0.
      w.label = o.scene().Create("textDialog", &o);
      w.setting = 7;
    });
    // Copies made by the builder, and the builder's own components, wake after it returns.
    built = s.Instantiate(*tmpl, {0, 0, 0}, {}).GetComponent<WiredAtAwake>();
    // Replaces the template's 7 after Instantiate has returned. Awake seeing 3 proves that it
    // waited for the scene's builder to finish.
    built->setting = 3;
  });
  h.app().Boot("S");
  EXPECT_TRUE(built->labelAtAwake);
  EXPECT_EQ(built->settingAtAwake, 3);
  // Outside a builder there is nothing to wait for: the copy has woken by the time Instantiate
  // returns, with no Step, and already holds the template's label and its 7.
  auto* later =
      h.app().ActiveScene().Instantiate(*tmpl, {0, 0, 0}, {}).GetComponent<WiredAtAwake>();
  EXPECT_TRUE(later->labelAtAwake);
  EXPECT_EQ(later->settingAtAwake, 7);
}

}  // namespace
}  // namespace pk
