#include "app/scenes.hpp"

#include "app/showcase_scene.hpp"
#include "platform/app.hpp"

namespace pk {

void RegisterScenes(App& app) {
  app.RegisterScene("ShowcaseScene", BuildShowcaseScene);
  // The game's scenes, as they land:
  //   app.RegisterScene("TitleScene", BuildTitleScene);
  //   app.RegisterScene("MainScene", BuildMainScene);
  //   app.RegisterScene("TutorialScene", BuildTutorialScene);
}

std::string FirstScene(const App& app) {
  return app.HasScene("TitleScene") ? "TitleScene" : "ShowcaseScene";
}

}  // namespace pk
