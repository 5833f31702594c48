/*
 * Tests the checks on a match grid, a save folder and loaded options, then whole storm runs. The
 * checks answer with a text that is empty when nothing is wrong and names the faults otherwise, so
 * the tests compare with "" or search for a fragment. The save tests share a fixture with a
 * scratch folder, where they write save.json by hand. The last test compares the reports of runs
 * with equal and different seeds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "core/board_code.hpp"
#include "core/unit.hpp"
#include "match/game_scene_director.hpp"
#include "match/other_sides.hpp"
#include "platform/scratch_folder.hpp"
#include "shell/match_options.hpp"
#include "storm/storm.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;

// One director is broken and mended step by step, so a fault does not leak into the next case.
// nowMode stays NORMAL once it is set, so the later cases run with the dice at rest.
TEST(StormGridCheck, HoldsForAConsistentGridAndNamesEachBrokenRule) {
  MatchOptions options;
  GameSceneDirector m(options, std::make_unique<SameScreenSide>(options));
  PlainUnit a(0, {0, 0}, 1), b(1, {4, 4}, 1);
  m.units[0][0] = &a;
  m.units[4][4] = &b;
  // The last group, w14, is the side 0 die on (0, 0) followed by four empty cells; the first, 4b1,
  // puts the side 1 die on (4, 4).
  m.match = MatchState(*ParseBoardCode("4b1/5/5/5/w14").board);
  EXPECT_EQ(CheckMatchGrid(m), "");

  // A picture that is not the rules' board: a side, and a face once the dice lie still.
  PlainUnit c(1, {0, 0}, 1), d(1, {4, 4}, 3);
  m.units[0][0] = &c;
  EXPECT_NE(CheckMatchGrid(m).find("the scene shows side 1 on (0, 0), the rules side 0"),
            std::string::npos);
  m.units[0][0] = &a;
  m.units[4][4] = &d;
  EXPECT_EQ(CheckMatchGrid(m), "");  // mid-animation a face may differ
  m.nowMode = GameSceneDirector::NORMAL;
  EXPECT_NE(CheckMatchGrid(m).find("the die on (4, 4) shows 3, the rules 1"), std::string::npos);
  m.units[4][4] = &b;

  // The die's own Pos still says (0, 0), and one report must carry both messages.
  m.units[2][2] = &a;  // the same die in a second cell
  const std::string twice = CheckMatchGrid(m);
  EXPECT_NE(twice.find("holds the die of (0, 0)"), std::string::npos) << twice;
  EXPECT_NE(twice.find("stands in another cell"), std::string::npos) << twice;
  m.units[2][2] = nullptr;

  PlainUnit many[6] = {{0, {0, 1}, 2}, {0, {1, 1}, 2}, {0, {2, 1}, 2},
                       {0, {3, 1}, 2}, {0, {4, 1}, 2}, {0, {0, 2}, 2}};
  // Each die stands on its own Pos, and these six with a on (0, 0) make seven for side 0. The
  // rules' board lacks them too, so the search looks just for the count.
  for (PlainUnit& u : many) m.units[u.Pos.x][u.Pos.y] = &u;
  EXPECT_NE(CheckMatchGrid(m).find("side 0 has 7 dice"), std::string::npos);
}

class StormSaveCheck : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // check reads it. An earlier file is replaced.
    std::ofstream(folder / "save.json", std::ios::binary) << text;
  }
  ScratchFolder scratch_{"pk-storm-save"};
  // Initialised from scratch_, so it must stay declared after it.
  const fs::path folder = scratch_.path();
};

TEST_F(StormSaveCheck, GoodFilesReadBack) {
  EXPECT_EQ(CheckSaveFile(folder), "");  // no file yet: every default
  Write(R"({"TutorialFlg": false, "SoundValue": 0.4, "DiceTypeFlg": true, "MoveLineFlg": false,
            "ClearLevelAry": [2, 2, 1, 0, 0, 0, 0, 0, 0, 0]})");
  EXPECT_EQ(CheckSaveFile(folder), "");
  // Ten steps down from 100 in single precision, as the volume arrow leaves it.
  Write(
      R"({"SoundValue": -7.450580596923828e-08, "ClearLevelAry": [2, 2, 2, 2, 2, 2, 2, 2, 2, 2]})");
  // The tiny negative counts as the step 0, and ten cleared levels are a progress the game can
  // reach.
  EXPECT_EQ(CheckSaveFile(folder), "");
}

TEST_F(StormSaveCheck, BadFilesAreNamed) {
  // named is a fragment the message must contain. [2, 1] is too short for ten levels, [2, 0, 1,
  // ...] opens the third level past a locked second, and 0.437 lies between the steps 0.4 and 0.5.
  const struct {
    const char* file;
    const char* named;
  } cases[] = {
      {"{not json", "damaged"},
      {R"({"MoveLineFlg": 1})", "MoveLineFlg"},
      {R"({"ClearLevelAry": [2, 1]})", "ClearLevelAry"},
      {R"({"ClearLevelAry": [2, 0, 1, 0, 0, 0, 0, 0, 0, 0]})", "opened one by one"},
      {R"({"SoundValue": 3})", "no volume step"},
      {R"({"SoundValue": -0.2})", "no volume step"},
      {R"({"SoundValue": 0.437})", "no volume step"},
  };
  for (const auto& c : cases) {
    Write(c.file);
    EXPECT_NE(CheckSaveFile(folder).find(c.named), std::string::npos) << c.file;
  }
  // A good file replaces the last bad one, so the leftover temporary is the one thing to complain
  // about.
  Write("{}");
  std::ofstream(folder / "save.json.tmp-12-0") << "{}";
  EXPECT_NE(CheckSaveFile(folder).find("temporary"), std::string::npos);
  // A link planted there is not the game's.
  fs::remove(folder / "save.json.tmp-12-0");
  fs::create_symlink("/dev/null", folder / "save.json.tmp-12-1");
  EXPECT_EQ(CheckSaveFile(folder), "");
}

TEST_F(StormSaveCheck, OnlyTheKeysTheGameSavedAreItsOwn) {
  // Left by someone else: a wrong type, a value off the steps, a progress no game reaches.
  Write(R"({"TutorialFlg": "no", "SoundValue": 7, "ClearLevelAry": [0, 2, 1, 0, 0, 0, 0, 0, 0, 0],
            "MoveLineFlg": true})");
  // The set names the keys the check answers for. An empty set differs from passing no set, as the
  // tests above do, where bad values are reported without such a list.
  const std::set<std::string> none, moveLine{"MoveLineFlg"}, volume{"SoundValue"};
  EXPECT_EQ(CheckSaveFile(folder, &none), "");
  EXPECT_EQ(CheckSaveFile(folder, &moveLine), "");
  EXPECT_NE(CheckSaveFile(folder, &volume).find("no volume step"), std::string::npos);
  // A key the game saved never leaves the file.
  Write(R"({"TutorialFlg": false})");
  EXPECT_NE(CheckSaveFile(folder, &moveLine).find("MoveLineFlg was saved and is gone"),
            std::string::npos);
  // What the game saves must come back whole.
  Write("{broken");
  // An unreadable file is a fault as soon as one key was saved, but not with the empty set.
  EXPECT_NE(CheckSaveFile(folder, &moveLine).find("damaged"), std::string::npos);
  EXPECT_EQ(CheckSaveFile(folder, &none), "");
}

TEST_F(StormSaveCheck, InASharedFolderOnlyThisProcesssTemporaryFilesAreItsOwn) {
  Write(R"({"ClearLevelAry": [2, 2, 1, 0, 0, 0, 0, 0, 0, 0]})");
  // Bit i stands for level i: the two 2s set bits 0 and 1, and the open third level sets none.
  EXPECT_EQ(ClearedLevels(folder), 0b11u);
  const std::set<std::string> none;
  std::ofstream(folder / "save.json.tmp-99999999-0") << "{}";  // another game, mid-save
  EXPECT_EQ(CheckSaveFile(folder, &none, true), "");
  std::ofstream(folder / ("save.json.tmp-" + std::to_string(::getpid()) + "-0")) << "{}";
  EXPECT_NE(CheckSaveFile(folder, &none, true).find("left behind"), std::string::npos);
}

TEST(StormOptionsCheck, NamesAVolumeOffTheStepsAndAnUnknownLevelState) {
  MatchOptions options;
  options.Choose({.soundValue = 0.3f});
  EXPECT_EQ(CheckLoadedOptions(options), "");
  options.soundValue = 0.437f;
  options.clearLevelAry[3] = 7;
  // Both faults must come in one text: 0.437 is between steps, and 7 is none of the states 0, 1
  // and 2.
  const std::string fault = CheckLoadedOptions(options);
  EXPECT_NE(fault.find("no volume step"), std::string::npos) << fault;
  EXPECT_NE(fault.find("level state 7"), std::string::npos) << fault;
}

TEST(Storm, TheSameSeedPlaysTheSameStorm) {
  StormOptions o;
  o.events = 400;
  o.seed = 11;
  const StormReport a = RunStorm(o);
  const StormReport b = RunStorm(o);
  EXPECT_EQ(FormatReport(a), FormatReport(b));
  EXPECT_EQ(a.violations, 0u) << FormatReport(a);
  EXPECT_TRUE(a.quitByBackKey);
  EXPECT_GT(a.frames, a.events);
  // A new seed must change the report, or the equality above would also hold for a text that never
  // varies.
  o.seed = 12;
  EXPECT_NE(FormatReport(RunStorm(o)), FormatReport(a));
}

}  // namespace
}  // namespace pk
