#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

// --- Faults of the disk and of the process ------------------------------------------------

// A save that cannot reach the disk: the call fails, the log says why, the last complete file
// is untouched and no temporary file is left; once the disk is back, saving works again.
struct WriteFault {
  const char* name;
  const char* reason;  // in the log line
  SaveStore::Disk (*disk)();
};

SaveStore::Disk ReadOnlyFolder() {
  SaveStore::Disk d = SaveStore::RealDisk();
  d.writeFile = [](const fs::path&, const std::string&, std::string& why) {
    why = std::strerror(EACCES);  // what opening a file in a read-only folder gives
    return false;
  };
  return d;
}

SaveStore::Disk DiskFullHalfway() {
  SaveStore::Disk d = SaveStore::RealDisk();
  d.writeFile = [](const fs::path& path, const std::string& text, std::string& why) {
    std::ofstream(path, std::ios::binary) << text.substr(0, text.size() / 2);
    why = std::strerror(ENOSPC);
    return false;
  };
  return d;
}

SaveStore::Disk RenameRefused() {
  SaveStore::Disk d = SaveStore::RealDisk();
  d.replace = [](const fs::path&, const fs::path&, std::string& why) {
    why = std::strerror(EIO);
    return false;
  };
  return d;
}

class SaveStoreWriteFault : public SaveStoreTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(SaveStoreWriteFault, KeepsTheLastCompleteFileAndSaysWhy) {
  ASSERT_TRUE(Open().SaveIntArray("ClearLevelAry", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  const std::string before = ReadFile();

  SaveStore s = Open();
  s.SetDisk(GetParam().disk());
  EXPECT_FALSE(s.SaveIntArray("ClearLevelAry", {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(GetParam().reason), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("unchanged"), std::string::npos) << log[0];
  EXPECT_EQ(ReadFile(), before);
  EXPECT_FALSE(fs::exists(folder / "save.json.tmp"));
  EXPECT_EQ(Open().LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10)[1], 1);

  // The disk is back: the next save writes what the game holds now.
  s.SetDisk(SaveStore::RealDisk());
  EXPECT_TRUE(s.SaveBool("TutorialFlg", false));
  SaveStore again = Open();
  EXPECT_EQ(again.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10)[1], 2);
  EXPECT_FALSE(again.LoadBool("TutorialFlg", true));
}

INSTANTIATE_TEST_SUITE_P(
    Disks, SaveStoreWriteFault,
    ::testing::Values(WriteFault{"read_only_folder", "Permission denied", ReadOnlyFolder},
                      WriteFault{"disk_full", "No space left on device", DiskFullHalfway},
                      WriteFault{"rename_refused", "Input/output error", RenameRefused}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SaveStoreTest, AFolderThatCannotBeMadeReadsDefaultsAndFailsEachSave) {
  // A plain file stands where the folder should be: nothing can go in it, even for root.
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  SaveStore s = Open();
  EXPECT_TRUE(s.LoadBool("TutorialFlg", true));
  EXPECT_FALSE(s.SaveBool("TutorialFlg", false));
  EXPECT_FALSE(s.SaveFloat("SoundValue", 0.2f));
  EXPECT_EQ(log.size(), 2u);
  // In memory the game keeps what it was told.
  EXPECT_FALSE(s.LoadBool("TutorialFlg", true));
  fs::remove(folder);
}

// The process died between writing the temporary file and renaming it over the save.
struct CutShort {
  const char* name;
  const char* saved;  // the last complete file, or null
  const char* tmp;    // what the temporary file holds
  bool tutorialFlg;   // what the next start reads
};

class SaveStoreCutShort : public SaveStoreTest, public ::testing::WithParamInterface<CutShort> {};

TEST_P(SaveStoreCutShort, TheNextStartReadsTheLastCompleteSaveAndCleansUp) {
  if (GetParam().saved) WriteFile(GetParam().saved);
  std::ofstream(folder / "save.json.tmp", std::ios::binary) << GetParam().tmp;
  SaveStore s = Open();
  EXPECT_EQ(s.LoadBool("TutorialFlg", true), GetParam().tutorialFlg);
  EXPECT_FALSE(fs::exists(folder / "save.json.tmp"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("cut short"), std::string::npos) << log[0];
  if (GetParam().saved) {
    EXPECT_EQ(ReadFile(), GetParam().saved);
  }
  // And the next save goes through as usual.
  EXPECT_TRUE(s.SaveFloat("SoundValue", 0.7f));
  EXPECT_EQ(Open().LoadBool("TutorialFlg", true), GetParam().tutorialFlg);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveStoreCutShort,
    ::testing::Values(
        // The usual case: the old file stays, whatever the new one got to.
        CutShort{"whole_tmp_beside_the_save", R"({"TutorialFlg": false})", R"({"TutorialFlg": true})", false},
        CutShort{"partial_tmp_beside_the_save", R"({"TutorialFlg": false})", R"({"TutorialFlg": tr)", false},
        // No file at all: a whole temporary file is the save that was being made.
        CutShort{"whole_tmp_alone", nullptr, R"({"TutorialFlg": false})", false},
        CutShort{"partial_tmp_alone", nullptr, R"({"TutorialFlg": fal)", true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pk
