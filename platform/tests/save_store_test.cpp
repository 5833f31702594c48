#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/save_store.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;

const std::vector<int> DEFAULT_LEVELS{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class SaveStoreTest : public ::testing::Test {
 protected:
  SaveStoreTest() {
    folder = fs::temp_directory_path() /
             ("pk-save-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~SaveStoreTest() override { fs::remove_all(folder); }

  SaveStore Open() {
    return SaveStore(folder, [this](const std::string& line) { log.push_back(line); });
  }
  void WriteFile(const std::string& text) {
    std::ofstream(folder / SaveStore::FILE_NAME, std::ios::binary) << text;
  }
  std::string ReadFile() const {
    std::ifstream in(folder / SaveStore::FILE_NAME, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder;
  std::vector<std::string> log;
};

TEST_F(SaveStoreTest, MissingFileGivesDefaultsQuietlyAndWritesNothing) {
  SaveStore s = Open();
  EXPECT_TRUE(s.LoadBool("TutorialFlg", true));
  EXPECT_EQ(s.LoadFloat("SoundValue", 1.0f), 1.0f);
  EXPECT_EQ(s.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10), DEFAULT_LEVELS);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(fs::exists(folder / SaveStore::FILE_NAME));
}

TEST_F(SaveStoreTest, SavedValuesSurviveARestart) {
  {
    SaveStore s = Open();
    EXPECT_TRUE(s.SaveBool("TutorialFlg", false));
    EXPECT_TRUE(s.SaveFloat("SoundValue", 0.3f));
    EXPECT_TRUE(s.SaveIntArray("ClearLevelAry", {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
  }
  SaveStore again = Open();
  EXPECT_FALSE(again.LoadBool("TutorialFlg", true));
  EXPECT_EQ(again.LoadFloat("SoundValue", 1.0f), 0.3f);
  EXPECT_EQ(again.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10),
            (std::vector<int>{2, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(fs::exists(folder / "save.json.tmp"));
  EXPECT_TRUE(log.empty());
}

struct BadCase {
  const char* name;
  const char* file;
};

class SaveStoreBad : public SaveStoreTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SaveStoreBad, ReadsDefaultsWithALogLineAndLeavesTheFileAlone) {
  WriteFile(GetParam().file);
  SaveStore s = Open();
  EXPECT_TRUE(s.LoadBool("TutorialFlg", true));
  EXPECT_EQ(s.LoadFloat("SoundValue", 1.0f), 1.0f);
  EXPECT_EQ(s.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10), DEFAULT_LEVELS);
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(ReadFile(), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveStoreBad,
    ::testing::Values(
        BadCase{"truncated", R"({"TutorialFlg": false, "SoundValue": 0.)"},
        BadCase{"garbage", "\x01\x02not json at all"},
        BadCase{"not_an_object", "[1, 2, 3]"},
        BadCase{"wrong_types", R"({"TutorialFlg": "no", "SoundValue": true, "ClearLevelAry": {"a": 1}})"},
        BadCase{"short_array", R"({"TutorialFlg": 1, "SoundValue": "0.5", "ClearLevelAry": [2, 1]})"},
        BadCase{"long_array", R"({"ClearLevelAry": [2,2,2,2,2,2,2,2,2,2,2], "SoundValue": null})"},
        BadCase{"array_of_floats", R"({"ClearLevelAry": [1.5,0,0,0,0,0,0,0,0,0], "TutorialFlg": null})"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SaveStoreTest, ShortArrayIsNamedInTheLog) {
  WriteFile(R"({"ClearLevelAry": [2, 1, 0]})");
  SaveStore s = Open();
  EXPECT_EQ(s.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10), DEFAULT_LEVELS);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("ClearLevelAry"), std::string::npos);
  EXPECT_NE(log[0].find("3 entries"), std::string::npos);
  // Without a length the caller takes what is there.
  EXPECT_EQ(s.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS), (std::vector<int>{2, 1, 0}));
}

TEST_F(SaveStoreTest, ARealSaveKeepsTheOtherReadableKeys) {
  WriteFile(R"({"TutorialFlg": false, "SoundValue": "loud", "MoveLineFlg": false})");
  SaveStore s = Open();
  EXPECT_EQ(s.LoadFloat("SoundValue", 1.0f), 1.0f);
  ASSERT_TRUE(s.SaveIntArray("ClearLevelAry", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  SaveStore again = Open();
  EXPECT_FALSE(again.LoadBool("TutorialFlg", true));
  EXPECT_FALSE(again.LoadBool("MoveLineFlg", true));
  EXPECT_EQ(again.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10)[0], 2);
}

TEST_F(SaveStoreTest, ACorruptFileIsKeptAsideByTheFirstRealSave) {
  WriteFile("{broken");
  SaveStore s = Open();
  EXPECT_TRUE(s.LoadBool("TutorialFlg", true));
  ASSERT_TRUE(s.SaveBool("TutorialFlg", false));
  std::ifstream aside(folder / "save.json.corrupt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{broken");
  EXPECT_FALSE(Open().LoadBool("TutorialFlg", true));
}

TEST_F(SaveStoreTest, AFailedWriteLeavesTheOldFileAsItWas) {
  {
    SaveStore s = Open();
    ASSERT_TRUE(s.SaveFloat("SoundValue", 0.5f));
  }
  const std::string before = ReadFile();
  // The temporary file cannot be made: a folder stands in its place.
  fs::create_directories(folder / "save.json.tmp");
  SaveStore s = Open();
  EXPECT_FALSE(s.SaveFloat("SoundValue", 0.9f));
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(Open().LoadFloat("SoundValue", 1.0f), 0.5f);
}

}  // namespace
}  // namespace pk
