/*
 * Builds the quoted copy byte by byte; max counts input bytes, and an escaped one takes four
 * characters.
 */
#include "core/shown.hpp"

namespace pk {

std::string Shown(std::string_view text, std::size_t max) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "'";
  for (std::size_t i = 0; i < text.size() && i < max; ++i) {
    // Unsigned, so that c >> 4 cannot be a negative index.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    }
  }
  return s + (text.size() > max ? "'..." : "'");
}

}  // namespace pk
