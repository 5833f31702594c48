#pragma once
// The page's files, served from one folder and never from outside it: a request's path is
// decoded once and refused if it could name anything else (dot segments, encoded or not,
// backslashes, NUL and other control bytes, links that lead out of the folder).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pk::server {

struct WebFile {
  std::filesystem::path path;  // canonical, inside the root
  std::string contentType;
  std::string securityPolicy;  // the Content-Security-Policy to send with it
};

struct WebLookup {
  std::optional<WebFile> file;
  int status = 200;  // 400 for a path that can never be served, 404 for one that is not there
};

class WebRoot {
 public:
  // An empty root serves nothing (404 for every path).
  explicit WebRoot(const std::filesystem::path& root);
  bool serving() const { return !root_.empty(); }
  const std::filesystem::path& root() const { return root_; }

  // The file a request target names ("/", "/index.html?x=1", ...).
  WebLookup Find(std::string_view target) const;

 private:
  std::filesystem::path root_;
  // Hashes of the inline scripts and styles of each page, read at start.
  std::unordered_map<std::string, std::string> pagePolicies_;
};

// "text/html; charset=utf-8" and the like, from the name's extension.
std::string ContentTypeFor(const std::filesystem::path& path);

// The policy for a page whose inline <script> and <style> blocks are the ones in `html`: its
// own origin only, WebAssembly allowed, those blocks allowed by their hashes.
std::string PagePolicy(std::string_view html);
// For every file that is not a page.
std::string FilePolicy();

// The decoded path of a request target, or nullopt when it can never be served.
std::optional<std::string> DecodeTargetPath(std::string_view target);

}  // namespace pk::server
