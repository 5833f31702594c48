#pragma once
// "TitleScene": the first scene of the game. Register it with
// app.RegisterScene(TITLE_SCENE, BuildTitleScene).

#include "platform/scene.hpp"
#include "title/title_scene_director.hpp"

namespace pk {

// The sound manager (first, so it starts before the director), camera and light for the
// spinning die, the canvas with the four panels under the fading menu layer, and the director
// wired to every widget.
void BuildTitleScene(Scene& scene);

// The title director of a built "TitleScene", or null.
TitleSceneDirector* FindTitleSceneDirector(const Scene& scene);

}  // namespace pk
