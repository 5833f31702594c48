#include "shell/match_options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/random.hpp"
#include "platform/headless/headless.hpp"
#include "platform/save_store.hpp"
#include "platform/scene.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/tests/other_game.hpp"
#include "platform/widgets.hpp"
#include "shell/sound_manager.hpp"

namespace pk {
namespace {

using Progress = std::array<int, MatchOptions::LEVEL_MAX>;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.app().RegisterScene("TitleScene", [](Scene& s) { BuildSoundManager(s); });
    h.app().Boot("TitleScene");
    h.Step();
  }
  const AudioSource& Channel(int n) {
    const SoundManager& sm = SoundManager::sm(h.app());
    return *(n == 1 ? sm.seAudioSource1 : sm.seAudioSource2);
  }
  HeadlessApp h;
  MatchOptions& options = MatchOptions::Of(h.app());
};

TEST_F(OptionsTest, EmptyStoreGivesTheFirstLaunchValues) {
  options.vsCpuFlg = true;
  options.playerTurnNum = 1;
  EXPECT_TRUE(options.LoadMatchOptions(h.app()));  // tutorial pending
  EXPECT_TRUE(options.fromtitleFlg);
  EXPECT_EQ(options.clearLevelAry, MatchOptions::DEFAULT_CLEAR_LEVELS);
  EXPECT_EQ(options.vsCpuLv, 0);
  EXPECT_FLOAT_EQ(options.soundValue, 1.0f);
  EXPECT_TRUE(options.diceTypeFlg);
  EXPECT_TRUE(options.moveLineFlg);
  EXPECT_EQ(options.playerTurnNum, 0);
  EXPECT_TRUE(options.vsCpuFlg);  // the load leaves the mode alone
  EXPECT_TRUE(h.LogContains("0"));
  EXPECT_FLOAT_EQ(Channel(1).volume(), 0.1f);
}

// A scene started without the title sees the options a first title start leaves, with the
// choices given; the two must not drift apart.
TEST_F(OptionsTest, ChoosingWithoutTheTitleStartsFromWhatTheFirstTitleStartLeaves) {
  MatchOptions chosen;
  chosen.Choose({});
  options.LoadMatchOptions(h.app());
  EXPECT_EQ(chosen, options);

  chosen.Choose({.JapaneseFlg = true,
                 .fromtitleFlg = false,
                 .vsCpuFlg = true,
                 .vsCpuLv = 5,
                 .playerTurnNum = 2,
                 .soundValue = 0.3f,
                 .diceTypeFlg = false,
                 .moveLineFlg = false,
                 .clearLevelAry = {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(chosen, (MatchOptions{.JapaneseFlg = true,
                                  .fromtitleFlg = false,
                                  .vsCpuFlg = true,
                                  .vsCpuLv = 5,
                                  .playerTurnNum = 2,
                                  .soundValue = 0.3f,
                                  .diceTypeFlg = false,
                                  .moveLineFlg = false,
                                  .clearLevelAry = {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}}));
}

// Each app has its own options and its own sound service, so a new app (a test, a restarted
// game) starts from the values a new run of the game starts from, whatever the last one left.
TEST(SessionTest, EveryAppStartsWithItsOwnOptionsAndSoundService) {
  const MatchOptions fresh;
  {
    HeadlessApp first;
    MatchOptions& options = MatchOptions::Of(first.app());
    EXPECT_EQ(&options, &MatchOptions::Of(first.app()));  // one set per app
    EXPECT_EQ(options, fresh);
    options.Choose({.JapaneseFlg = true, .vsCpuFlg = true, .vsCpuLv = 9, .soundValue = 0.2f});
    first.app().RegisterScene("TitleScene", [](Scene& s) { BuildSoundManager(s); });
    first.app().Boot("TitleScene");
    SoundManager::sm(first.app()).SeVolume(0.2f);
  }
  HeadlessApp second;
  EXPECT_EQ(MatchOptions::Of(second.app()), fresh);
  EXPECT_FALSE(fresh.JapaneseFlg || fresh.fromtitleFlg || fresh.vsCpuFlg || fresh.diceTypeFlg ||
               fresh.moveLineFlg);
  EXPECT_EQ(fresh.vsCpuLv, 0);
  EXPECT_EQ(fresh.playerTurnNum, 0);
  EXPECT_FLOAT_EQ(fresh.soundValue, 1.0f);
  // No sound manager has started in this app: its sound service is the silent one.
  SoundManager& silent = SoundManager::sm(second.app());
  EXPECT_EQ(silent.seAudioSource1, nullptr);
  silent.PlayBtn();
  silent.SeVolume(1.0f);
  EXPECT_TRUE(second.backend().audio().History().empty());
}

TEST_F(OptionsTest, SettingsSurviveARestartAndTheLoadHandsOnTheVolume) {
  options.soundValue = 0.3f;
  options.diceTypeFlg = false;
  options.moveLineFlg = false;
  options.SaveMatchSettings(h.app().Save());
  ASSERT_TRUE(h.app().Save().SaveBool("TutorialFlg", false));

  SaveStore again(h.app().Save().FilePath().parent_path(), [](const std::string&) {});
  EXPECT_FLOAT_EQ(again.LoadFloat("SoundValue", 1.0f), 0.3f);
  EXPECT_FALSE(again.LoadBool("DiceTypeFlg", true));
  EXPECT_FALSE(again.LoadBool("MoveLineFlg", true));

  options.soundValue = 1.0f;
  options.diceTypeFlg = options.moveLineFlg = true;
  EXPECT_FALSE(options.LoadMatchOptions(h.app()));
  EXPECT_FLOAT_EQ(options.soundValue, 0.3f);
  EXPECT_FALSE(options.diceTypeFlg);
  EXPECT_FALSE(options.moveLineFlg);
  EXPECT_FLOAT_EQ(Channel(2).volume(), 0.03f);
}

// A save file as a hand edit or another program may leave it, read by a title start.
class OptionsFromFile : public ::testing::Test {
 protected:
  // The load's log lines about the save ("save: ...").
  std::vector<std::string> Load(const std::string& file) {
    std::ofstream(folder / SaveStore::FILE_NAME, std::ios::binary) << file;
    HeadlessOptions o;
    o.saveFolder = folder;
    HeadlessApp h(o);
    h.app().RegisterScene("TitleScene", [](Scene& s) { BuildSoundManager(s); });
    h.app().Boot("TitleScene");
    h.Step();
    MatchOptions& options = MatchOptions::Of(h.app());
    options.LoadMatchOptions(h.app());
    loaded = options;
    handedOn = SoundManager::sm(h.app()).seAudioSource1->volume();
    loggedLevel = h.LogContains(std::to_string(loaded.vsCpuLv));
    std::vector<std::string> out;
    for (const std::string& line : h.app().LogLines())
      if (line.rfind("save: ", 0) == 0) out.push_back(line);
    return out;
  }

  ScratchFolder scratch_{"pk-options"};
  const std::filesystem::path folder = scratch_.path();
  MatchOptions loaded;       // the options the load left
  float handedOn = -1;       // the sound service's volume after the load
  bool loggedLevel = false;  // the preselected level went to the log
};

// Two games on one save folder, each its own process, as two windows of the game are.
TEST_F(OptionsFromFile, TwoGamesOnOneFolderKeepEveryClearedLevelAndTheTutorialSeen) {
  const auto game = [this](std::function<void(App&)> play) {
    HeadlessOptions o;
    o.saveFolder = folder;
    auto h = std::make_unique<HeadlessApp>(o);
    h->app().RegisterScene("TitleScene", [](Scene& s) { BuildSoundManager(s); });
    h->app().Boot("TitleScene");
    MatchOptions::Of(h->app()).LoadMatchOptions(h->app());
    play(h->app());
    return h;
  };
  // This game starts first: level 0 open, the tutorial not seen.
  Load("{}");
  auto first = game([](App&) {});
  // The other game beats levels 0 and 1 and finishes the tutorial.
  OtherGame other([&] {
    bool ok = true;
    game([&ok](App& app) {
      ok = app.Save().SaveIntArray("ClearLevelAry", {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}) &&
           app.Save().SaveBool("TutorialFlg", false);
    });
    return ok;
  });
  ASSERT_TRUE(other.WorkDone());
  // Then this one wins at level 0, saves its settings and an old tutorial flag.
  SaveStore& store = first->app().Save();
  ASSERT_TRUE(store.SaveIntArray("ClearLevelAry", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  MatchOptions& options = MatchOptions::Of(first->app());
  options.soundValue = 0.4f;
  options.SaveMatchSettings(store);
  ASSERT_TRUE(store.SaveBool("TutorialFlg", true));

  SaveStore after(folder, [](const std::string&) {});
  EXPECT_EQ(after.LoadIntArray("ClearLevelAry", {}),
            (std::vector<int>{2, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(after.LoadBool("TutorialFlg", true));
  EXPECT_FLOAT_EQ(after.LoadFloat("SoundValue", 1.0f), 0.4f);
}

TEST(SaveNotice, AGameWithNowhereToSaveSaysSoOnceInTheGamesLanguage) {
  for (const bool japanese : {false, true}) {
    HeadlessOptions o;
    o.noSaveFolder = true;
    HeadlessApp h(o);
    h.app().RegisterScene("TitleScene", [](Scene& s) { BuildSoundManager(s); });
    h.app().Boot("TitleScene");
    MatchOptions& options = MatchOptions::Of(h.app());
    options.JapaneseFlg = japanese;
    options.LoadMatchOptions(h.app());
    h.Step();
    const Object* notice = h.app().PersistentScene().Find("SaveNoticeText");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetComponent<Text>()->text,
              japanese ? MatchOptions::noSave_Ja : MatchOptions::noSave_En);
    const Object* title = h.app().PersistentScene().Find("SaveNoticeTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetComponent<Text>()->text,
              japanese ? MatchOptions::noSaveTitle_Ja : MatchOptions::noSaveTitle_En);
    EXPECT_TRUE(h.LogContains("save: told the player that nothing is saved"));
    // Said once: the next title start says nothing more, and the notice goes after a while.
    options.LoadMatchOptions(h.app());
    h.Step();
    std::size_t notices = 0;
    for (const ResolvedWidget& w : ResolveWidgets(h.app().Scenes(), h.app().ScreenSize()))
      notices += w.object->name() == "SaveNoticeText" && w.visible;
    EXPECT_EQ(notices, 1u);
    // The game plays on under it: a press there goes to whatever is beneath.
    const auto shown = WidgetScreenRect(h.app().Scenes(), h.app().ScreenSize(), *notice);
    ASSERT_TRUE(shown);
    EXPECT_EQ(HitTestUi(h.app().Scenes(), h.app().ScreenSize(), shown->Centre()).target, nullptr);
    h.StepSeconds(MatchOptions::NO_SAVE_NOTICE_SECONDS + 1.0f);
    EXPECT_EQ(h.app().PersistentScene().Find("SaveNoticeText"), nullptr);
  }

  // With a folder, nothing is said.
  HeadlessApp h;
  h.app().RegisterScene("TitleScene", [](Scene& s) { BuildSoundManager(s); });
  h.app().Boot("TitleScene");
  MatchOptions::Of(h.app()).LoadMatchOptions(h.app());
  h.Step();
  EXPECT_EQ(h.app().PersistentScene().Find("SaveNoticeText"), nullptr);
}

TEST_F(OptionsFromFile, AVolumeOffTheStepsReadsAsTheNearestStepInRange) {
  struct Case {
    const char* saved;
    float volume;
    bool logged;
  };
  const Case cases[] = {
      {"-5", 0.0f, true},
      {"1e30", 1.0f, true},
      {"1e300", 1.0f, true},
      {"-1e300", 0.0f, true},
      {"0.437", 0.4f, true},
      {"0.66", 0.7f, true},
      {"0.3", 0.3f, false},
      {"1", 1.0f, false},
      {"0", 0.0f, false},
      // Single-precision steps of 0.1 drift a hair: that is still the step, quietly.
      {"0.70000005", 0.7f, false},
      {"-7.450580596923828e-08", 0.0f, false},
      {"1.0000001", 1.0f, false},
      // No number at all: the default (the store's own line says so).
      {"\"loud\"", 1.0f, true},
  };
  for (const Case& c : cases) {
    const auto log = Load(std::string(R"({"SoundValue": )") + c.saved + "}");
    EXPECT_EQ(loaded.soundValue, c.volume) << c.saved;
    EXPECT_FLOAT_EQ(handedOn, c.volume * 0.1f) << c.saved;
    EXPECT_EQ(log.size(), c.logged ? 1u : 0u) << c.saved << (log.empty() ? "" : ": " + log[0]);
  }
}

TEST_F(OptionsFromFile, PreselectedLevelFollowsTheProgress) {
  struct Case {
    const char* saved;
    Progress loaded;
    int level;
  };
  const Case cases[] = {
      {"[2, 2, 2, 2, 1, 0, 0, 0, 0, 0]", {2, 2, 2, 2, 1, 0, 0, 0, 0, 0}, 4},
      {"[2, 2, 2, 2, 2, 2, 2, 2, 2, 2]", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 9},
      {"[2, 1, 0, 0, 0, 0, 0, 0, 0, 0]", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
      // Not ten entries: the default progress, never an entry past the end.
      {"[2, 2, 2, 2, 2]", MatchOptions::DEFAULT_CLEAR_LEVELS, 0},
      {"[2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2]", MatchOptions::DEFAULT_CLEAR_LEVELS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Load(std::string(R"({"ClearLevelAry": )") + c.saved + "}");
    EXPECT_EQ(loaded.clearLevelAry, c.loaded);
    EXPECT_EQ(loaded.vsCpuLv, c.level);
    EXPECT_TRUE(loggedLevel);
  }
}

TEST_F(OptionsFromFile, EachProgressEntryReadsOnItsOwn) {
  // A whole number in any spelling keeps its level; anything else locks that level only.
  const auto log = Load(R"({"ClearLevelAry": [2, 2.0, 2, "2", 2.5, null, 1, 0, 0, 0]})");
  EXPECT_EQ(loaded.clearLevelAry, (Progress{2, 2, 2, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(loaded.vsCpuLv, 3);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("entries 3 (string), 4 (2.5), 5 (null) are no whole numbers"),
            std::string::npos)
      << log[0];
}

TEST_F(OptionsFromFile, ALevelStateOtherThanLockedOpenOrClearedReadsAsLocked) {
  const auto log = Load(R"({"ClearLevelAry": [2, 2, 7, -1, 0, 0, 0, 0, 0, 2147483647]})");
  EXPECT_EQ(loaded.clearLevelAry, (Progress{2, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(loaded.vsCpuLv, 2);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("levels 2 (7), 3 (-1), 9 (2147483647);"), std::string::npos) << log[0];
  EXPECT_TRUE(Load(R"({"ClearLevelAry": [2, 2, 2, 1, 0, 0, 0, 0, 0, 0]})").empty());
  EXPECT_EQ(loaded.clearLevelAry, (Progress{2, 2, 2, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(MatchOptionsTest, JapaneseOnlyForJa) {
  struct Case {
    const char* language;
    bool japanese;
  };
  MatchOptions options;
  for (const Case c : {Case{"ja", true}, Case{"en", false}, Case{"fr", false}, Case{"", false}}) {
    EXPECT_EQ(options.DecideLanguage(c.language), c.japanese) << c.language;
    EXPECT_EQ(options.JapaneseFlg, c.japanese) << c.language;
  }
}

TEST(MatchOptionsTest, RandomSideIsDrawnFromTheSharedGenerator) {
  Random rng(7);
  MatchOptions options;
  for (int fixed : {0, 1}) {
    options.playerTurnNum = fixed;
    const Random before = rng;
    EXPECT_EQ(options.ResolvePlayerTurn(rng), fixed);
    EXPECT_EQ(rng, before);  // no draw for a fixed side
  }
  options.playerTurnNum = 2;
  bool drew[2] = {false, false};
  for (int i = 0; i < 20; ++i) {
    Random expected = rng;
    const int side = options.ResolvePlayerTurn(rng);
    ASSERT_EQ(side, expected.Range(0, 2));
    drew[side] = true;
  }
  EXPECT_TRUE(drew[0] && drew[1]);
  EXPECT_EQ(options.playerTurnNum, 2);  // the choice stays "RANDOM"
}

}  // namespace
}  // namespace pk
