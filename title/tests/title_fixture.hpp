#pragma once
// The title on the headless backend, as its tests start it and press its buttons.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/headless/headless.hpp"
#include "platform/save_store.hpp"
#include "shell/scene_flow.hpp"
#include "shell/sound_manager.hpp"
#include "title/title_scene.hpp"

namespace pk {

class TitleFixture : public ::testing::Test {
 protected:
  // The title on a new app, its save seeded first. The other two scenes stand in as empty
  // ones (these tests follow the title's side), the match unless one is given.
  void BootTitle(HeadlessOptions options, const std::function<void(SaveStore&)>& seed = {},
                 SceneBuilder mainScene = {}) {
    h = std::make_unique<HeadlessApp>(options);
    if (seed) seed(h->app().Save());
    const SceneBuilder empty = [](Scene& s) { BuildSoundManager(s); };
    h->app().RegisterScene(TITLE_SCENE, BuildTitleScene);
    h->app().RegisterScene(TUTORIAL_SCENE, empty);
    h->app().RegisterScene(MAIN_SCENE, mainScene ? mainScene : empty);
    h->app().Boot(TITLE_SCENE);
    h->Step();
    d = FindTitleSceneDirector(h->app().ActiveScene());
    ASSERT_NE(d, nullptr);
  }

  // Presses a button and runs the frame that takes the click.
  void Press(ObjectRef button) {
    ASSERT_TRUE(h->PressButton(button)) << (button ? button->name() : "(gone)");
    h->Step();
  }
  // Presses and waits for the panel change to finish.
  void PressAndSettle(ObjectRef button) {
    Press(button);
    h->StepSeconds(0.5f);
  }

  std::unique_ptr<HeadlessApp> h;
  TitleSceneDirector* d = nullptr;
};

}  // namespace pk
