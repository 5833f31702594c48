/*
 * Joins page addresses and finds the folder the pages are in. FindPagesFolder tries its places in
 * a fixed order and takes the first that qualifies. FolderURL turns a folder into a file: address
 * ending in "/", the form of base that PageURL extends.
 */
#include "platform/pages.hpp"

#include <algorithm>
#include <system_error>

namespace pk {
namespace fs = std::filesystem;

std::string PageURL(std::string_view base, std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  std::string url(base);
  url += path;
  if ((path.empty() || path.ends_with('/')) && base.starts_with("file:")) url += "index.html";
  return url;
}

std::string FolderURL(const fs::path& folder) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : fs::absolute(folder).lexically_normal().string()) {
    // Plain char may be signed: a byte such as 0xC3 could turn negative and index HEX out of
    // range. As unsigned it gives "%C3".
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += HEX[u >> 4];
      url += HEX[u & 15];
    }
  }
  if (!url.ends_with('/')) url += '/';
  return url;
}

namespace {

// The folder as the file system names it, without a trailing "/".
fs::path Folder(const fs::path& p) {
  std::error_code ec;
  fs::path f = fs::weakly_canonical(p, ec);
  if (ec) f = p.lexically_normal();
  // A path ending in "/" has an empty last element, which Inside would have to match as well; the
  // parent path drops it.
  return f.has_filename() ? f : f.parent_path();
}

bool Inside(const fs::path& folder, const fs::path& tree) {
  const fs::path a = Folder(folder), b = Folder(tree);
  // Whole path elements are compared, so /a/build2 is not inside /a/build, while /a/build itself
  // is.
  return std::mismatch(b.begin(), b.end(), a.begin(), a.end()).first == b.end();
}

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

fs::path FindPagesFolder(const PagesPlaces& places) {
  const bool known = !places.programFolder.empty();
  if (known && !places.buildTree.empty() && Inside(places.programFolder, places.buildTree) &&
      !places.sourceCopy.empty() && IsFolder(places.sourceCopy))
    return places.sourceCopy;
  if (places.installed.empty()) return {};
  if (known) {
    // Run from /opt/g/bin with installed as share/p, this gives /opt/g/share/p.
    const fs::path beside = Folder(places.programFolder).parent_path() / places.installed;
    if (IsFolder(beside)) return beside;
  }
  if (!places.prefix.empty() && IsFolder(places.prefix / places.installed))
    return places.prefix / places.installed;
  return {};
}

}  // namespace pk
