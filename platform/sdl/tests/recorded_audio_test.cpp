// The game's own sound as a player hears it: SDL's disk audio driver records everything the
// mixer sends to the device while a title button is pressed at a volume setting.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/save_store.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/sdl/offscreen_shots.hpp"
#include "platform/sdl/sdl_audio.hpp"
#include "platform/sdl/tests/render_fixture.hpp"
#include "platform/widgets.hpp"
#include "shell/sound_manager.hpp"
#include "title/title_scene.hpp"

namespace pk::test {
namespace {

namespace fs = std::filesystem;

struct Setting {
  const char* name;
  float soundValue;   // as saved
  const char* shown;  // as the configuration panel reads it
};

// The loudest sample of a recording (16-bit stereo as the mixer opens the device), in 0..1.
float RecordedPeak(const fs::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  int peak = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t s;
    std::memcpy(&s, bytes.data() + i, 2);
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  return static_cast<float>(peak) / 32768.0f;
}

class RecordedAudioTest : public ::testing::TestWithParam<Setting> {};

TEST_P(RecordedAudioTest, AButtonIsHeardAtATenthOfTheSettingOfFullScale) {
  const Setting c = GetParam();
  // Of this run alone: other checkouts may run the tests on the same machine at once.
  const ScratchFolder dir{"pipkings-recorded-" + std::string(c.name)};
  const fs::path raw = dir.path() / "out.raw";
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);

  std::string shown;
  AudioClip played;
  {
    SdlOptions options = TestOptions();
    options.audio = true;
    options.saveFolder = dir.path() / "save";
    SdlBackend backend(options);
    KeepGlDriversLoaded();
    ASSERT_FALSE(backend.audio().Silent()) << "the disk audio driver did not open";
    App app(backend);
    app.RegisterScene(TITLE_SCENE, BuildTitleScene);
    app.Save().SaveFloat("SoundValue", c.soundValue);
    app.Boot(TITLE_SCENE);
    for (int i = 0; i < 90; ++i) app.RunFrame(1.0f / 60.0f);  // the title has faded in

    TitleSceneDirector& title = *FindTitleSceneDirector(app.ActiveScene());
    const auto centre = PressPoint(app.Scenes(), app.ScreenSize(), *title.buttonConfig);
    ASSERT_TRUE(centre.has_value());
    ASSERT_EQ(HitTestUi(app.Scenes(), app.ScreenSize(), *centre).button,
              title.buttonConfig->GetComponent<Button>());
    PushClick(static_cast<int>(centre->x), static_cast<int>(app.ScreenSize().y - centre->y));

    // The mixer plays in real time: run frames until both channels have played out.
    const SoundManager& sound = SoundManager::sm(app);
    const Uint64 deadline = SDL_GetTicks64() + 5000;
    app.RunFrame(1.0f / 60.0f);
    while ((sound.seAudioSource1->IsPlaying() || sound.seAudioSource2->IsPlaying()) &&
           SDL_GetTicks64() < deadline) {
      SDL_Delay(10);
      app.RunFrame(1.0f / 60.0f);
    }
    for (int i = 0; i < 30; ++i) app.RunFrame(1.0f / 60.0f);  // the panel has changed
    played = sound.seAudioSource1->LastClip();
    shown = title.textSound->GetComponent<Text>()->text;
  }  // closing the device writes out the last of the recording

  EXPECT_EQ(played, clips::Blip);  // the button was heard, also when silent
  EXPECT_EQ(shown, c.shown);
  const float peak = RecordedPeak(raw);
  ASSERT_GT(fs::file_size(raw), 0u);
  if (c.soundValue == 0) {
    EXPECT_EQ(peak, 0.0f) << "heard at " << 20 * std::log10(peak) << " dBFS";
  } else {
    // The effects peak 1 dB under full scale; the channels play them at a tenth of the setting.
    const float expected = -1 + 20 * std::log10(c.soundValue * 0.1f);
    EXPECT_NEAR(20 * std::log10(peak), expected, 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, RecordedAudioTest,
                         ::testing::Values(Setting{"Loudest", 1.0f, "100"},
                                           Setting{"Half", 0.5f, "50"}, Setting{"Off", 0.0f, "0"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace pk::test
