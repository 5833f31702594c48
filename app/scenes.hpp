#pragma once
// The scenes the game knows by name, and the one it opens on.

#include <string>

namespace pk {

class App;

void RegisterScenes(App& app);
// "TitleScene": the game always opens on the title.
std::string FirstScene(const App& app);

}  // namespace pk
