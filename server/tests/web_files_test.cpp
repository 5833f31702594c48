// The page's folder: what a request may name and what it may not, the types, the policy.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "server/secure.hpp"
#include "server/web_files.hpp"

namespace pk::server {
namespace {

namespace fs = std::filesystem;

class WebFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The token in the name keeps test runs at the same time out of each other's folders.
    base_ = fs::temp_directory_path() / ("pk-web-" + NewToken());
    root_ = base_ / "page";
    fs::create_directories(root_ / "sub");
    Write(root_ / "index.html",
          "<html><script>var a = 1;</script><style>b{}</style>"
          "<script src=\"x.js\"></script></html>");
    Write(root_ / "game.wasm", "\0asm");
    Write(root_ / "sub" / "a.js", "1");
    Write(base_ / "secret.txt", "not for the web");
    fs::create_symlink(base_ / "secret.txt", root_ / "out.txt");
    // Leads to the parent of the root, so the root can be found again below itself as up/page. A
    // directory walk that followed this link would go round in circles.
    fs::create_directory_symlink(base_, root_ / "up");
    fs::create_symlink(root_ / "sub" / "a.js", root_ / "in.js");
  }
  // remove_all deletes a link itself, not what it leads to, so the up link does not send it round.
  void TearDown() override { fs::remove_all(base_); }
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  fs::path base_, root_;
};

// Each target takes the whole way through Find: a bare slash gets index.html, the query is cut
// off, %61 decodes to the letter a (6 * 16 + 1 = 97), and in.js is reported as the file it leads
// to.
TEST_F(WebFolder, ServesItsFilesWithTheirTypes) {
  const WebRoot web(root_);
  struct Case {
    const char* target;
    const char* file;  // relative to the root
    const char* type;
  };
  for (const Case& c : {Case{"/", "index.html", "text/html; charset=utf-8"},
                        Case{"/index.html?room=ACD347", "index.html", "text/html; charset=utf-8"},
                        Case{"/game.wasm", "game.wasm", "application/wasm"},
                        Case{"/sub/a.js", "sub/a.js", "text/javascript; charset=utf-8"},
                        Case{"/sub/%61.js", "sub/a.js", "text/javascript; charset=utf-8"},
                        Case{"/in.js", "sub/a.js", "text/javascript; charset=utf-8"}}) {
    const WebLookup found = web.Find(c.target);
    ASSERT_TRUE(found.file) << c.target;
    // The expected path is resolved too, since Find returns resolved paths and the temporary
    // folder may itself be reached through a link.
    EXPECT_EQ(found.file->path, fs::canonical(root_ / c.file)) << c.target;
    EXPECT_EQ(found.file->contentType, c.type) << c.target;
  }
}

// Two kinds of refusal: 400 when the text of the target is malformed, settled before the disk is
// touched, and 404 when the name is well formed but gives no regular file inside the root.
TEST_F(WebFolder, NoPathLeavesTheFolder) {
  const WebRoot web(root_);
  struct Case {
    const char* target;
    int status;
  };
  for (const Case& c : {
           Case{"/../secret.txt", 400},
           Case{"/sub/../../secret.txt", 400},
           Case{"/sub/..", 400},
           Case{"/./index.html", 400},
           Case{"/%2e%2e/secret.txt", 400},
           Case{"/%2E%2E/secret.txt", 400},
           Case{"/.%2e/secret.txt", 400},
           Case{"/sub/%2e%2e%2f%2e%2e%2fsecret.txt", 400},
           Case{"/%252e%252e/secret.txt", 400},  // encoded twice
           Case{"/..%5csecret.txt", 400},        // an encoded backslash
           Case{"/..\\secret.txt", 400},
           Case{"/sub\\..\\..\\secret.txt", 400},
           Case{"/index.html%00.png", 400},  // NUL
           Case{"/index.html%0a", 400},
           Case{"/%", 400},
           Case{"/%zz", 400},
           Case{"//etc/passwd", 400},
           Case{"/sub//a.js", 400},
           Case{"http://example.com/index.html", 400},
           Case{"*", 400},
           Case{"", 400},
           Case{"/.hidden", 400},
           Case{"/out.txt", 404},             // a link to a file outside
           Case{"/up/secret.txt", 404},       // a link to a folder outside
           Case{"/up/page/index.html", 200},  // ...that leads back in
           Case{"/no-such-file", 404},
           Case{"/sub/", 404},  // no index.html there
       }) {
    const WebLookup found = web.Find(c.target);
    EXPECT_EQ(found.status, c.status) << c.target;
    EXPECT_EQ(found.file.has_value(), c.status == 200) << c.target;
  }
  // The empty path makes the constructor return early, so a well-formed target gets 404 here, not
  // 400.
  EXPECT_EQ(WebRoot({}).Find("/index.html").status, 404);  // no --web: nothing served
}

TEST_F(WebFolder, APageAllowsItsOwnInlineBlocksByHash) {
  const WebRoot web(root_);
  // Copied out, as the lookup result is a temporary that is gone at the end of this statement.
  const std::string page = web.Find("/").file->securityPolicy;
  EXPECT_NE(page.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-"), std::string::npos) << page;
  EXPECT_NE(page.find("style-src 'self' 'sha256-"), std::string::npos) << page;
  EXPECT_EQ(page.find("unsafe-inline"), std::string::npos) << page;
  EXPECT_NE(page.find("frame-ancestors 'none'"), std::string::npos) << page;
  // The script with src= is no inline block: one script and one style hash.
  std::size_t hashes = 0;
  // Searches on from one character after the last match, so no hash is counted twice.
  for (std::size_t at = page.find("'sha256-"); at != std::string::npos;
       at = page.find("'sha256-", at + 1))
    ++hashes;
  EXPECT_EQ(hashes, 2u) << page;
  // Only .html files have a stored policy; for others Find falls back to the common one.
  EXPECT_EQ(web.Find("/game.wasm").file->securityPolicy, FilePolicy());
}

// The game's support and privacy pages, as the browser build carries them beside the game: each
// under its own address, with its type and the page policy, which the pages meet without
// inline blocks (scripts and styles stay refused).
TEST(GamePages, AreServedUnderTheirAddressesWithTheirTypesAndThePagePolicy) {
  const WebRoot web(PK_SOURCE_PAGES);
  struct Case {
    const char* target;
    const char* file;
    const char* type;
  };
  // The first target ends in a slash, so Find adds index.html to it.
  for (const Case& c : {Case{"/contact/", "contact/index.html", "text/html; charset=utf-8"},
                        Case{"/Quorvel/quorvel_privacypolicy_en.html",
                             "Quorvel/quorvel_privacypolicy_en.html", "text/html; charset=utf-8"},
                        Case{"/Quorvel/quorvel_privacypolicy_ja.html",
                             "Quorvel/quorvel_privacypolicy_ja.html", "text/html; charset=utf-8"},
                        Case{"/pages.css", "pages.css", "text/css; charset=utf-8"},
                        Case{"/icon.svg", "icon.svg", "image/svg+xml"}}) {
    const WebLookup found = web.Find(c.target);
    ASSERT_TRUE(found.file) << c.target;
    EXPECT_EQ(found.file->path, fs::canonical(fs::path(PK_SOURCE_PAGES) / c.file)) << c.target;
    EXPECT_EQ(found.file->contentType, c.type) << c.target;
    const bool page = std::string_view(c.file).ends_with(".html");
    // For a page without inline blocks both functions give the same text, so this check fails as
    // soon as one of these pages gains an inline script or style.
    EXPECT_EQ(found.file->securityPolicy, page ? PagePolicy("") : FilePolicy()) << c.target;
  }
}

// The rolls take no seed, so the margin must leave room for chance: over 40000 rolls a share of
// 0.25 has a standard deviation of about 0.0022, which puts 0.012 more than five deviations away.
TEST(SecureRoll, GivesTheGameOddsAndTokensDiffer) {
  // Indexed by the face itself: places 1 to 6 count the faces, and place 0 must stay empty.
  int faces[7] = {};
  constexpr int kRolls = 40000;
  for (int i = 0; i < kRolls; ++i) ++faces[FaceValue(SecureRoll())];
  EXPECT_EQ(faces[0], 0);
  for (int v = 1; v <= 6; ++v) {
    // 1 and 6 are twice as likely as each other face: 2 * 0.25 + 4 * 0.125 = 1.
    const double expected = (v == 1 || v == 6) ? 0.25 : 0.125;
    EXPECT_NEAR(faces[v] / double(kRolls), expected, 0.012) << v;
  }
  const std::string a = NewToken(), b = NewToken();
  EXPECT_NE(a, b);
  EXPECT_TRUE(TokenMatches(a, TokenHash(a)));
  EXPECT_FALSE(TokenMatches(b, TokenHash(a)));
  // A hash one character short must be refused, not matched on the part that is there.
  EXPECT_FALSE(TokenMatches(a, TokenHash(a).substr(1)));
}

}  // namespace
}  // namespace pk::server
