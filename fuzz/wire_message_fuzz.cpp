// Online messages from anywhere (a client's frames at the server, the server's at a client):
// any text must be either refused with a reason or read as a message whose own text reads back
// as the same message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "wire/messages.hpp"

namespace {

template <class Parsed, class Format, class Parse>
void RoundTrip(std::string_view text, const Parsed& parsed, Format format, Parse parse) {
  PK_FUZZ_CHECK(parsed.message.has_value() == parsed.error.empty(),
                "a message and an error at once, or neither: '%s'", parsed.error.c_str());
  if (!parsed) return;
  PK_FUZZ_CHECK(text.size() <= pk::wire::MESSAGE_MAX, "read a frame over the limit");
  const std::string formatted = format(*parsed.message);
  const auto again = parse(formatted);
  PK_FUZZ_CHECK(again.message.has_value(), "own text '%s' refused: %s", formatted.c_str(),
                again.error.c_str());
  PK_FUZZ_CHECK(format(*again.message) == formatted, "text not stable: '%s'", formatted.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RoundTrip(text, pk::wire::ParseClientMessage(text), pk::wire::FormatClientMessage,
            pk::wire::ParseClientMessage);
  RoundTrip(text, pk::wire::ParseServerMessage(text), pk::wire::FormatServerMessage,
            pk::wire::ParseServerMessage);
  return 0;
}
