#include "platform/sdl/text_renderer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace pk {
namespace {

int Width(TTF_Font* font, std::u32string_view s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(font, EncodeUtf8(s).c_str(), &w, &h) != 0) return 0;
  return w;
}

std::u32string_view Trim(std::u32string_view s) {
  while (!s.empty() && s.front() == U' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == U' ') s.remove_suffix(1);
  return s;
}

bool IsHiragana(char32_t c) { return c >= 0x3041 && c <= 0x309F; }
bool IsKatakana(char32_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == U'ー'; }
bool IsKanji(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || c == U'々';
}
bool IsFullWidthAlnum(char32_t c) {
  return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A);
}
// A letter, digit or sign of a word that is not broken: everything but spaces and Japanese
// script, full-width letters and digits included ("５×５" stays whole).
bool IsWordChar(char32_t c) {
  return c != U' ' && (!IsJapaneseCodePoint(c) || IsFullWidthAlnum(c));
}

bool NoLineStart(char32_t c) {
  // Closing brackets and quotes, stops and commas, middle dots, marks, small kana, the long
  // vowel and iteration marks (Japanese line breaking), and their Latin kin.
  return std::u32string_view(
             U"、。，．・：；！？ー～」』）］｝〕〉》】〙〗ゝゞヽヾ々"
             U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
             U",.:;!?)]}%")
             .find(c) != std::u32string_view::npos;
}

bool NoLineEnd(char32_t c) {
  return std::u32string_view(U"「『（［｛〔〈《【〘〖([{").find(c) != std::u32string_view::npos;
}

bool CanBreakBetween(char32_t before, char32_t after) {
  if (after == U' ') return false;  // the break comes after the spaces, which the line then drops
  if (before == U' ') return true;
  if (NoLineStart(after) || NoLineEnd(before)) return false;
  return !(IsWordChar(before) && IsWordChar(after));
}

// Full-width stops, commas and closing brackets keep their ink in the left half of their
// square: at the end of a line a typesetter counts only that half, so the line is centred and
// fitted by what shows.
bool HalfAtLineEnd(char32_t c) {
  return std::u32string_view(U"、。，．」』）］｝〕〉》】").find(c) != std::u32string_view::npos;
}

// A line's width as it is set: without its spaces at either end, and with a full-width stop
// or closing bracket at its end counted by the half of it that shows.
int SetWidth(TTF_Font* font, std::u32string_view line) {
  line = Trim(line);
  int w = Width(font, line);
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (!line.empty() && HalfAtLineEnd(line.back()) &&
      TTF_GlyphMetrics32(font, static_cast<Uint32>(line.back()), &minx, &maxx, &miny, &maxy,
                         &advance) == 0)
    w -= advance / 2;
  return std::max(w, 0);
}

// What a break between these two characters costs, on top of the lines' slack. Japanese
// display lines break between phrases: after a particle (hiragana before kanji, katakana or a
// digit), after punctuation or at a space, for nothing; between the katakana and kanji of a
// compound ("ダイス|数") as much as a line a quarter short; inside a word ("ダイ|ス", "選|択",
// "勝|ち", "30|ターン") as much as a line half empty.
double BreakCost(char32_t before, char32_t after, int width) {
  if (before == U' ' || !(IsJapaneseCodePoint(before) || IsJapaneseCodePoint(after))) return 0;
  if (std::u32string_view(U"、。，．・！？」』）】").find(before) != std::u32string_view::npos)
    return 0;
  if (IsHiragana(before) && !IsHiragana(after)) return 0;
  const double part =
      (IsKanji(before) && IsKatakana(after)) || (IsKatakana(before) && IsKanji(after)) ? 0.25 : 0.5;
  return (width * part) * (width * part);
}

// One paragraph set in lines of at most `width` pixels, as a typesetter would: as few lines as
// it needs, and among those the most even ones (the least sum of squared slack, every line
// counted), a line holding a lone word or character costing as much as one half empty, so
// that none is left alone when a better break exists. Lines break after spaces, which they
// drop, and between Japanese characters, never before closing punctuation or after an opening
// bracket, never inside a word. A word wider than the width takes a line of its own and runs
// over.
std::vector<std::u32string> Wrap(TTF_Font* font, std::u32string_view para, int width) {
  para = Trim(para);
  if (width <= 0 || SetWidth(font, para) <= width) return {std::u32string(para)};
  std::vector<std::size_t> at{0};  // where lines may start, then the end
  for (std::size_t i = 1; i < para.size(); ++i)
    if (CanBreakBetween(para[i - 1], para[i])) at.push_back(i);
  at.push_back(para.size());

  struct Best {
    std::size_t lines = SIZE_MAX;
    double cost = 0;
    std::size_t from = 0;
  };
  std::vector<Best> best(at.size());
  best[0].lines = 0;
  for (std::size_t j = 1; j < at.size(); ++j)
    for (std::size_t i = j; i-- > 0;) {
      if (best[i].lines == SIZE_MAX) continue;
      const int w = SetWidth(font, para.substr(at[i], at[j] - at[i]));
      if (w > width && i + 1 < j) break;  // starting earlier only makes it wider
      const double slack = std::max(0, width - w);
      const double lone = i + 1 == j ? width * 0.5 : 0.0;
      double cost = best[i].cost + slack * slack + lone * lone;
      if (j + 1 < at.size()) cost += BreakCost(para[at[j] - 1], para[at[j]], width);
      const std::size_t lines = best[i].lines + 1;
      if (lines < best[j].lines || (lines == best[j].lines && cost < best[j].cost))
        best[j] = {lines, cost, i};
    }
  std::vector<std::u32string> lines;
  for (std::size_t j = at.size() - 1; j > 0; j = best[j].from)
    lines.emplace_back(Trim(para.substr(at[best[j].from], at[j] - at[best[j].from])));
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// The lines of a text in this font: its paragraphs ("\n"), each wrapped at `width` (0: none).
std::vector<std::u32string> Lines(TTF_Font* font, const std::string& text, int width) {
  std::vector<std::u32string> lines;
  const std::u32string all = DecodeUtf8(text);
  const std::u32string_view view = all;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = view.find(U'\n', start);
    for (auto& l :
         Wrap(font, view.substr(start, nl == std::u32string_view::npos ? nl : nl - start), width))
      lines.push_back(std::move(l));
    if (nl == std::u32string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

TextStyle WidgetTextStyle(float fontSize, float boxWidth, float scale, TextAlign alignment,
                          bool bold, FontFace face, float lineSpacing) {
  const int col = static_cast<int>(alignment) % 3;
  TextStyle style;
  style.face = face;
  style.bold = bold;
  style.pixelSize = static_cast<int>(std::lround(fontSize * scale));
  style.wrapWidth = std::max(0, static_cast<int>(std::lround(boxWidth * scale)));
  style.align = col == 0 ? HAlign::Left : col == 1 ? HAlign::Centre : HAlign::Right;
  style.lineSpacing = lineSpacing;
  return style;
}

bool IsJapaneseCodePoint(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, hiragana, katakana
         (c >= 0x3400 && c <= 0x4DBF) ||  // kanji extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // kanji
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility kanji
         (c >= 0xFF00 && c <= 0xFFEF);    // full-width and half-width forms
}

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cb & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    out += ok ? c : U'\uFFFD';
    i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TextRenderer::TextRenderer(FontFiles fonts, std::function<void(const std::string&)> log)
    : log_(std::move(log)), files_(std::move(fonts)) {
  if (TTF_Init() != 0) {
    if (log_) log_(std::string("text: SDL_ttf failed to start (") + TTF_GetError() + "), no texts");
    return;
  }
  ttf_ = true;
}

TextRenderer::~TextRenderer() {
  for (auto& [key, font] : fonts_) TTF_CloseFont(font.font);
  if (ttf_) TTF_Quit();
}

const std::string& TextRenderer::FontFile(FontFace face, bool bold) const {
  if (face == FontFace::Japanese) return files_.japanese;
  return bold ? files_.latinBold : files_.latin;
}

TextRenderer::OpenFont* TextRenderer::Open(FontFace face, bool bold, int pixelSize) {
  const std::string& file = FontFile(face, bold);
  if (!ttf_ || file.empty()) return nullptr;
  // Each font is opened once and set to the size asked for: a face per size would keep a
  // copy of its tables for every size the window has used.
  const auto key = std::make_pair(static_cast<int>(face), bold);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!font) {
      if (log_) log_("text: cannot open " + file + ": " + TTF_GetError());
      return nullptr;
    }
    // IPA Gothic has no bold face of its own: embolden it.
    if (face == FontFace::Japanese && bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    it = fonts_.emplace(key, OpenFont{font, pixelSize}).first;
  }
  return &it->second;
}

TTF_Font* TextRenderer::Font(FontFace face, bool bold, int pixelSize) {
  OpenFont* f = Open(face, bold, pixelSize);
  if (!f) return nullptr;
  if (f->pixelSize != pixelSize && TTF_SetFontSize(f->font, pixelSize) == 0)
    f->pixelSize = pixelSize;
  return f->pixelSize == pixelSize ? f->font : nullptr;
}

TTF_Font* TextRenderer::FontFor(const std::string& text, const TextStyle& style) {
  return Font(Resolve(style.face, text), style.bold, std::clamp(style.pixelSize, 1, 1024));
}

bool TextRenderer::Covers(FontFace face, const std::string& text) {
  if (face == FontFace::Auto) face = FontFace::Latin;
  // Whether a glyph is there does not depend on the size: the font keeps the size it has,
  // and with it the glyphs it has drawn at that size.
  const OpenFont* f = Open(face, face == FontFace::Latin, 16);
  if (!f) return false;
  for (char32_t c : DecodeUtf8(text)) {
    if (c == U'\n' || c == U' ') continue;
    if (!TTF_GlyphIsProvided32(f->font, static_cast<Uint32>(c))) return false;
  }
  return true;
}

FontFace TextRenderer::Resolve(FontFace requested, const std::string& text) {
  FontFace face = requested;
  if (face == FontFace::Auto) {
    face = FontFace::Latin;
    for (char32_t c : DecodeUtf8(text))
      if (IsJapaneseCodePoint(c)) {
        face = FontFace::Japanese;
        break;
      }
  }
  if (!Covers(face, text)) {
    const FontFace other = face == FontFace::Latin ? FontFace::Japanese : FontFace::Latin;
    if (Covers(other, text)) face = other;
  }
  return face;
}

std::vector<std::u32string> TextRenderer::Layout(const std::string& text, const TextStyle& style) {
  TTF_Font* font = FontFor(text, style);
  if (!font || text.empty()) return {};
  return Lines(font, text, style.wrapWidth);
}

TextImage TextRenderer::Render(const std::string& text, const TextStyle& style) {
  TextImage img;
  TTF_Font* font = FontFor(text, style);
  if (!font || text.empty()) return img;
  const std::vector<std::u32string> lines = Lines(font, text, style.wrapWidth);

  const int lineHeight = TTF_FontHeight(font);
  const int advance =
      std::max(1, static_cast<int>(
                      std::lround(static_cast<float>(TTF_FontLineSkip(font)) * style.lineSpacing)));
  // Lines are placed by the width they are set in (SetWidth): what hangs past it is blank.
  std::vector<SDL_Surface*> rendered;
  std::vector<int> setWidths;
  for (const auto& line : lines) {
    SDL_Surface* s = nullptr;
    if (!line.empty()) {
      SDL_Surface* raw =
          TTF_RenderUTF8_Blended(font, EncodeUtf8(line).c_str(), SDL_Color{255, 255, 255, 255});
      if (raw) {
        s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
      }
    }
    rendered.push_back(s);
    setWidths.push_back(s ? SetWidth(font, line) : 0);
    img.width = std::max(img.width, setWidths.back());
  }
  img.height = lineHeight + advance * static_cast<int>(lines.size() - 1);
  if (img.width == 0 || img.height <= 0) {
    for (auto* s : rendered) SDL_FreeSurface(s);
    return TextImage{};
  }
  img.alpha.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height), 0);
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    SDL_Surface* s = rendered[i];
    if (!s) continue;
    const int x0 = style.align == HAlign::Left    ? 0
                   : style.align == HAlign::Right ? img.width - setWidths[i]
                                                  : (img.width - setWidths[i]) / 2;
    const int y0 = advance * static_cast<int>(i);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h && y0 + y < img.height; ++y) {
      if (y0 + y < 0) continue;
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      auto* dst =
          img.alpha.data() + static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(img.width);
      for (int x = std::max(0, -x0); x < s->w && x0 + x < img.width; ++x)
        dst[x0 + x] = std::max(dst[x0 + x], static_cast<std::uint8_t>(row[x] >> 24));
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
  }
  return img;
}

}  // namespace pk
