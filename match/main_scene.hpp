#pragma once
// "MainScene": the match. Register it with app.RegisterScene(MAIN_SCENE, BuildMainScene).

#include "platform/scene.hpp"
#include "shell/scene_flow.hpp"

namespace pk {

class GameSceneDirector;

// Camera over the board, light, background collider, the tile and dice templates, the dialog
// template, the sound manager, the canvas with every widget of the match, then the director
// wired to all of them. Runs unchanged on the headless backend.
void BuildMainScene(Scene& scene);

// The turn text's sizes: "TURN:30   FRIEND" against a friend far away is the longer line.
inline constexpr float TURN_FONT_SIZE = 84;
inline constexpr float FRIEND_TURN_FONT_SIZE = 72;

// The match director of a built "MainScene", or null.
GameSceneDirector* FindGameSceneDirector(const Scene& scene);

}  // namespace pk
