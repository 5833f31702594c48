#include "platform/pages.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scratch_folder.hpp"

namespace pk {
namespace {

namespace fs = std::filesystem;

TEST(PagesTest, APageIsItsPathUnderTheBaseAndAFolderItsIndexWhereNoServerIs) {
  struct Case {
    std::string base, path, url;
  };
  for (const Case& c : std::vector<Case>{
           {"file:///usr/share/pipkings/pages/", "/contact/",
            "file:///usr/share/pipkings/pages/contact/index.html"},
           {"file:///usr/share/pipkings/pages/", "/Quorvel/quorvel_privacypolicy_ja.html",
            "file:///usr/share/pipkings/pages/Quorvel/quorvel_privacypolicy_ja.html"},
           {"file:///p/", "contact/", "file:///p/contact/index.html"},
           {"file:///p/", "/", "file:///p/index.html"},
           {"http://127.0.0.1:8080/", "/contact/", "http://127.0.0.1:8080/contact/"},
           {"https://play.example/games/", "/Quorvel/quorvel_privacypolicy_en.html",
            "https://play.example/games/Quorvel/quorvel_privacypolicy_en.html"},
       }) {
    EXPECT_EQ(PageURL(c.base, c.path), c.url) << c.base << " " << c.path;
  }
}

TEST(PagesTest, AFolderAddressEncodesWhatAFileAddressCannotHoldAsItIs) {
  EXPECT_EQ(FolderURL("/usr/share/pipkings/pages"), "file:///usr/share/pipkings/pages/");
  EXPECT_EQ(FolderURL("/usr/share/pipkings/pages/"), "file:///usr/share/pipkings/pages/");
  EXPECT_EQ(FolderURL("/home/ann lee/a#b?c%d/x/../pages"),
            "file:///home/ann%20lee/a%23b%3Fc%25d/pages/");
  EXPECT_EQ(FolderURL("/home/\xE3\x82\xA2/p"), "file:///home/%E3%82%A2/p/");
}

// The folders a program could see: an install (prefix/games/pipkings beside
// prefix/share/pipkings/pages), a build tree, its source copy and a configured prefix.
class FindPagesTest : public ::testing::Test {
 protected:
  fs::path Make(const fs::path& relative) {
    fs::create_directories(root.path() / relative);
    return root.path() / relative;
  }
  PagesPlaces Places(const fs::path& program) {
    PagesPlaces p;
    p.programFolder = program;
    p.buildTree = root.path() / "src/build";
    p.sourceCopy = root.path() / "src/app/pages";
    p.installed = "share/pipkings/pages";
    p.prefix = root.path() / "usr/local";
    return p;
  }
  ScratchFolder root{"pipkings-pages-test"};
};

TEST_F(FindPagesTest, AProgramInItsBuildTreeOpensTheSourceCopyEvenWithAnInstallAtItsPrefix) {
  const fs::path source = Make("src/app/pages");
  Make("usr/local/share/pipkings/pages");
  const fs::path program = Make("src/build/app");
  EXPECT_EQ(FindPagesFolder(Places(program)), source);
  EXPECT_EQ(FindPagesFolder(Places(program.string() + "/")), source);  // as SDL gives it
}

TEST_F(FindPagesTest, AnInstalledProgramOpensTheCopyBesideItWhereverTheInstallWasMoved) {
  Make("src/app/pages");
  Make("usr/local/share/pipkings/pages");
  for (const char* bin : {"opt/games", "home/ann/.local/bin"}) {
    const fs::path prefix = root.path() / fs::path(bin).parent_path();
    const fs::path pages = Make(prefix.lexically_relative(root.path()) / "share/pipkings/pages");
    EXPECT_EQ(FindPagesFolder(Places(Make(bin).string() + "/")), pages) << bin;
  }
}

TEST_F(FindPagesTest, WithoutACopyBesideItAProgramOpensThePrefixsAndElseNone) {
  const fs::path program = Make("elsewhere/bin");
  Make("src/app/pages");  // the build tree's, but the program is not in it
  EXPECT_EQ(FindPagesFolder(Places(program)), fs::path());
  const fs::path prefixed = Make("usr/local/share/pipkings/pages");
  EXPECT_EQ(FindPagesFolder(Places(program)), prefixed);
  // A tree whose name only begins like the build tree's is not inside it.
  Make("src/build-other/app");
  fs::remove_all(prefixed);
  EXPECT_EQ(FindPagesFolder(Places(root.path() / "src/build-other/app")), fs::path());
}

}  // namespace
}  // namespace pk
