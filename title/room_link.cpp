/*
 * Reads a room code out of a page address, builds the link that carries one, and breaks such a
 * link into lines for display. The functions work on the text alone and keep no state. RoomLink
 * writes the same room= value that RoomCodeInAddress looks for, and LinkLines finds its last break
 * by that text.
 */
#include "title/room_link.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "wire/messages.hpp"

namespace pk {

namespace {

// The address up to its query or fragment.
std::string_view WithoutQuery(std::string_view address) {
  return address.substr(0, address.find_first_of("?#"));
}

}  // namespace

std::string RoomCodeInAddress(std::string_view address) {
  // The fragment goes first, so a ? inside it is not taken for a query.
  address = address.substr(0, address.find('#'));
  const std::size_t query = address.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = address.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    // At the last pair end + 1 would wrap to 0, and the loop would never finish.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!pair.starts_with("room=")) continue;
    std::string code;
    for (const char c : pair.substr(5)) {
      const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The code ends at the first character outside the alphabet or once it is full; the rest of
      // the value is ignored.
      if (wire::ROOM_CODE_ALPHABET.find(upper) == std::string_view::npos ||
          code.size() == wire::ROOM_CODE_LENGTH)
        break;
      code += upper;
    }
    return code;
  }
  return {};
}

std::string RoomLink(std::string_view pageAddress, std::string_view playServer,
                     std::string_view code) {
  std::string page;
  if (!pageAddress.empty()) {
    page = WithoutQuery(pageAddress);
  } else {
    const bool secure = playServer.starts_with("wss://");
    if (!secure && !playServer.starts_with("ws://")) return {};
    const std::string_view rest = playServer.substr(secure ? 6 : 5);
    const std::string_view host = WithoutQuery(rest.substr(0, rest.find('/')));
    if (host.empty()) return {};
    page = (secure ? "https://" : "http://") + std::string(host) + "/";
  }
  return page + "?room=" + std::string(code);
}

std::string LinkLines(std::string_view link, std::size_t lineLength) {
  std::vector<std::string_view> pieces;
  // Without ?room= the query counts as starting at the link's end, so the same loop serves both
  // cases.
  const std::size_t query = std::min(link.find("?room="), link.size());
  std::size_t at = 0;
  for (std::size_t slash = link.find('/'); slash < query; slash = link.find('/', slash + 1))
    if (slash + 1 < query && link[slash + 1] != '/') {  // not inside "://"
      pieces.push_back(link.substr(at, slash + 1 - at));
      at = slash + 1;
    }
  pieces.push_back(link.substr(at, query - at));
  if (query < link.size()) pieces.push_back(link.substr(query));
  std::string shown, line;
  for (const std::string_view piece : pieces) {
    // With a limit of 40, pieces of 8 and 20 share a line and a further 15 starts the next. A
    // piece longer than the limit gets a line of its own, uncut.
    if (!line.empty() && line.size() + piece.size() > lineLength) {
      shown += line + "\n";
      line.clear();
    }
    line += piece;
  }
  return shown + line;
}

}  // namespace pk
