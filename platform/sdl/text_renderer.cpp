#include "platform/sdl/text_renderer.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>

namespace pk {
namespace {

#ifndef __EMSCRIPTEN__
// The file fontconfig picks for a pattern, provided it has a glyph for `probe` (0: any).
std::string FindFont(const char* pattern, char32_t probe) {
  std::string file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return file;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  if (match) {
    FcChar8* path = nullptr;
    FcCharSet* chars = nullptr;
    const bool covers = probe == 0 ||
        (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
         FcCharSetHasChar(chars, static_cast<FcChar32>(probe)));
    if (covers && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}
#endif

std::string Encode(const std::u32string& s) {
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

int Width(TTF_Font* font, const std::u32string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(font, Encode(s).c_str(), &w, &h) != 0) return 0;
  return w;
}

std::u32string TrimEnd(std::u32string s) {
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

// Greedy wrapping of one paragraph: break after a space, or before or after a Japanese character
// (never before closing punctuation); a word longer than the width is broken where it must be.
std::vector<std::u32string> Wrap(TTF_Font* font, const std::u32string& para, int width) {
  if (width <= 0 || Width(font, para) <= width) return {para};
  auto noBreakBefore = [](char32_t c) {
    return std::u32string_view(U"、。，．・ー」』）！？ぁぃぅぇぉっゃゅょァィゥェォッャュョ,.!?)").find(c) !=
           std::u32string_view::npos;
  };
  std::vector<std::u32string> lines;
  std::u32string rest = para;
  while (!rest.empty()) {
    std::size_t fit = 0, lastBreak = 0;
    for (std::size_t i = 1; i <= rest.size(); ++i) {
      if (Width(font, TrimEnd(rest.substr(0, i))) > width) break;
      fit = i;
      const char32_t prev = rest[i - 1];
      const char32_t next = i < rest.size() ? rest[i] : U' ';
      if (prev == U' ' || ((IsJapaneseCodePoint(prev) || IsJapaneseCodePoint(next)) &&
                           !noBreakBefore(next) && next != U' '))
        lastBreak = i;
    }
    if (fit == rest.size()) {
      lines.push_back(rest);
      break;
    }
    // A single word wider than the box runs over it rather than being cut.
    std::size_t cut = lastBreak;
    if (cut == 0) {
      cut = rest.find(U' ', std::max<std::size_t>(fit, 1));
      if (cut == std::u32string::npos) cut = rest.size();
    }
    lines.push_back(TrimEnd(rest.substr(0, cut)));
    rest = rest.substr(cut);
    while (!rest.empty() && rest.front() == U' ') rest.erase(rest.begin());
  }
  return lines;
}

// The lines of a text in this font: its paragraphs ("\n"), each wrapped at `width` (0: none).
std::vector<std::u32string> Lines(TTF_Font* font, const std::string& text, int width) {
  std::vector<std::u32string> lines;
  const std::u32string all = DecodeUtf8(text);
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = all.find(U'\n', start);
    const std::u32string para = all.substr(start, nl == std::u32string::npos ? nl : nl - start);
    for (auto& l : Wrap(font, para, width)) lines.push_back(std::move(l));
    if (nl == std::u32string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

bool IsJapaneseCodePoint(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) ||   // CJK punctuation, hiragana, katakana
         (c >= 0x3400 && c <= 0x4DBF) ||   // kanji extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||   // kanji
         (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility kanji
         (c >= 0xFF00 && c <= 0xFFEF);     // full-width and half-width forms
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

TextRenderer::TextRenderer(std::function<void(const std::string&)> log) : log_(std::move(log)) {
  if (TTF_Init() != 0) {
    if (log_) log_(std::string("text: SDL_ttf failed to start (") + TTF_GetError() + "), no texts");
    return;
  }
  ttf_ = true;
#ifdef __EMSCRIPTEN__
  // A page brings its fonts along (platform/web/web.cmake), the Japanese one reduced to
  // the characters of the game's texts.
  latinBold_ = "/fonts/DejaVuSans-Bold.ttf";
  latin_ = "/fonts/DejaVuSans.ttf";
  japanese_ = "/fonts/ipag.ttf";
#else
  latinBold_ = FindFont("DejaVu Sans:style=Bold", U'A');
  latin_ = FindFont("DejaVu Sans:style=Book", U'A');
  japanese_ = FindFont("IPAGothic:lang=ja", U'あ');
  if (japanese_.empty()) japanese_ = FindFont("sans-serif:lang=ja", U'あ');
  if (latinBold_.empty()) latinBold_ = FindFont("sans-serif:bold", U'A');
  if (latin_.empty()) latin_ = latinBold_;
  if (log_ && latinBold_.empty()) log_("text: no Latin font found (install fonts-dejavu-core)");
  if (log_ && japanese_.empty()) log_("text: no Japanese font found (install fonts-ipafont-gothic)");
#endif
}

TextRenderer::~TextRenderer() {
  for (auto& [key, font] : fonts_) TTF_CloseFont(font.font);
  if (ttf_) TTF_Quit();
}

const std::string& TextRenderer::FontFile(FontFace face, bool bold) const {
  if (face == FontFace::Japanese) return japanese_;
  return bold ? latinBold_ : latin_;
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
  if (f->pixelSize != pixelSize && TTF_SetFontSize(f->font, pixelSize) == 0) f->pixelSize = pixelSize;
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
  const int advance = std::max(1, static_cast<int>(std::lround(static_cast<float>(TTF_FontLineSkip(font)) * style.lineSpacing)));
  std::vector<SDL_Surface*> rendered;
  for (const auto& line : lines) {
    SDL_Surface* s = nullptr;
    if (!line.empty()) {
      SDL_Surface* raw = TTF_RenderUTF8_Blended(font, Encode(line).c_str(), SDL_Color{255, 255, 255, 255});
      if (raw) {
        s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
      }
    }
    rendered.push_back(s);
    if (s) img.width = std::max(img.width, s->w);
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
    const int x0 = style.align == HAlign::Left ? 0
                   : style.align == HAlign::Right ? img.width - s->w
                                                  : (img.width - s->w) / 2;
    const int y0 = advance * static_cast<int>(i);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h && y0 + y < img.height; ++y) {
      if (y0 + y < 0) continue;
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      auto* dst = img.alpha.data() + static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(img.width);
      for (int x = 0; x < s->w; ++x)
        dst[x0 + x] = std::max(dst[x0 + x], static_cast<std::uint8_t>(row[x] >> 24));
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
  }
  return img;
}

}  // namespace pk
