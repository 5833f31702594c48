// The game meets a save that cannot be written, and a save cut short by a dead process: it
// keeps running, the progress saved before is what the next start reads, and the developer
// log says what happened.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/scenes.hpp"
#include "match/main_scene.hpp"
#include "platform/headless/headless.hpp"
#include "platform/save_store.hpp"
#include "platform/scratch_folder.hpp"
#include "shell/match_options.hpp"
#include "storm/storm.hpp"
#include "title/title_scene.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;

constexpr const char* SAVED =
    R"({"TutorialFlg": false, "SoundValue": 0.5, "DiceTypeFlg": true, "MoveLineFlg": true,)"
    R"( "ClearLevelAry": [2, 1, 0, 0, 0, 0, 0, 0, 0, 0]})";

class SaveFaultTest : public ::testing::Test {
 protected:
  SaveFaultTest() { std::ofstream(folder / SaveStore::FILE_NAME, std::ios::binary) << SAVED; }

  void Boot() {
    HeadlessOptions o;
    o.saveFolder = folder;
    h = std::make_unique<HeadlessApp>(o);
    RegisterScenes(h->app());
    h->app().Boot(FirstScene(h->app()));
    h->Step();
    title = FindTitleSceneDirector(h->app().ActiveScene());
    ASSERT_NE(title, nullptr);
  }
  void Press(ObjectRef button) {
    ASSERT_TRUE(h->PressButton(button)) << (button ? button->name() : "(gone)");
    h->Step();
    h->StepSeconds(0.5f);
  }
  MatchOptions& Options() const { return MatchOptions::Of(h->app()); }
  std::size_t SaveLogLines(const std::string& part) const {
    std::size_t n = 0;
    for (const std::string& line : h->app().LogLines())
      if (line.rfind("save: ", 0) == 0 && line.find(part) != std::string::npos) ++n;
    return n;
  }
  std::string SavedText() const {
    std::ifstream in(folder / SaveStore::FILE_NAME, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  ScratchFolder scratch_{"pk-save-fault"};
  const fs::path folder = scratch_.path();
  std::unique_ptr<HeadlessApp> h;
  TitleSceneDirector* title = nullptr;
};

struct DiskFault {
  const char* name;
  std::errc error;
  bool partialWrite;  // the disk filled up halfway through the file
};

class SaveFaultInGame : public SaveFaultTest, public ::testing::WithParamInterface<DiskFault> {};

TEST_P(SaveFaultInGame, TheSettingsSaveFailsAndTheGamePlaysOn) {
  Boot();
  EXPECT_FLOAT_EQ(Options().soundValue, 0.5f);
  SaveStore::Disk disk = SaveStore::RealDisk();
  const DiskFault fault = GetParam();
  disk.writeNew = [fault](const fs::path& path, const std::string& text) {
    if (fault.partialWrite)
      std::ofstream(path, std::ios::binary) << text.substr(0, text.size() / 3);
    return std::make_error_code(fault.error);
  };
  h->app().Save().SetDisk(disk);

  // Turn the volume down and leave the configuration panel: its three saves all fail.
  Press(title->buttonConfig);
  Press(title->buttonSoundL);
  Press(title->buttonConfigBack);
  EXPECT_EQ(SaveLogLines(std::make_error_code(fault.error).message()), 3u);
  EXPECT_EQ(SavedText(), SAVED);

  // Still the game: a two-player match starts and runs.
  Press(title->buttonPvp);
  Press(title->buttonVSPStart);
  ASSERT_TRUE(h->StepUntil([&] { return h->app().ActiveScene().name() == MAIN_SCENE; }, 3));
  h->StepSeconds(3);
  EXPECT_TRUE(h->app().IsRunning());
  EXPECT_NE(FindGameSceneDirector(h->app().ActiveScene()), nullptr);

  // The next start reads the progress saved before.
  h.reset();
  EXPECT_EQ(CheckSaveFile(folder), "");
  Boot();
  EXPECT_FLOAT_EQ(Options().soundValue, 0.5f);
  EXPECT_FALSE(title->tutorialFlg);
  EXPECT_EQ(Options().clearLevelAry[0], MatchOptions::LEVEL_CLEARED);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, SaveFaultInGame,
    ::testing::Values(DiskFault{"read_only_folder", std::errc::permission_denied, false},
                      DiskFault{"disk_full", std::errc::no_space_on_device, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SaveFaultTest, ASaveCutShortByADeadProcessIsDroppedAtTheNextStart) {
  // The last run died after writing the new settings' temporary file, before the rename.
  std::ofstream(folder / "save.json.tmp", std::ios::binary)
      << R"({"TutorialFlg": true, "SoundValue": 0.)";
  Boot();
  EXPECT_FALSE(title->tutorialFlg);
  EXPECT_FLOAT_EQ(Options().soundValue, 0.5f);
  EXPECT_EQ(Options().clearLevelAry[1], MatchOptions::LEVEL_OPEN);
  EXPECT_EQ(SaveLogLines("cut short"), 1u);
  EXPECT_EQ(CheckSaveFile(folder), "");  // no temporary file left either
  EXPECT_EQ(SavedText(), SAVED);
}

}  // namespace
}  // namespace pk
