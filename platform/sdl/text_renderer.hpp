#pragma once
// Text through SDL_ttf in the fonts it is given (the desktop's found by fontconfig, a page's
// brought along): DejaVu Sans for Latin texts, IPA Gothic for Japanese. Sets lines as a
// typesetter would ("\n" breaks; wrapping at a width into as few lines as it takes, as even as
// they can be: after spaces, or between Japanese characters but never before closing
// punctuation nor after an opening bracket) and renders them as one coverage image, white on
// clear, each line placed by what shows of it (no spaces at its ends, a full-width stop at its
// end counted by its half).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/widgets.hpp"

typedef struct _TTF_Font TTF_Font;

namespace pk {

enum class HAlign { Left, Centre, Right };

struct TextStyle {
  FontFace face = FontFace::Auto;
  bool bold = true;
  int pixelSize = 32;
  int wrapWidth = 0;  // pixels; 0 = no wrapping
  HAlign align = HAlign::Centre;
  float lineSpacing = 1;
};

// Coverage (0..255), top row first. `baseline` is the first line's baseline from the top.
struct TextImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
  bool Empty() const { return width == 0 || height == 0; }
};

// The font files of the three faces; "" for one there is none of.
struct FontFiles {
  std::string latinBold, latin, japanese;
};

class TextRenderer {
 public:
  explicit TextRenderer(FontFiles fonts, std::function<void(const std::string&)> log = {});
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // The font file used for a face ("" when there is none).
  const std::string& FontFile(FontFace face, bool bold) const;
  // Auto becomes Japanese when the text holds kana, kanji or full-width forms; a face whose font
  // lacks a glyph of the text gives way to the other face when that one has them all.
  FontFace Resolve(FontFace requested, const std::string& text);
  // Whether the face's font has a glyph for every character of the text.
  bool Covers(FontFace face, const std::string& text);

  // The lines the text breaks into with this style.
  std::vector<std::u32string> Layout(const std::string& text, const TextStyle& style);
  TextImage Render(const std::string& text, const TextStyle& style);

 private:
  struct OpenFont {
    TTF_Font* font;
    int pixelSize;  // the size it is set to now
  };
  // The face's font, opened at `pixelSize` the first time; it keeps whatever size it has.
  OpenFont* Open(FontFace face, bool bold, int pixelSize);
  // The face's font set to this size (a new size empties its glyph cache).
  TTF_Font* Font(FontFace face, bool bold, int pixelSize);
  // The font a text is drawn in with this style.
  TTF_Font* FontFor(const std::string& text, const TextStyle& style);

  std::function<void(const std::string&)> log_;
  FontFiles files_;
  std::map<std::pair<int, bool>, OpenFont> fonts_;  // by face and boldness
  bool ttf_ = false;
};

// How a text widget is set: its font size and its box's width in canvas units, `scale` pixels
// a canvas unit, and its alignment across the box.
TextStyle WidgetTextStyle(float fontSize, float boxWidth, float scale, TextAlign alignment,
                          bool bold, FontFace face, float lineSpacing);

// Whether a code point is Japanese script (kana, kanji, CJK punctuation, full-width forms).
bool IsJapaneseCodePoint(char32_t c);
// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& s);
std::string EncodeUtf8(std::u32string_view s);

}  // namespace pk
