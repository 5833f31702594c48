#pragma once
// A small scene that shows everything the renderer draws: the board with a cyan and a magenta
// range, ten dice in the four materials, texts in English and Japanese, a button, the banner.
// Not part of the game's flow; pipkings-shot can open it by name.

namespace pk {

class Scene;

void BuildShowcaseScene(Scene& s);

}  // namespace pk
