#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/save_store.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/tests/other_game.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;

const std::vector<int> DEFAULT_LEVELS{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

fs::file_type TypeOf(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type();
}

class SaveStoreTest : public ::testing::Test {
 protected:
  SaveStore Open() {
    return SaveStore(folder, [this](const std::string& line) { log.push_back(line); });
  }
  fs::path File() const { return folder / SaveStore::FILE_NAME; }
  fs::path Beside(const std::string& suffix) const {
    return folder / (std::string(SaveStore::FILE_NAME) + suffix);
  }
  void WriteFile(const std::string& text) { WriteText(File(), text); }
  std::string ReadFile() const { return ReadText(File()); }
  std::vector<fs::path> Temps() const { return SaveStore::LeftTemps(folder); }
  std::size_t LogLinesWith(const std::string& part) const {
    std::size_t n = 0;
    for (const std::string& line : log) n += line.find(part) != std::string::npos;
    return n;
  }

  ScratchFolder scratch_{"pk-save"};
  const fs::path folder = scratch_.path();
  std::vector<std::string> log;
};

TEST_F(SaveStoreTest, MissingFileGivesDefaultsQuietlyAndWritesNothing) {
  SaveStore s = Open();
  EXPECT_TRUE(s.LoadBool("TutorialFlg", true));
  EXPECT_EQ(s.LoadFloat("SoundValue", 1.0f), 1.0f);
  EXPECT_EQ(s.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10), DEFAULT_LEVELS);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(fs::exists(File()));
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
  EXPECT_TRUE(Temps().empty());
  EXPECT_TRUE(log.empty());
  // The player's own: nobody else reads it.
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SaveStoreTest, EachSaveKeepsTheFileItReplacesAsTheBackup) {
  SaveStore s = Open();
  ASSERT_TRUE(s.SaveBool("TutorialFlg", false));
  EXPECT_FALSE(fs::exists(Beside(".bak")));  // nothing to keep yet
  const std::string first = ReadFile();
  ASSERT_TRUE(s.SaveFloat("SoundValue", 0.4f));
  EXPECT_EQ(ReadText(Beside(".bak")), first);
  const std::string second = ReadFile();
  // A later start keeps the file it read.
  ASSERT_TRUE(Open().SaveBool("MoveLineFlg", false));
  EXPECT_EQ(ReadText(Beside(".bak")), second);
}

TEST_F(SaveStoreTest, ASaveWritesItsOwnTemporaryFileThenTheBackupThenRenamesAndSyncsTheFolder) {
  {
    SaveStore s = Open();
    ASSERT_TRUE(s.SaveBool("TutorialFlg", false));
  }
  std::vector<std::string> steps;
  SaveStore::Disk disk = SaveStore::RealDisk();
  const SaveStore::Disk real = SaveStore::RealDisk();
  disk.writeNew = [&](const fs::path& path, const std::string& text) {
    steps.push_back("write " + path.filename().string());
    return real.writeNew(path, text);
  };
  disk.rename = [&](const fs::path& from, const fs::path& to) {
    steps.push_back("rename " + from.filename().string() + " " + to.filename().string());
    return real.rename(from, to);
  };
  disk.syncFolder = [&](const fs::path& f) {
    steps.push_back(f == folder ? "sync folder" : "sync " + f.string());
    return real.syncFolder(f);
  };
  SaveStore s = Open();
  s.SetDisk(disk);
  ASSERT_TRUE(s.SaveFloat("SoundValue", 0.6f));
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "write save.json.tmp-" + pid + "-0",
                       "write save.json.bak.tmp-" + pid + "-1",
                       "rename save.json.bak.tmp-" + pid + "-1 save.json.bak",
                       "rename save.json.tmp-" + pid + "-0 save.json",
                       "sync folder",
                   }));
  EXPECT_TRUE(log.empty());
}

TEST_F(SaveStoreTest, EveryFinishedSaveIsReportedOnce) {
  std::vector<std::string> saved;
  SaveStore s = Open();
  s.OnSaved([&saved](const fs::path& file, const std::string& key) {
    saved.push_back(file.string() + " " + key);
  });
  ASSERT_TRUE(s.SaveBool("TutorialFlg", false));
  ASSERT_TRUE(s.SaveFloat("SoundValue", 0.2f));
  SaveStore::Disk full = SaveStore::RealDisk();
  full.writeNew = [](const fs::path&, const std::string&) {
    return std::make_error_code(std::errc::no_space_on_device);
  };
  s.SetDisk(full);
  EXPECT_FALSE(s.SaveFloat("SoundValue", 0.3f));
  EXPECT_EQ(saved, (std::vector<std::string>{File().string() + " TutorialFlg",
                                             File().string() + " SoundValue"}));
}

TEST_F(SaveStoreTest, AFolderSyncThatFailsIsLoggedAndTheSaveStands) {
  SaveStore s = Open();
  SaveStore::Disk disk = SaveStore::RealDisk();
  disk.syncFolder = [](const fs::path&) { return std::make_error_code(std::errc::io_error); };
  s.SetDisk(disk);
  EXPECT_TRUE(s.SaveBool("TutorialFlg", false));
  EXPECT_EQ(LogLinesWith("power cut"), 1u);
  EXPECT_FALSE(Open().LoadBool("TutorialFlg", true));
}

TEST_F(SaveStoreTest, ANumberPastTheFloatRangeReadsAsTheLargestFloat) {
  WriteFile(R"({"a": 1e300, "b": -1e300, "c": 12, "d": 0.25})");
  SaveStore s = Open();
  EXPECT_EQ(s.LoadFloat("a", 0), FLT_MAX);
  EXPECT_EQ(s.LoadFloat("b", 0), -FLT_MAX);
  EXPECT_EQ(s.LoadFloat("c", 0), 12.0f);
  EXPECT_EQ(s.LoadFloat("d", 0), 0.25f);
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
        // Cut short in its only member.
        BadCase{"truncated", R"({"TutorialFlg": fal)"},
        BadCase{"garbage", "\x01\x02not json at all"}, BadCase{"not_an_object", "[1, 2, 3]"},
        BadCase{"wrong_types",
                R"({"TutorialFlg": "no", "SoundValue": true, "ClearLevelAry": {"a": 1}})"},
        BadCase{"short_array",
                R"({"TutorialFlg": 1, "SoundValue": "0.5", "ClearLevelAry": [2, 1]})"},
        BadCase{"long_array", R"({"ClearLevelAry": [2,2,2,2,2,2,2,2,2,2,2], "SoundValue": null})"},
        BadCase{"array_of_floats",
                R"({"ClearLevelAry": [1.5,0,0,0,0,0,0,0,0,0], "TutorialFlg": null})"}),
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

// --- Whatever stands at the save file's name ---------------------------------------------

// Things a careless or hostile local user can leave at the save file's name. None may block
// the start or fill the memory: each reads as damaged (every default), and the first real save
// keeps it aside, as it is, before writing the file.
struct Hostile {
  const char* name;
  void (*plant)(const fs::path& file);
  const char* why;       // in the log line
  fs::file_type keptAs;  // what stands at "save.json.corrupt" afterwards
};

const Hostile HOSTILE[] = {
    {"fifo",
     [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0) << std::strerror(errno); },
     "not a regular file", fs::file_type::fifo},
    {"link_to_dev_zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
     "not a regular file", fs::file_type::symlink},
    {"folder", [](const fs::path& f) { fs::create_directories(f / "inside"); },
     "not a regular file", fs::file_type::directory},
    {"too_big",
     [](const fs::path& f) {
       WriteText(f, "{\"a\": \"" + std::string(SaveStore::FILE_SIZE_MAX, 'x') + "\"}");
     },
     "larger than", fs::file_type::regular},
};

class SaveStoreHostile : public SaveStoreTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(SaveStoreHostile, ReadsAsDamagedAndIsKeptAsideByTheFirstSave) {
  GetParam().plant(File());
  const fs::file_type planted = TypeOf(File());
  SaveStore s = Open();
  EXPECT_TRUE(s.LoadBool("TutorialFlg", true));
  EXPECT_EQ(s.LoadFloat("SoundValue", 1.0f), 1.0f);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(GetParam().why), std::string::npos) << log[0];
  EXPECT_EQ(TypeOf(File()), planted);  // loading leaves it be

  ASSERT_TRUE(s.SaveBool("TutorialFlg", false));
  EXPECT_EQ(TypeOf(Beside(".corrupt")), GetParam().keptAs);
  EXPECT_EQ(TypeOf(File()), fs::file_type::regular);
  EXPECT_FALSE(Open().LoadBool("TutorialFlg", true));
}

INSTANTIATE_TEST_SUITE_P(Files, SaveStoreHostile, ::testing::ValuesIn(HOSTILE),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SaveStoreTest, EveryDamagedFileIsKeptUnderItsOwnName) {
  // Two damaged files in a row, then one more with the next names taken by folders.
  WriteFile("{first broken");
  ASSERT_TRUE(Open().SaveBool("TutorialFlg", false));
  WriteFile("{second broken");
  ASSERT_TRUE(Open().SaveBool("TutorialFlg", false));
  EXPECT_EQ(ReadText(Beside(".corrupt")), "{first broken");
  EXPECT_EQ(ReadText(Beside(".corrupt-2")), "{second broken");

  fs::create_directories(Beside(".corrupt-3") / "inside");
  fs::create_directories(Beside(".corrupt-4"));
  WriteFile("{third broken");
  ASSERT_TRUE(Open().SaveBool("TutorialFlg", false));
  EXPECT_EQ(ReadText(Beside(".corrupt-5")), "{third broken");
  EXPECT_TRUE(fs::is_directory(Beside(".corrupt-3") / "inside"));
  EXPECT_TRUE(fs::is_empty(Beside(".corrupt-4")));
  EXPECT_EQ(ReadText(Beside(".corrupt")), "{first broken");
  EXPECT_FALSE(Open().LoadBool("TutorialFlg", true));
  EXPECT_EQ(LogLinesWith("kept the damaged"), 3u);
}

TEST_F(SaveStoreTest, ADamagedFileThatCannotBeKeptAsideStaysInPlace) {
  WriteFile("{broken");
  SaveStore s = Open();
  SaveStore::Disk disk = SaveStore::RealDisk();
  disk.rename = [real = disk.rename](const fs::path& from, const fs::path& to) {
    if (to.filename().string().find(".corrupt") != std::string::npos)
      return std::make_error_code(std::errc::permission_denied);
    return real(from, to);
  };
  s.SetDisk(disk);
  EXPECT_FALSE(s.SaveBool("TutorialFlg", false));
  EXPECT_EQ(LogLinesWith("cannot keep the damaged"), 1u);
  EXPECT_EQ(LogLinesWith(std::strerror(EACCES)), 1u);
  EXPECT_EQ(ReadFile(), "{broken");
  EXPECT_TRUE(Temps().empty());
  EXPECT_FALSE(s.LoadBool("TutorialFlg", true));  // the game goes on with what it was told

  // Once it can be kept aside, the next save goes through.
  s.SetDisk(SaveStore::RealDisk());
  EXPECT_TRUE(s.SaveFloat("SoundValue", 0.5f));
  EXPECT_EQ(ReadText(Beside(".corrupt")), "{broken");
  SaveStore again = Open();
  EXPECT_FALSE(again.LoadBool("TutorialFlg", true));
  EXPECT_EQ(again.LoadFloat("SoundValue", 1.0f), 0.5f);
}

TEST_F(SaveStoreTest, ASaveLeftWithoutAFileAfterKeepingTheDamagedOneAsideIsFinishedNextStart) {
  WriteFile("{broken");
  SaveStore s = Open();
  SaveStore::Disk disk = SaveStore::RealDisk();
  disk.rename = [real = disk.rename](const fs::path& from, const fs::path& to) {
    if (to.filename() == SaveStore::FILE_NAME) return std::make_error_code(std::errc::io_error);
    return real(from, to);
  };
  s.SetDisk(disk);
  EXPECT_FALSE(s.SaveBool("TutorialFlg", false));
  EXPECT_EQ(ReadText(Beside(".corrupt")), "{broken");
  EXPECT_EQ(LogLinesWith("the next start will"), 1u);
  EXPECT_FALSE(Open().LoadBool("TutorialFlg", true));
  EXPECT_EQ(LogLinesWith("finished the save cut short"), 1u);
  EXPECT_TRUE(Temps().empty());
}

TEST_F(SaveStoreTest, LinksPlantedAtTheTemporaryNamesAfterTheStartAreNeverFollowed) {
  SaveStore s = Open();
  EXPECT_TRUE(s.LoadBool("TutorialFlg", true));  // the start has come and gone
  const fs::path victim = folder / "victim.txt";
  WriteText(victim, "the player's other file");
  const fs::path nowhere = folder / "made-through-a-link";
  // The next names a save would take, and the one name earlier games used.
  fs::create_symlink(victim, Beside(".tmp"));
  for (unsigned serial = 0; serial < 8; ++serial) fs::create_symlink(victim, s.TempPath(serial));
  fs::create_symlink(nowhere, s.TempPath(8));
  fs::create_directories(s.TempPath(9));

  ASSERT_TRUE(s.SaveBool("TutorialFlg", false));
  EXPECT_EQ(ReadText(victim), "the player's other file");
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_EQ(TypeOf(s.TempPath(0)), fs::file_type::symlink);
  EXPECT_EQ(TypeOf(File()), fs::file_type::regular);
  EXPECT_TRUE(Temps().empty());
  // The next start leaves what is not its own alone.
  EXPECT_FALSE(Open().LoadBool("TutorialFlg", true));
  EXPECT_EQ(TypeOf(Beside(".tmp")), fs::file_type::symlink);
  EXPECT_TRUE(fs::is_directory(s.TempPath(9)));
  EXPECT_EQ(ReadText(victim), "the player's other file");
}

TEST_F(SaveStoreTest, ASaveCutShortIsFinishedWhateverProcessItsNameGives) {
  // The number in the temporary file's name is now another live process's: no game is halfway
  // through a save while this one holds the lock, so the file is a save cut short all the same.
  OtherGame other;
  ASSERT_TRUE(other.Started()) << std::strerror(errno);
  WriteFile(R"({"TutorialFlg": true, "SoundValue": 0.5})");
  fs::last_write_time(File(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  const fs::path whole = Beside(".tmp-" + other.Number() + "-4");
  const fs::path partial = Beside(".tmp-" + other.Number() + "-5");
  const fs::path copy = Beside(".bak.tmp-" + other.Number() + "-6");
  WriteText(whole, R"({"TutorialFlg": false, "SoundValue": 0.5})");
  WriteText(partial, R"({"TutorialFlg": fa)");
  WriteText(copy, R"({"TutorialFlg": true})");

  SaveStore s = Open();
  EXPECT_FALSE(s.LoadBool("TutorialFlg", true));
  EXPECT_TRUE(Temps().empty());
  EXPECT_EQ(LogLinesWith("finished the save cut short in " + whole.string()), 1u);
  EXPECT_EQ(LogLinesWith("removed the save cut short"), 2u);
  EXPECT_FALSE(Open().LoadBool("TutorialFlg", true));
}

// --- The last good copy and one bad token ----------------------------------------------

constexpr const char* GOOD =
    R"({"ClearLevelAry": [2, 2, 1, 0, 0, 0, 0, 0, 0, 0], "DiceTypeFlg": false, "MoveLineFlg": false,)"
    R"( "SoundValue": 0.4, "TutorialFlg": false})";
// The same with a NaN in place of the volume, as a hand edit or a foreign writer leaves it.
constexpr const char* BAD_TOKEN =
    R"({"ClearLevelAry": [2, 2, 2, 1, 0, 0, 0, 0, 0, 0], "DiceTypeFlg": false, "MoveLineFlg": false,)"
    R"( "SoundValue": NaN, "TutorialFlg": false})";

TEST_F(SaveStoreTest, ADamagedFileReadsAsItsLastGoodCopy) {
  WriteFile(BAD_TOKEN);
  WriteText(Beside(".bak"), GOOD);
  SaveStore s = Open();
  EXPECT_EQ(s.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10)[2], 1);  // the copy's progress
  EXPECT_EQ(s.LoadFloat("SoundValue", 1.0f), 0.4f);
  EXPECT_FALSE(s.LoadBool("TutorialFlg", true));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("last good copy"), std::string::npos) << log[0];

  ASSERT_TRUE(s.SaveBool("DiceTypeFlg", true));
  EXPECT_EQ(ReadText(Beside(".corrupt")), BAD_TOKEN);
  EXPECT_EQ(ReadText(Beside(".bak")), GOOD);
  SaveStore again = Open();
  EXPECT_TRUE(again.LoadBool("DiceTypeFlg", false));
  EXPECT_EQ(again.LoadFloat("SoundValue", 1.0f), 0.4f);
}

struct NoGoodCopy {
  const char* name;
  const char* backup;  // null: none
};

class SaveStoreNoGoodCopy : public SaveStoreTest,
                            public ::testing::WithParamInterface<NoGoodCopy> {};

TEST_P(SaveStoreNoGoodCopy, OneBadTokenCostsOnlyItsOwnKey) {
  WriteFile(BAD_TOKEN);
  if (GetParam().backup) WriteText(Beside(".bak"), GetParam().backup);
  SaveStore s = Open();
  EXPECT_EQ(s.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10),
            (std::vector<int>{2, 2, 2, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(s.LoadBool("DiceTypeFlg", true));
  EXPECT_FALSE(s.LoadBool("TutorialFlg", true));  // after the bad token
  EXPECT_EQ(s.LoadFloat("SoundValue", 1.0f), 1.0f);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("kept 4 keys"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("lost 1"), std::string::npos) << log[0];

  // The first save keeps the damaged file; the one after that writes a good copy, the damaged
  // copy kept aside first.
  ASSERT_TRUE(s.SaveFloat("SoundValue", 0.7f));
  EXPECT_EQ(ReadText(Beside(".corrupt")), BAD_TOKEN);
  ASSERT_TRUE(s.SaveBool("MoveLineFlg", true));
  if (GetParam().backup) {
    EXPECT_EQ(ReadText(Beside(".bak.corrupt")), GetParam().backup);
  }
  SaveStore again = Open();
  EXPECT_FALSE(again.LoadBool("TutorialFlg", true));
  EXPECT_EQ(again.LoadFloat("SoundValue", 1.0f), 0.7f);
  EXPECT_TRUE(again.LoadBool("MoveLineFlg", false));
  EXPECT_EQ(nlohmann::json::parse(ReadText(Beside(".bak"))).value("SoundValue", 0.0), 0.7f);
}

INSTANTIATE_TEST_SUITE_P(Copies, SaveStoreNoGoodCopy,
                         ::testing::Values(NoGoodCopy{"no_copy", nullptr},
                                           NoGoodCopy{"damaged_copy", "{\"Tutor"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SaveStoreReadableMembers, KeepWhatReadsAsWrittenAndDropTheRest) {
  struct Case {
    const char* name;
    const char* text;
    const char* kept;  // as JSON
    std::size_t lost;
  };
  const Case cases[] = {
      {"good file", R"({"a": 1, "b": [1, 2], "c": {"d": true}})",
       R"({"a": 1, "b": [1, 2], "c": {"d": true}})", 0},
      {"bad token", R"({"a": NaN, "b": 2})", R"({"b": 2})", 1},
      {"bad token in an array", R"({"a": [1, x, 3], "b": 2})", R"({"b": 2})", 1},
      {"commas and braces in strings", R"({"a,}": "x, \"}", "b": 2})",
       R"({"a,}": "x, \"}", "b": 2})", 0},
      {"cut short in a number", R"({"a": true, "b": 12)", R"({"a": true})", 1},
      {"cut short after a comma", R"({"a": true, )", R"({"a": true})", 0},
      {"stray bracket", R"({"a": 1], "b": 2})", R"({"b": 2})", 1},
      {"unclosed bracket swallows the rest", R"({"a": [1, "b": 2})", R"({})", 1},
      {"repeated key: the last", R"({"a": 1, "a": 2})", R"({"a": 2})", 0},
      {"trailing garbage", R"({"a": 1} xyz)", R"({"a": 1})", 0},
      {"byte order mark", "\xef\xbb\xbf{\"a\": 1, \"b\": ?}", R"({"a": 1})", 1},
      {"not an object", "[1, 2]", "{}", 0},
      {"empty", "", "{}", 0},
  };
  for (const Case& c : cases) {
    std::size_t lost = 99;
    EXPECT_EQ(SaveStore::ReadableMembers(c.text, &lost), nlohmann::json::parse(c.kept)) << c.name;
    EXPECT_EQ(lost, c.lost) << c.name;
  }
}

// --- Two games on one folder --------------------------------------------------------------

// Each entry the larger of the two, as progress that only goes up.
nlohmann::json Larger(const nlohmann::json* stored, const nlohmann::json& mine) {
  if (!stored || !stored->is_array() || stored->size() != mine.size()) return mine;
  nlohmann::json out = mine;
  for (std::size_t i = 0; i < mine.size(); ++i)
    out[i] = std::max((*stored)[i].get<int>(), mine[i].get<int>());
  return out;
}

TEST_F(SaveStoreTest, TwoGamesSavingAtOnceLoseNothing) {
  constexpr int SAVES = 120;
  // Each game counts up its own key and raises its own entry of a shared one.
  const auto play = [this](const std::string& own, std::size_t entry) {
    SaveStore s(folder, [](const std::string&) {});
    s.SetMerge("Most", Larger);
    std::vector<int> most(2, 0);
    bool ok = true;
    for (int i = 1; i <= SAVES; ++i) {
      most[entry] = i;
      ok = s.SaveIntArray(own, {i}) && s.SaveIntArray("Most", most) && ok;
    }
    return ok;
  };
  OtherGame other([&] { return play("Other", 1); }, OtherGame::Then::End);
  ASSERT_TRUE(other.Started()) << std::strerror(errno);
  EXPECT_TRUE(play("This", 0));
  ASSERT_TRUE(other.Ended());

  SaveStore s = Open();
  EXPECT_EQ(s.LoadIntArray("This", {}), std::vector<int>{SAVES});
  EXPECT_EQ(s.LoadIntArray("Other", {}), std::vector<int>{SAVES});
  EXPECT_EQ(s.LoadIntArray("Most", {}), (std::vector<int>{SAVES, SAVES}));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(Temps().empty());
}

TEST_F(SaveStoreTest, ASettingTakesTheNewestChange) {
  SaveStore a = Open(), b = Open();
  EXPECT_EQ(a.LoadFloat("SoundValue", 1.0f), 1.0f);
  EXPECT_TRUE(a.LoadBool("DiceTypeFlg", true));
  EXPECT_TRUE(b.LoadBool("MoveLineFlg", true));
  ASSERT_TRUE(b.SaveFloat("SoundValue", 0.3f));
  ASSERT_TRUE(b.SaveBool("DiceTypeFlg", false));
  // The other game leaves its settings panel with one change: the two it did not change keep
  // what b saved meanwhile, the one it changed is its own.
  ASSERT_TRUE(a.SaveFloat("SoundValue", 1.0f));
  ASSERT_TRUE(a.SaveBool("DiceTypeFlg", true));
  ASSERT_TRUE(a.SaveBool("MoveLineFlg", false));
  SaveStore c = Open();
  EXPECT_EQ(c.LoadFloat("SoundValue", 1.0f), 0.3f);
  EXPECT_FALSE(c.LoadBool("DiceTypeFlg", true));
  EXPECT_FALSE(c.LoadBool("MoveLineFlg", true));
  // A change of a's own, later, is the newest.
  ASSERT_TRUE(a.SaveFloat("SoundValue", 0.6f));
  ASSERT_TRUE(b.SaveBool("MoveLineFlg", true));  // b saves what it read: no change
  SaveStore d = Open();
  EXPECT_EQ(d.LoadFloat("SoundValue", 1.0f), 0.6f);
  EXPECT_FALSE(d.LoadBool("MoveLineFlg", true));
  EXPECT_FALSE(d.LoadBool("DiceTypeFlg", true));
}

TEST_F(SaveStoreTest, AGameThatCannotTakeTheLockSavesAllTheSameAndSaysSo) {
  ASSERT_TRUE(Open().SaveBool("TutorialFlg", false));
  const fs::path lockFile = Beside(".lock");
  OtherGame holder([&] {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
  });
  ASSERT_TRUE(holder.WorkDone());
  SaveStore s = Open();
  s.SetLockWait(std::chrono::milliseconds(50));
  EXPECT_TRUE(s.SaveFloat("SoundValue", 0.2f));
  EXPECT_EQ(LogLinesWith("another game has held " + lockFile.string()), 1u);
  SaveStore again = Open();
  EXPECT_EQ(again.LoadFloat("SoundValue", 1.0f), 0.2f);
  EXPECT_FALSE(again.LoadBool("TutorialFlg", true));
}

TEST_F(SaveStoreTest, AMissingFileReadsAsItsLastGoodCopyAndNeverReplacesIt) {
  const std::string copy =
      R"({"ClearLevelAry": [2, 2, 2, 1, 0, 0, 0, 0, 0, 0], "TutorialFlg": false})";
  WriteText(Beside(".bak"), copy);
  SaveStore s = Open();
  EXPECT_EQ(s.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10)[2], 2);
  EXPECT_EQ(LogLinesWith("is missing; read the last good copy"), 1u);
  ASSERT_TRUE(s.SaveFloat("SoundValue", 0.4f));
  EXPECT_EQ(ReadText(Beside(".bak")), copy);
  ASSERT_TRUE(s.SaveBool("DiceTypeFlg", false));
  for (const fs::path& file : {File(), Beside(".bak")}) {
    const auto doc = nlohmann::json::parse(ReadText(file));
    EXPECT_EQ(doc["ClearLevelAry"][2], 2) << file;
    EXPECT_EQ(doc["TutorialFlg"], false) << file;
  }
}

TEST_F(SaveStoreTest, AFileTheGameWritesAlwaysReadsBack) {
  // Another program's large entry, written compactly: indented it would pass the size the game
  // reads, and every key would read as its default at the next start.
  nlohmann::json file = {{"ClearLevelAry", {2, 2, 2, 2, 2, 2, 1, 0, 0, 0}},
                         {"Extra", std::vector<int>(40000, 0)}};
  WriteFile(file.dump());
  ASSERT_LT(ReadFile().size(), SaveStore::FILE_SIZE_MAX / 3);
  ASSERT_GT(file.dump(2).size(), SaveStore::FILE_SIZE_MAX);
  ASSERT_TRUE(Open().SaveFloat("SoundValue", 0.5f));
  EXPECT_LE(ReadFile().size(), SaveStore::FILE_SIZE_MAX);
  SaveStore again = Open();
  EXPECT_EQ(again.LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10)[5], 2);
  EXPECT_EQ(again.LoadFloat("SoundValue", 1.0f), 0.5f);
  EXPECT_TRUE(log.empty());

  // One that would come out past it anyway (short numbers written out long) is not written:
  // the file stays as it was and still reads.
  std::string longer = R"({"ClearLevelAry": [2, 1, 0, 0, 0, 0, 0, 0, 0, 0], "Extra": [1e5)";
  while (longer.size() < SaveStore::FILE_SIZE_MAX - 8) longer += ",1e5";
  longer += "]}";
  WriteFile(longer);
  SaveStore s = Open();
  EXPECT_FALSE(s.SaveFloat("SoundValue", 0.8f));
  EXPECT_EQ(LogLinesWith("past the " + std::to_string(SaveStore::FILE_SIZE_MAX)), 1u);
  EXPECT_EQ(ReadFile(), longer);
  EXPECT_TRUE(Temps().empty());
  EXPECT_EQ(Open().LoadIntArray("ClearLevelAry", DEFAULT_LEVELS, 10)[0], 2);
}

TEST(SaveStoreIntEntries, ReadEachEntryOnItsOwn) {
  const auto entries = SaveStore::IntEntries(nlohmann::json::parse(
      R"([2, 2.0, -0.0, 2.5, "2", 1e10, -2147483648, 2147483647, 2147483648, null, true, [1]])"));
  ASSERT_TRUE(entries);
  const std::vector<std::optional<int>> expected{2,          2,  0,  {}, {}, {}, -2147483647 - 1,
                                                 2147483647, {}, {}, {}, {}};
  EXPECT_EQ(*entries, expected);
  EXPECT_FALSE(SaveStore::IntEntries(nlohmann::json::parse(R"({"a": 1})")));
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
  // What opening a file in a read-only folder gives.
  d.writeNew = [](const fs::path&, const std::string&) {
    return std::make_error_code(std::errc::permission_denied);
  };
  return d;
}

SaveStore::Disk DiskFullHalfway() {
  SaveStore::Disk d = SaveStore::RealDisk();
  d.writeNew = [](const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text.substr(0, text.size() / 2);
    return std::make_error_code(std::errc::no_space_on_device);
  };
  return d;
}

SaveStore::Disk RenameRefused() {
  SaveStore::Disk d = SaveStore::RealDisk();
  d.rename = [](const fs::path&, const fs::path&) {
    return std::make_error_code(std::errc::io_error);
  };
  return d;
}

class SaveStoreWriteFault : public SaveStoreTest,
                            public ::testing::WithParamInterface<WriteFault> {};

TEST_P(SaveStoreWriteFault, KeepsTheLastCompleteFileAndSaysWhy) {
  ASSERT_TRUE(Open().SaveIntArray("ClearLevelAry", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  const std::string before = ReadFile();

  SaveStore s = Open();
  s.SetDisk(GetParam().disk());
  EXPECT_FALSE(s.SaveIntArray("ClearLevelAry", {2, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find(GetParam().reason), std::string::npos) << log.back();
  EXPECT_EQ(LogLinesWith("unchanged"), 1u);
  EXPECT_EQ(ReadFile(), before);
  EXPECT_TRUE(Temps().empty());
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

TEST(SaveStoreNoFolder, PlaysOnWithDefaultsAndSaysEachSaveIsNotMade) {
  std::vector<std::string> log;
  SaveStore s({}, [&log](const std::string& line) { log.push_back(line); });
  EXPECT_TRUE(s.LoadBool("TutorialFlg", true));
  EXPECT_FALSE(s.SaveBool("TutorialFlg", false));
  EXPECT_FALSE(s.LoadBool("TutorialFlg", true));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("TutorialFlg is not saved"), std::string::npos) << log[0];
}

// The process died between writing the temporary file and renaming it over the save.
struct CutShort {
  const char* name;
  const char* saved;                      // the last complete file, or null
  const char* tmp;                        // what the temporary file holds
  bool taken;                             // whether it becomes the file
  const char* tmpName = "save.json.tmp";  // as earlier games named it
  bool tmpOlder = false;                  // written before the file it would replace
};

class SaveStoreCutShort : public SaveStoreTest, public ::testing::WithParamInterface<CutShort> {};

TEST_P(SaveStoreCutShort, TheNextStartReadsTheLastCompleteSaveAndCleansUp) {
  const CutShort& c = GetParam();
  if (c.saved) WriteFile(c.saved);
  WriteText(folder / c.tmpName, c.tmp);
  if (c.tmpOlder)
    fs::last_write_time(folder / c.tmpName, fs::last_write_time(File()) - std::chrono::seconds(10));
  const bool tutorialFlg = nlohmann::json::parse(c.taken   ? c.tmp
                                                 : c.saved ? c.saved
                                                           : "{}")
                               .value("TutorialFlg", true);
  SaveStore s = Open();
  EXPECT_EQ(s.LoadBool("TutorialFlg", true), tutorialFlg);
  EXPECT_TRUE(Temps().empty());
  EXPECT_EQ(LogLinesWith("cut short"), 1u);
  EXPECT_EQ(LogLinesWith(c.taken ? "finished the save cut short" : "removed the save cut short"),
            1u);
  if (c.taken || c.saved) {
    EXPECT_EQ(ReadFile(), c.taken ? c.tmp : c.saved);
  }
  // And the next save goes through as usual.
  EXPECT_TRUE(s.SaveFloat("SoundValue", 0.7f));
  EXPECT_EQ(Open().LoadBool("TutorialFlg", true), tutorialFlg);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveStoreCutShort,
    ::testing::Values(
        // Synced before it was cut short, a whole file is the newest save; one cut short in its
        // writing, or older than the file, leaves the file as it was.
        CutShort{"whole_tmp_beside_the_save", R"({"TutorialFlg": false})",
                 R"({"TutorialFlg": true})", true},
        CutShort{"partial_tmp_beside_the_save", R"({"TutorialFlg": false})",
                 R"({"TutorialFlg": tr)", false},
        CutShort{"older_whole_tmp_beside_the_save", R"({"TutorialFlg": false})",
                 R"({"TutorialFlg": true})", false, "save.json.tmp-99999999-2", true},
        CutShort{"whole_tmp_beside_a_damaged_save", "{broken", R"({"TutorialFlg": false})", true,
                 "save.json.tmp-99999999-2", true},
        // No file at all: a whole temporary file is the save that was being made.
        CutShort{"whole_tmp_alone", nullptr, R"({"TutorialFlg": false})", true},
        CutShort{"partial_tmp_alone", nullptr, R"({"TutorialFlg": fal)", false},
        // Of a game gone: no process has a number past the kernel's highest, 4194304.
        CutShort{"whole_tmp_of_today_alone", nullptr, R"({"TutorialFlg": false})", true,
                 "save.json.tmp-99999999-3"},
        // A copy cut short is never taken for the save.
        CutShort{"whole_copy_tmp_alone", nullptr, R"({"TutorialFlg": false})", false,
                 "save.json.bak.tmp-99999999-4"}),
    [](const auto& param) { return std::string(param.param.name); });

// --- The scratch folder these tests save in ------------------------------------------------

TEST(ScratchFolderTest, SkipsEveryNameTakenAndThrowsWhenNoFolderCanBeMade) {
  const ScratchFolder first{"pk-scratch"};
  const std::string name = first.path().string();
  const std::string stem = name.substr(0, name.rfind('-') + 1);
  const unsigned n = static_cast<unsigned>(std::stoul(name.substr(stem.size())));
  const auto next = [&](unsigned k) { return fs::path(stem + std::to_string(n + k)); };
  // As an earlier process of the same number could have left them.
  WriteText(next(1), "left");
  fs::create_symlink(next(1000), next(2));
  fs::create_directory(next(3));
  {
    const ScratchFolder second{"pk-scratch"};
    EXPECT_EQ(second.path(), next(4));
    EXPECT_TRUE(fs::is_directory(second.path()));
  }
  EXPECT_FALSE(fs::exists(next(4)));
  EXPECT_EQ(ReadText(next(1)), "left");
  EXPECT_EQ(TypeOf(next(2)), fs::file_type::symlink);
  EXPECT_TRUE(fs::is_directory(next(3)));
  for (unsigned k = 1; k <= 3; ++k) fs::remove(next(k));

  EXPECT_THROW(ScratchFolder(std::string(300, 'x')), fs::filesystem_error);  // a name too long
}

// --- The folder used when the per-user data folder cannot be made --------------------------

class PrivateFolderTest : public SaveStoreTest {
 protected:
  bool Make(const fs::path& path) { return SaveStore::MakePrivateFolder(path, why); }
  std::string why;
};

TEST_F(PrivateFolderTest, IsMadeForThisUserAloneAndAcceptedAgain) {
  const fs::path p = folder / "pipkings-private";
  ASSERT_TRUE(Make(p)) << why;
  struct stat st {};
  ASSERT_EQ(::lstat(p.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_TRUE(Make(p)) << why;
}

TEST_F(PrivateFolderTest, IsRefusedWhenItIsNotThisUsersOwn) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* why;
  } cases[] = {
      {"open to others",
       [](const fs::path& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms(0755));
       },
       "open to other users (mode 0755)"},
      {"a link to a folder of ours",
       [this](const fs::path& p) {
         fs::create_directory(folder / "elsewhere");
         fs::permissions(folder / "elsewhere", fs::perms(0700));
         fs::create_symlink(folder / "elsewhere", p);
       },
       "not a folder"},
      {"a file", [](const fs::path& p) { WriteText(p, "x"); }, "not a folder"},
  };
  for (const auto& c : cases) {
    const fs::path p = folder / (std::string("pk-") + c.name);
    c.plant(p);
    why.clear();
    EXPECT_FALSE(Make(p)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

TEST_F(PrivateFolderTest, IsRefusedWhenAnotherUserOwnsIt) {
  const fs::path p = folder / "pipkings-taken";
  fs::create_directory(p);
  fs::permissions(p, fs::perms(0700));
  constexpr uid_t OTHER = 4242;
  if (::geteuid() == OTHER || ::chown(p.c_str(), OTHER, OTHER) != 0)
    GTEST_SKIP() << "cannot give a folder to user " << OTHER << " (" << std::strerror(errno)
                 << "): run as root to test a folder owned by someone else";
  EXPECT_FALSE(Make(p));
  EXPECT_NE(why.find("belongs to user 4242"), std::string::npos) << why;
}

}  // namespace
}  // namespace pk
