/*
 * Checks how text is split into lines, which font face draws it and how broken UTF-8 is decoded.
 * Each rendering test opens its own TextRenderer on the fonts FindFonts() reports, so widths and
 * faces depend on the fonts installed. The two tables feed one parameterised test each.
 */
#include <gtest/gtest.h>

#include "platform/sdl/desktop_host.hpp"
#include "platform/sdl/text_renderer.hpp"

namespace pk::test {
namespace {

// wrapWidth is in pixels for text of size 40; 0 turns wrapping off, leaving only "\n" to split
// lines.
struct LayoutCase {
  const char* text;
  int wrapWidth;
  int lines;
};

class TextLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TextLayoutTest, BreaksLinesWhereItShould) {
  TextRenderer text{FindFonts()};
  TextStyle style;
  style.pixelSize = 40;
  style.wrapWidth = GetParam().wrapWidth;
  const auto lines = text.Layout(GetParam().text, style);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(GetParam().lines)) << GetParam().text;
  const TextImage img = text.Render(GetParam().text, style);
  ASSERT_FALSE(img.Empty());
  EXPECT_GE(img.height, GetParam().lines * style.pixelSize);  // every line has its room
  // A single word wider than the limit stays on one line and runs over, so the width is checked
  // only where the text did break.
  if (style.wrapWidth > 0 && GetParam().lines > 1) {
    EXPECT_LE(img.width, style.wrapWidth);
  }
}

// In "first\n\nthird" the empty paragraph still takes a line, hence 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextLayoutTest,
    ::testing::Values(LayoutCase{"GAME SET!", 0, 1}, LayoutCase{"YOU WIN\nYOU LOSE", 0, 2},
                      LayoutCase{"ONE TWO THREE", 150, 3},
                      LayoutCase{"サイコロは出た目の数だけ縦と横に進みます。", 400, 3},
                      LayoutCase{"WIDEWORDWITHNOBREAK", 100, 1},  // runs over rather than splits
                      LayoutCase{"first\n\nthird", 0, 3}),
    [](const auto& tp) { return "Case" + std::to_string(tp.index); });

TEST(TextRendererTest, FontsComeFromFontconfig) {
  TextRenderer text{FindFonts()};
  EXPECT_NE(text.FontFile(FontFace::Latin, true).find("DejaVuSans-Bold"), std::string::npos)
      << text.FontFile(FontFace::Latin, true);
  EXPECT_FALSE(text.FontFile(FontFace::Japanese, true).empty());
  EXPECT_TRUE(text.Covers(FontFace::Japanese, "ゲームセット漢字"));
  EXPECT_FALSE(text.Covers(FontFace::Latin, "ゲーム"));
}

struct FaceCase {
  const char* text;
  FontFace requested, resolved;
};

class FaceChoiceTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceChoiceTest, PicksTheFaceThatHasTheGlyphs) {
  TextRenderer text{FindFonts()};
  EXPECT_EQ(text.Resolve(GetParam().requested, GetParam().text), GetParam().resolved)
      << GetParam().text;
}

// One Japanese character is enough for Auto to pick Japanese, as in "Lv.3 クリア". A requested Latin
// face gives way when it lacks a glyph and the Japanese one has them all.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceChoiceTest,
    ::testing::Values(FaceCase{"RETRY", FontFace::Auto, FontFace::Latin},
                      FaceCase{"タイトルに戻りますか？", FontFace::Auto, FontFace::Japanese},
                      FaceCase{"Lv.3 クリア", FontFace::Auto, FontFace::Japanese},
                      FaceCase{"はい", FontFace::Latin, FontFace::Japanese},
                      FaceCase{"\xE2\x97\x80 FIRST \xE2\x96\xB6", FontFace::Auto, FontFace::Latin}),
    [](const auto& tp) { return "Case" + std::to_string(tp.index); });

TEST(TextRendererTest, MalformedUtf8DoesNotBreakRendering) {
  TextRenderer text{FindFonts()};
  // The literal is split because "\xFFb" would read b as another hex digit.
  EXPECT_EQ(DecodeUtf8("a\xFF"
                       "b"),
            U"a\uFFFDb");
  // E3 needs two more bytes but one is left, so it is replaced alone; 81 cannot start a character
  // and becomes a second U+FFFD.
  EXPECT_EQ(DecodeUtf8("\xE3\x81"), U"\uFFFD\uFFFD");  // cut short
  EXPECT_FALSE(text.Render("ok\xC3", TextStyle{}).Empty());
}

}  // namespace
}  // namespace pk::test
