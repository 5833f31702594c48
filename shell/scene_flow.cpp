/*
 * Hands scene changes to the app's fade with shared constants.
 */
#include "shell/scene_flow.hpp"

#include "platform/app.hpp"

namespace pk {

void ChangeScene(App& app, const char* name) {
  app.FadeToScene(name, SCENE_FADE_COLOUR, SCENE_FADE_SPEED);
}

}  // namespace pk
