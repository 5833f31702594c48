#include "tools/analyse_writer.hpp"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

namespace pk::arena {
namespace {

// The bytes a JSON string cannot hold as they are, or that need checking as UTF-8.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> escaped{};
  for (int byte = 0; byte < 256; ++byte)
    escaped[byte] = byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\';
  return escaped;
}();

}  // namespace

void AnalyseWriter::String(std::string_view text) {
  // Printable ASCII other than '"' and '\' stands in a JSON string as it is, for every writer.
  // Anything else (escapes, control bytes as \u001f, UTF-8 checked and replaced) is left to
  // nlohmann-json, whose dump the output has always come from.
  bool escaped = false;
  for (const char c : text) escaped |= kEscaped[static_cast<unsigned char>(c)];
  if (!escaped) {
    writer_.Quoted(text);
    return;
  }
  const std::string dumped = nlohmann::json(std::string(text))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  writer_.Verbatim(dumped, rapidjson::kStringType);
}

}  // namespace pk::arena
