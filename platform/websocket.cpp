/*
 * Splits a WebSocket address into a security flag, host, port and request target, and supplies the
 * socket used when no connection can be made. Parsing checks length and characters first, then
 * takes scheme, authority and rest off the front of one view. The first fault ends it with a
 * reason and no url. A refused address can still be handed on as a socket, which gives its reason
 * through Poll.
 */
#include "platform/websocket.hpp"

#include <cctype>
#include <charconv>

namespace pk {

namespace {

constexpr std::size_t kUrlMax = 2048;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// The dot admits the mixed form, such as ::ffff:1.2.3.4.
bool IsIpv6Character(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

WebSocketUrlParse Fault(std::string error) { return {std::nullopt, std::move(error)}; }

class NeverOpen final : public WebSocket {
 public:
  explicit NeverOpen(std::string why) : why_(std::move(why)) {}
  void Send(std::string) override {}
  std::vector<WebSocketEvent> Poll() override {
    // Closed is given once; later polls come back empty.
    if (told_) return {};
    told_ = true;
    return {{WebSocketEvent::Kind::Closed, why_, WEBSOCKET_ABNORMAL_CLOSE}};
  }
  void Close() override {}

 private:
  std::string why_;
  bool told_ = false;
};

}  // namespace

// The host is stored without brackets, so a colon in it marks IPv6 and brings them back: "::1"
// with port 8443 gives "[::1]:8443". The scheme's default port is left out.
std::string WebSocketUrl::HostHeader() const {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != (secure ? 443 : 80)) h += ":" + std::to_string(port);
  return h;
}

WebSocketUrlParse ParseWebSocketUrl(std::string_view text) {
  if (text.size() > kUrlMax) return Fault("longer than " + std::to_string(kUrlMax) + " characters");
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f)
      return Fault("spaces, control characters and non-ASCII have no place in it");
  WebSocketUrl url;
  if (StartsWithNoCase(text, "wss://")) {
    url.secure = true;
    text.remove_prefix(6);
  } else if (StartsWithNoCase(text, "ws://")) {
    text.remove_prefix(5);
  } else {
    return Fault("it starts with neither ws:// nor wss://");
  }
  const std::size_t pathAt = text.find_first_of("/?#");
  std::string_view authority = text.substr(0, pathAt);
  std::string_view rest =
      pathAt == std::string_view::npos ? std::string_view{} : text.substr(pathAt);
  if (authority.find('@') != std::string_view::npos) return Fault("a user name has no place in it");
  if (rest.find('#') != std::string_view::npos)
    return Fault("a fragment (#...) has no place in it");

  std::string_view portText;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return Fault("an IPv6 address without its closing ]");
    // For "[::1]:80", `close` is 4: the address is the 3 characters from index 1, and removing 5
    // leaves ":80".
    const std::string_view address = authority.substr(1, close - 1);
    if (address.empty() || address.find(':') == std::string_view::npos)
      return Fault("no IPv6 address in [ ]");
    for (char c : address)
      if (!IsIpv6Character(c))
        return Fault("an IPv6 address of hexadecimal digits and colons only");
    url.host = std::string(address);
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() != ':')
      return Fault("something after the IPv6 address's ]");
    if (!authority.empty()) portText = authority.substr(1);
    if (!authority.empty() && portText.empty()) return Fault("a ':' with no port after it");
  } else {
    // The first colon ends the host; a second one lands in `portText` and fails as a number.
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty()) return Fault("no host name");
    for (char c : host)
      if (!IsNameCharacter(c)) return Fault("a host name of letters, digits, '-' and '.' only");
    if (host.front() == '.' || host.front() == '-')
      return Fault("a host name starts with a letter or a digit");
    url.host = std::string(host);
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) return Fault("a ':' with no port after it");
    }
  }
  url.port = url.secure ? 443 : 80;
  if (!portText.empty()) {
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // The `end` test refuses "80x", `ec` catches a sign or an overflow, and the last test refuses
    // leading zeros such as "080".
    if (ec != std::errc() || end != portText.data() + portText.size() || value < 1 ||
        value > 65535 || portText.front() == '0')
      return Fault("the port is a number 1..65535, not '" + std::string(portText) + "'");
    url.port = static_cast<unsigned short>(value);
  }
  // The target must start with '/': "?x=1" becomes "/?x=1". A '#' was refused above, so the last
  // branch has its slash.
  if (rest.empty()) {
    url.target = "/";
  } else if (rest.front() == '?') {
    url.target = "/" + std::string(rest);
  } else {
    url.target = std::string(rest);
  }
  return {std::move(url), {}};
}

std::unique_ptr<WebSocket> ClosedWebSocket(std::string why) {
  return std::make_unique<NeverOpen>(std::move(why));
}

}  // namespace pk
