#pragma once
// The game's scenes by name, and the one way from one to the next.

#include "platform/math.hpp"

namespace pk {

class App;

inline constexpr const char* TITLE_SCENE = "TitleScene";
inline constexpr const char* MAIN_SCENE = "MainScene";
inline constexpr const char* TUTORIAL_SCENE = "TutorialScene";

// Every scene change fades through black at the same pace.
inline constexpr Colour SCENE_FADE_COLOUR{0, 0, 0, 1};
inline constexpr float SCENE_FADE_SPEED = 3;

// Fades out to black, loads `name`, fades back in.
void ChangeScene(App& app, const char* name);

}  // namespace pk
