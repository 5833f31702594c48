/*
 * Maps the target of an HTTP request to a file below one root folder, with the content type and
 * Content-Security-Policy to send along. The constructor resolves the root and works out the
 * policies of its .html files once; Find only reads that state. A lookup first decodes and checks
 * the target as text, then resolves links on disk and checks that the result still lies below the
 * root. Both checks are needed: the first stops names such as .., the second stops links that lead
 * out.
 */
#include "server/web_files.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace pk::server {
namespace fs = std::filesystem;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Base64Sha256(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // The digest has 32 bytes, so Base64 takes 4 * ((32 + 2) / 3) = 44 characters; one more place is
  // for the NUL that EVP_EncodeBlock writes but does not count in n.
  unsigned char out[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(out, digest, SHA256_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// The contents of every <tag ...>...</tag> block without a src attribute.
std::vector<std::string_view> InlineBlocks(std::string_view html, std::string_view tag) {
  // The views point into html and are good only as long as its text lives.
  std::vector<std::string_view> blocks;
  // Built by appending: GCC 12 warns wrongly (-Wrestrict) of "<" + std::string at -O2.
  std::string open = "<", close = "</";
  open += tag;
  close += tag;
  close += '>';
  for (std::size_t at = 0;;) {
    const std::size_t start = html.find(open, at);
    if (start == std::string_view::npos) break;
    const std::size_t tagEnd = html.find('>', start);
    if (tagEnd == std::string_view::npos) break;
    // Tells the wanted tag from a longer name that begins alike.
    const char after = html[start + open.size()];
    const std::size_t end = html.find(close, tagEnd);
    if (end == std::string_view::npos) break;
    const std::string_view attributes =
        html.substr(start + open.size(), tagEnd - start - open.size());
    if ((after == '>' || after == ' ') && attributes.find("src=") == std::string_view::npos)
      blocks.push_back(html.substr(tagEnd + 1, end - tagEnd - 1));
    // Goes on behind the closing tag even when the block was skipped, so text inside it is not
    // taken for a tag.
    at = end + close.size();
  }
  return blocks;
}

// A browser hashes the exact text between the tags, so blocks are hashed untrimmed. Each entry
// brings its own leading space.
std::string Hashes(std::string_view html, std::string_view tag) {
  std::string out;
  for (std::string_view block : InlineBlocks(html, tag))
    out += " 'sha256-" + Base64Sha256(block) + "'";
  return out;
}

// Has no script-src or style-src: of two equal directives a browser keeps the first, so the ones
// appended later would be ignored.
constexpr const char* kCommonPolicy =
    "default-src 'self'; img-src 'self' data: blob:; connect-src 'self'; worker-src 'self'; "
    "manifest-src 'self'; media-src 'self' blob:; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

}  // namespace

std::string PagePolicy(std::string_view html) {
  return std::string(kCommonPolicy) + "; script-src 'self' 'wasm-unsafe-eval'" +
         Hashes(html, "script") + "; style-src 'self'" + Hashes(html, "style");
}

std::string FilePolicy() {
  return std::string(kCommonPolicy) + "; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
}

// The extension is compared as written: .JS is not found and gets the type for unknown files.
std::string ContentTypeFor(const fs::path& path) {
  static const std::unordered_map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".data", "application/octet-stream"},
  };
  const auto it = types.find(path.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

// Segments are checked after decoding, so /sub/%2e%2e%2fx is judged as /sub/../x and refused.
std::optional<std::string> DecodeTargetPath(std::string_view target) {
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target[0] != '/') return std::nullopt;  // origin-form only
  std::string path;
  for (std::size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%') {
      if (i + 2 >= target.size()) return std::nullopt;
      const int hi = HexValue(target[i + 1]), lo = HexValue(target[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
      if (c == '%') return std::nullopt;  // encoded twice: nothing of ours is named so
    }
    // Where char is signed, bytes from 0x80 up are negative and would be refused as control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\') return std::nullopt;
    path += c;
  }
  // Every segment a plain name: no ".", "..", empty segments inside the path, or hidden files.
  std::size_t start = 1;
  // With <=, a final slash leaves one empty last segment, which is allowed: / and /sub/ pass, //x
  // does not.
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string_view segment(path.data() + start, end - start);
    if (segment.empty() ? slash != std::string::npos : segment[0] == '.') return std::nullopt;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return path;
}

WebRoot::WebRoot(const fs::path& root) {
  if (root.empty()) return;
  // Throws if the folder does not exist.
  root_ = fs::canonical(root);
  // The walk does not enter linked folders, and root_ is resolved, so the keys have the form of
  // the resolved paths Find looks up.
  for (const auto& entry :
       fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".html") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    pagePolicies_[entry.path().string()] = PagePolicy(text.str());
  }
}

WebLookup WebRoot::Find(std::string_view target) const {
  WebLookup out;
  const std::optional<std::string> decoded = DecodeTargetPath(target);
  if (!decoded) {
    out.status = 400;
    return out;
  }
  out.status = 404;
  if (!serving()) return out;
  std::string relative = decoded->substr(1);
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  std::error_code ec;
  // Links are followed, but what they lead to must lie inside the root.
  const fs::path file = fs::canonical(root_ / relative, ec);
  if (ec) return out;
  // Compared name by name, not as text: with the root /srv/page, the file /srv/page2/x differs at
  // the last name of the root, though its text begins the same.
  const auto [rootEnd, fileAt] =
      std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
  if (rootEnd != root_.end() || fileAt == file.end()) return out;
  if (!fs::is_regular_file(file, ec)) return out;
  WebFile f;
  f.path = file;
  f.contentType = ContentTypeFor(file);
  const auto policy = pagePolicies_.find(file.string());
  f.securityPolicy = policy != pagePolicies_.end() ? policy->second : FilePolicy();
  out.file = std::move(f);
  out.status = 200;
  return out;
}

}  // namespace pk::server
