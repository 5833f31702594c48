// Where the real game keeps its save: the per-user data folder by the XDG rules, taken only
// when it is the player's own; without one, a folder of the player's own under the temp folder;
// or none at all.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/scratch_folder.hpp"
#include "platform/sdl/sdl_backend.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or clears it, for nothing) for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class SaveFolderTest : public ::testing::Test {
 protected:
  // With no HOME and no XDG_DATA_HOME SDL has no per-user data folder to give.
  fs::path Choose() {
    const ScopedEnv home("HOME", std::nullopt), data("XDG_DATA_HOME", std::nullopt),
        tmp("TMPDIR", temp.string());
    return ChooseSaveFolder({}, [this](const std::string& line) { log.push_back(line); });
  }
  fs::path Fallback() const { return temp / ("pipkings-" + std::to_string(::geteuid())); }

  ScratchFolder scratch_{"pk-save-folder"};
  const fs::path temp = scratch_.path();
  std::vector<std::string> log;
};

TEST_F(SaveFolderTest, AFolderAskedForIsTaken) {
  EXPECT_EQ(
      ChooseSaveFolder("/some/where", [this](const std::string& line) { log.push_back(line); }),
      "/some/where");
  EXPECT_TRUE(log.empty());
}

TEST_F(SaveFolderTest, TheDataFolderFollowsTheXdgRules) {
  const fs::path home = temp / "home", data = temp / "data";
  const struct {
    std::optional<std::string> dataHome;
    fs::path folder;
  } cases[] = {
      {data.string(), data / "pipkings"},
      {std::nullopt, home / ".local/share/pipkings"},
      // Empty or relative: as if unset, never a folder under "/" or the current folder.
      {"", home / ".local/share/pipkings"},
      {"pk-relative-data", home / ".local/share/pipkings"},
  };
  for (const auto& c : cases) {
    const ScopedEnv h("HOME", home.string()), x("XDG_DATA_HOME", c.dataHome);
    EXPECT_EQ(ChooseSaveFolder({}, [this](const std::string& line) { log.push_back(line); }),
              c.folder)
        << c.dataHome.value_or("(unset)");
    struct stat st {};
    ASSERT_EQ(::stat(c.folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // made closed to others, its parents too
    ASSERT_EQ(::stat(c.folder.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(fs::exists("pk-relative-data"));
  EXPECT_TRUE(log.empty());
}

TEST_F(SaveFolderTest, ADataFolderThatIsNotThePlayersOwnMeansNoSaving) {
  const fs::path data = temp / "data", folder = data / "pipkings";
  const ScopedEnv x("XDG_DATA_HOME", data.string());
  const auto choose = [this] {
    log.clear();
    return ChooseSaveFolder({}, [this](const std::string& line) { log.push_back(line); });
  };
  // The player's own, kept elsewhere through a link, and readable by others: taken.
  fs::create_directories(temp / "elsewhere");
  fs::permissions(temp / "elsewhere", fs::perms(0755));
  fs::create_directories(data);
  fs::create_directory_symlink(temp / "elsewhere", folder);
  EXPECT_EQ(choose(), folder);
  // Open to others' writing: anyone could plant files or links in it.
  fs::permissions(temp / "elsewhere", fs::perms(0775));
  EXPECT_EQ(choose(), fs::path());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("open to other users' writing (mode 0775)"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("plays on without saving"), std::string::npos) << log[0];

  fs::permissions(temp / "elsewhere", fs::perms(0700));
  constexpr uid_t OTHER = 4242;
  if (::geteuid() == OTHER || ::chown((temp / "elsewhere").c_str(), OTHER, OTHER) != 0)
    GTEST_SKIP() << "cannot give a folder to user " << OTHER << " (" << std::strerror(errno)
                 << "): run as root to test a folder owned by someone else";
  EXPECT_EQ(choose(), fs::path());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("belongs to user 4242"), std::string::npos) << log[0];
  EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));
}

TEST(TempFolderTest, AnEmptyOrRelativeTmpdirMeansTmp) {
  for (const char* value : {"", "relative/tmp"}) {
    const ScopedEnv tmp("TMPDIR", std::string(value));
    EXPECT_EQ(TempFolder(), fs::path("/tmp")) << "'" << value << "'";
  }
  const ScopedEnv unset("TMPDIR", std::nullopt);
  EXPECT_EQ(TempFolder(), fs::path("/tmp"));
  const ScopedEnv set("TMPDIR", std::string("/var/tmp"));
  EXPECT_EQ(TempFolder(), fs::path("/var/tmp"));
}

TEST_F(SaveFolderTest, WithoutAPerUserDataFolderTheGameSavesInAPrivateFolderOfItsOwn) {
  ASSERT_EQ(Choose(), Fallback());
  struct stat st {};
  ASSERT_EQ(::lstat(Fallback().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("no per-user data folder"), std::string::npos) << log[0];
  // The next start takes the same folder.
  EXPECT_EQ(Choose(), Fallback());
}

TEST_F(SaveFolderTest, AFallbackFolderThatIsNotThePlayersOwnMeansNoSaving) {
  // Someone else was there first: a link to a folder of theirs, or a folder they own.
  fs::create_directory(temp / "theirs");
  fs::create_directory_symlink(temp / "theirs", Fallback());
  EXPECT_EQ(Choose(), fs::path());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("not a folder"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("plays on without saving"), std::string::npos) << log[0];

  fs::remove(Fallback());
  fs::create_directory(Fallback());
  fs::permissions(Fallback(), fs::perms(0700));
  constexpr uid_t OTHER = 4242;
  if (::geteuid() == OTHER || ::chown(Fallback().c_str(), OTHER, OTHER) != 0)
    GTEST_SKIP() << "cannot give a folder to user " << OTHER << " (" << std::strerror(errno)
                 << "): run as root to test a folder owned by someone else";
  log.clear();
  EXPECT_EQ(Choose(), fs::path());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("belongs to user 4242"), std::string::npos) << log[0];
  EXPECT_TRUE(fs::is_empty(Fallback()));
}

}  // namespace
}  // namespace pk
