#pragma once
// "TutorialScene". Register it with app.RegisterScene(TUTORIAL_SCENE, BuildTutorialScene).

#include "platform/scene.hpp"
#include "tutorial/tutorial_scene_director.hpp"

namespace pk {

// The sound manager, camera over the board, light, backdrop, the tile and dice templates, the
// canvas with the page texts, arrows, tap hint, page button and back button, then the director.
void BuildTutorialScene(Scene& scene);

}  // namespace pk
