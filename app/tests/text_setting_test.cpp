// Every text of the game, in both languages, as the real text renderer sets it at the widths the
// game gives it, window shape by window shape: the tutorial's fourteen pages, the title's panels,
// the result screens and the return-to-title dialog. Set as a typesetter would: no line starts
// with closing punctuation (。、」 and their kin) or ends with an opening bracket, no word is cut,
// no line is left holding a lone word or character when a neighbour could give it one, every line
// fits, and the lines of a centred text are centred by what shows of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/scenes.hpp"
#include "app/tests/offscreen_game.hpp"
#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "platform/app.hpp"
#include "platform/frame_view.hpp"
#include "platform/sdl/desktop_host.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/tests/render_fixture.hpp"
#include "platform/sdl/text_renderer.hpp"
#include "shell/match_options.hpp"
#include "title/room_menu.hpp"
#include "title/title_scene.hpp"
#include "title/title_scene_director.hpp"
#include "tutorial/tutorial_pages.hpp"
#include "tutorial/tutorial_scene.hpp"
#include "tutorial/tutorial_scene_director.hpp"

namespace pk::test {
namespace {

struct Shape {
  const char* name;
  int width, height;
};

const Shape SHAPES[] = {
    {"Phone360x640", 360, 640},
    {"Phone9x21", 360, 840},
    {"Phone390x844", 390, 844},
    {"Phone390x844Page", 1170, 2532},
    {"TabletPortrait", 768, 1024},
    {"TabletLandscape", 1024, 768},
    {"Square", 800, 800},
    {"PhoneSideways", 844, 390},
    {"Desktop1920x1080", 1920, 1080},
    {"UltraWide2560x1080", 2560, 1080},
};

// What may not begin a line (closing brackets, stops, commas, marks, small kana, the long vowel)
// and what may not end one (opening brackets).
constexpr std::u32string_view NO_START =
    U"、。，．・：；！？ー」』）］】ぁぃぅぇぉっゃゅょァィゥェォッャュョ,.:;!?)]";
constexpr std::u32string_view NO_END = U"「『（［【([";

bool Ideographic(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF);
}
bool Has(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }
std::u32string_view Trim(std::u32string_view s) {
  while (!s.empty() && s.front() == U' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == U' ') s.remove_suffix(1);
  return s;
}

// Whether a line of `s` may begin at `p`: after a space, or beside a Japanese character where
// the punctuation allows it.
bool BreakBefore(std::u32string_view s, std::size_t p) {
  if (p == 0 || p >= s.size() || s[p] == U' ') return false;
  if (s[p - 1] == U' ') return true;
  return (Ideographic(s[p - 1]) || Ideographic(s[p])) && !Has(NO_START, s[p]) &&
         !Has(NO_END, s[p - 1]);
}

// The words of a Latin line, the characters of a Japanese one (closing punctuation going with
// the character before it).
int Units(std::u32string_view line) {
  int units = line.empty() ? 0 : 1;
  for (std::size_t p = 1; p < line.size(); ++p) units += BreakBefore(line, p);
  return units;
}

// The rules, checked on what the text renderer makes of a text in a style.
class TextChecks {
 public:
  explicit TextChecks(TextRenderer& text) : text_(text) {}

  // The width a line is set in, as the renderer measures it.
  int SetWidth(std::u32string_view line, TextStyle style) {
    style.wrapWidth = 0;
    return text_.Render(EncodeUtf8(line), style).width;
  }

  void Check(const std::string& all, const TextStyle& style, const std::string& where) {
    SCOPED_TRACE(where + ": \"" + all + "\" at " + std::to_string(style.wrapWidth) + " px, size " +
                 std::to_string(style.pixelSize));
    const std::u32string decoded = DecodeUtf8(all);
    std::vector<std::u32string> allLines;
    for (std::size_t start = 0;;) {
      const std::size_t nl = decoded.find(U'\n', start);
      const std::u32string para =
          decoded.substr(start, nl == std::u32string::npos ? nl : nl - start);
      // An empty paragraph is an empty line.
      const std::vector<std::u32string> lines =
          para.empty() ? std::vector<std::u32string>{U""} : text_.Layout(EncodeUtf8(para), style);
      CheckParagraph(Trim(para), lines, style);
      allLines.insert(allLines.end(), lines.begin(), lines.end());
      if (nl == std::u32string::npos) break;
      start = nl + 1;
    }
    EXPECT_EQ(text_.Layout(all, style), allLines) << "paragraphs are set on their own";
    if (style.align == HAlign::Centre) CheckCentred(all, allLines, style);
  }

  void CheckParagraph(std::u32string_view para, const std::vector<std::u32string>& lines,
                      const TextStyle& style) {
    // Every character in its place, breaks only where a line may break.
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::u32string& line = lines[i];
      ASSERT_EQ(para.substr(at, line.size()), line)
          << "line " << i << " is not the paragraph's next part";
      const std::size_t end = at + line.size();
      at = end;
      while (at < para.size() && para[at] == U' ') ++at;
      if (i + 1 < lines.size()) {
        EXPECT_TRUE(BreakBefore(para, at))
            << "a break inside a word or before " << EncodeUtf8(para.substr(at, 1)) << ": \""
            << EncodeUtf8(line) << "\"";
      }
      // Where the paragraph itself begins or ends is the text's own choice ("・" as a bullet).
      if (i > 0) {
        EXPECT_FALSE(Has(NO_START, line.front())) << "a line begins \"" << EncodeUtf8(line) << "\"";
      }
      if (i + 1 < lines.size()) {
        EXPECT_FALSE(Has(NO_END, line.back())) << "a line ends \"" << EncodeUtf8(line) << "\"";
      }
      if (Units(line) > 1) {
        EXPECT_LE(SetWidth(line, style), style.wrapWidth) << "\"" << EncodeUtf8(line) << "\"";
      }
    }
    EXPECT_EQ(at, para.size()) << "the lines leave out the paragraph's end";
    if (lines.size() < 2) return;
    // A lone word or character: neither neighbour can give it one of its own and keep two.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (Units(lines[i]) != 1) continue;
      const std::u32string& line = lines[i];
      if (i > 0 && Units(lines[i - 1]) > 2) {
        const std::u32string& prev = lines[i - 1];
        std::size_t p = prev.size() - 1;
        while (p > 0 && !BreakBefore(prev, p)) --p;
        const std::u32string joined = std::u32string(Trim(std::u32string_view(prev).substr(p))) +
                                      (Ideographic(line.front()) ? U"" : U" ") + line;
        EXPECT_GT(SetWidth(joined, style), style.wrapWidth)
            << "\"" << EncodeUtf8(line) << "\" stands alone, yet \"" << EncodeUtf8(joined)
            << "\" fits";
      }
      if (i + 1 < lines.size() && Units(lines[i + 1]) > 2) {
        const std::u32string& next = lines[i + 1];
        std::size_t p = 1;
        while (p < next.size() && !BreakBefore(next, p)) ++p;
        const std::u32string joined = line + (Ideographic(next.front()) ? U"" : U" ") +
                                      std::u32string(Trim(std::u32string_view(next).substr(0, p)));
        EXPECT_GT(SetWidth(joined, style), style.wrapWidth)
            << "\"" << EncodeUtf8(line) << "\" stands alone, yet \"" << EncodeUtf8(joined)
            << "\" fits";
      }
    }
  }

  // Each line is placed by what shows of it: no space at either end, a full-width stop or
  // closing bracket at its end counted by the half that holds its ink, and the box so set
  // centred in the text's picture (a space or a blank half left in would shift the line by a
  // sixth of the size or more).
  void CheckCentred(const std::string& all, const std::vector<std::u32string>& lines,
                    const TextStyle& style) {
    const TextImage img = text_.Render(all, style);
    ASSERT_FALSE(img.Empty());
    TextStyle single = style;
    single.wrapWidth = 0;
    const int lineHeight = text_.Render("A", single).height;
    // A bold glyph may reach a row into the next line's band: each band is read inside that.
    const int inside = std::max(1, lineHeight / 10);
    const int advance =
        lines.size() > 1 ? (img.height - lineHeight) / static_cast<int>(lines.size() - 1) : 0;
    // The leftmost and rightmost inked columns of a picture's rows [top, bottom).
    const auto ink = [](const TextImage& p, int top, int bottom) {
      std::pair<int, int> lr{p.width, -1};
      for (int y = std::max(0, top); y < std::min(p.height, bottom); ++y)
        for (int x = 0; x < p.width; ++x)
          if (p.alpha[static_cast<std::size_t>(y * p.width + x)] > 96) {
            lr.first = std::min(lr.first, x);
            lr.second = std::max(lr.second, x);
          }
      return lr;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::u32string& line = lines[i];
      if (line.empty()) continue;
      EXPECT_TRUE(line.front() != U' ' && line.back() != U' ')
          << "\"" << EncodeUtf8(line) << "\" keeps a space";
      const TextImage alone = text_.Render(EncodeUtf8(line), single);
      const auto [left0, right0] = ink(alone, 0, alone.height);
      const int top = advance * static_cast<int>(i);
      const auto [left, right] = ink(img, top + inside, top + lineHeight - inside);
      if (right0 < left0 || right < left) continue;
      const float boxLeft = static_cast<float>(left - left0);
      const float off =
          boxLeft + static_cast<float>(alone.width) * 0.5f - static_cast<float>(img.width) * 0.5f;
      EXPECT_LE(std::abs(off), 1.0f)
          << "\"" << EncodeUtf8(line) << "\" sits " << off << " px off centre";
      if (Has(U"、。，．」』）", line.back())) {
        EXPECT_LE(alone.width - 1 - right0, style.pixelSize / 5)
            << "\"" << EncodeUtf8(line) << "\" keeps the blank half of its last character";
      }
    }
  }

 private:
  TextRenderer& text_;
};

class TextSettingTest : public ::testing::TestWithParam<Shape> {
 protected:
  void Frames(int n, float dt = 1.0f / 60) { game_.Frames(n, dt); }

  // Every text the frame draws, with the style it is drawn in.
  void CheckFrame(const std::string& where) {
    FrameView view;
    BuildFrameView(*game_.app, view);
    int texts = 0;
    for (const WidgetDraw& w : view.widgets) {
      if (w.kind != WidgetKind::Text || w.text.empty()) continue;
      TextStyle style = WidgetTextStyle(w.fontSize, w.local.width, w.canvasScale, w.alignment,
                                        w.bold, w.face, w.lineSpacing);
      style.face =
          game_.backend->text().Resolve(style.face, w.text);  // the face the whole text is drawn in
      TextChecks(game_.backend->text()).Check(w.text, style, where);
      ++texts;
    }
    EXPECT_GT(texts, 0) << where << ": no texts drawn";
    ++checkedFrames_;
  }

  OffscreenGame game_{GetParam().width, GetParam().height};
  int checkedFrames_ = 0;
};

TEST_P(TextSettingTest, TheTutorialsPages) {
  for (const bool japanese : {false, true}) {
    MatchOptions::Of(*game_.app).Choose({.JapaneseFlg = japanese});
    game_.app->Boot(TUTORIAL_SCENE);
    TutorialSceneDirector* d = FindTutorialSceneDirector(game_.app->ActiveScene());
    ASSERT_NE(d, nullptr);
    Frames(30);
    for (int page = 0; page < TutorialSceneDirector::tutorialPageMax; ++page) {
      while (d->tutorialPageCount < page) d->ClickTutorialR();
      Frames(2);
      CheckFrame(std::string(japanese ? "Japanese" : "English") + " page " + std::to_string(page));
    }
  }
  EXPECT_EQ(checkedFrames_, 2 * TutorialSceneDirector::tutorialPageMax);
}

TEST_P(TextSettingTest, TheTitlesPanels) {
  game_.app->Boot(TITLE_SCENE);
  auto* d = FindTitleSceneDirector(game_.app->ActiveScene());
  ASSERT_NE(d, nullptr);
  for (const int panel : {TitleSceneDirector::PANEL_TITLE, TitleSceneDirector::PANEL_VSCPU,
                          TitleSceneDirector::PANEL_VSPLAYER, TitleSceneDirector::PANEL_CONFIG}) {
    d->FadeTween(panel);
    Frames(40);
    CheckFrame("panel " + std::to_string(panel));
  }
}

// The online screens in both languages, each status line in turn, the room's link as long as
// a page's address makes it.
TEST_P(TextSettingTest, TheOnlineScreens) {
  game_.app->Boot(TITLE_SCENE);
  auto* d = FindTitleSceneDirector(game_.app->ActiveScene());
  auto* m = FindRoomMenu(game_.app->ActiveScene());
  ASSERT_NE(d, nullptr);
  ASSERT_NE(m, nullptr);
  for (const bool japanese : {false, true}) {
    const std::string lang = japanese ? "Japanese " : "English ";
    MatchOptions::Of(*game_.app).JapaneseFlg = japanese;
    m->ShowLanguage();
    m->ClickOnline();
    d->FadeTween(TitleSceneDirector::PANEL_VSPLAYER);
    Frames(40);
    CheckFrame(lang + "VS PLAYER online");
    for (const int panel : {TitleSceneDirector::PANEL_ROOM, TitleSceneDirector::PANEL_KEYPAD}) {
      d->FadeTween(panel);
      Frames(40);
      for (const OnlineText* status : room_texts::STATUSES) {
        m->ShowForTest("C4FK7M", "https://play.pipkings.example/games/index.html?room=C4FK7M",
                       status);
        Frames(1);
        CheckFrame(lang + "panel " + std::to_string(panel) + ": " + status->text_En);
      }
    }
  }
}

// The result screens as matches end, the game-set flash still showing, then the
// return-to-title dialog, in both languages: white taking black's last king (a win against the
// computer, "1P WIN!" between two players) and a board where white has none left (a loss,
// "2P WIN!").
TEST_P(TextSettingTest, TheResultsAndTheDialog) {
  struct Ending {
    const char* board;
    GridPos from, to;  // white's move; none when the board is already over
  };
  const Ending endings[] = {{"4b3/5/2b12/5/w11w22", {2, 0}, {2, 2}},
                            {"b2b4b1b3b5/5/5/5/w5w4w3w21", {}, {}}};
  for (const bool japanese : {false, true})
    for (const bool vsCpu : {true, false})
      for (const Ending& e : endings) {
        const std::string where = std::string(japanese ? "Japanese " : "English ") +
                                  (vsCpu ? "VS CPU " : "VS PLAYER ") + e.board;
        MatchOptions::Of(*game_.app).Choose({.JapaneseFlg = japanese, .vsCpuFlg = vsCpu});
        game_.app->Boot(MAIN_SCENE);
        GameSceneDirector* d = FindGameSceneDirector(game_.app->ActiveScene());
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->LayoutBoardForTest(e.board));
        if (!(e.from == e.to)) {
          d->waitTimer = 0;
          for (int i = 0; i < 200 && !d->WaitingForTap(); ++i) Frames(1, 0.05f);
          ASSERT_TRUE(d->WaitingForTap()) << where;
          d->tapTile(*d->tiles[e.from.x][e.from.y]);
          d->tapTile(*d->tiles[e.to.x][e.to.y]);
        }
        for (int i = 0; i < 200 && d->nowMode != GameSceneDirector::RESULT; ++i) Frames(1, 0.05f);
        ASSERT_EQ(d->nowMode, GameSceneDirector::RESULT) << where;
        Frames(30, 0.05f);  // the flash and the result's texts both showing
        CheckFrame(where + " result");
        d->ShowDialog();
        Frames(2);
        CheckFrame(where + " dialog");
      }
}

// The same texts at every width from a few characters to a wide column, both faces' sizes:
// the rules hold wherever a window might put them, not only at today's boxes.
TEST(TextSettingAtEveryWidthTest, EveryTextOfBothLanguages) {
  TextRenderer text{FindFonts()};
  TextChecks checks(text);
  std::vector<std::string> all{GameSceneDirector::dialog_Ja, GameSceneDirector::dialog_En};
  for (const auto* texts : {&tutorialTitleAry_Ja, &tutorialTitleAry_En, &tutorialDiscriptionAry_Ja,
                            &tutorialDiscriptionAry_En})
    all.insert(all.end(), texts->begin(), texts->end());
  for (const OnlineText* t : room_texts::ALL) all.insert(all.end(), {t->text_Ja, t->text_En});
  for (const std::string& t : all) {
    TextStyle style;
    style.pixelSize = 24;
    style.face = text.Resolve(FontFace::Auto, t);
    for (int width = 4 * style.pixelSize; width <= 40 * style.pixelSize; width += style.pixelSize)
      checks.Check(t, (style.wrapWidth = width, style), "at every width");
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextSettingTest, ::testing::ValuesIn(SHAPES),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace pk::test
