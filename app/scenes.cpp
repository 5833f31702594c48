/*
 * Ties each scene name to the function that builds it, so registration has to come before App
 * boots a scene by name; FirstScene ignores its argument.
 */
#include "app/scenes.hpp"

#include "match/main_scene.hpp"
#include "platform/app.hpp"
#include "title/title_scene.hpp"
#include "title/title_scene_director.hpp"
#include "tutorial/tutorial_scene.hpp"
#include "tutorial/tutorial_scene_director.hpp"

namespace pk {

void RegisterScenes(App& app) {
  app.RegisterScene(TITLE_SCENE, BuildTitleScene);
  app.RegisterScene(MAIN_SCENE, BuildMainScene);
  app.RegisterScene(TUTORIAL_SCENE, BuildTutorialScene);
}

std::string FirstScene(const App&) { return TITLE_SCENE; }

}  // namespace pk
