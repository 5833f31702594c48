#pragma once
// The game's own pages (support, privacy) travel with it: a page serves them from its own
// origin, a desktop opens the installed copy from its files. These put their addresses
// together; the backend says where their folder is (Backend::PagesBase).

#include <filesystem>
#include <string>
#include <string_view>

namespace pk {

// The address of the page `path` ("/contact/", "/a/b.html": from the pages' folder) under
// `base`, the folder's address ending in "/". A path that names a folder names its index.html
// under a file: base, where no web server is there to say so.
std::string PageURL(std::string_view base, std::string_view path);

// The file: address of a folder, ending in "/"; every byte but letters, digits, "-._~" and "/"
// percent-encoded.
std::string FolderURL(const std::filesystem::path& folder);

// Where a desktop program looks for the pages' folder.
struct PagesPlaces {
  std::filesystem::path programFolder;  // the folder the program runs from
  std::filesystem::path buildTree;      // the tree it was built in
  std::filesystem::path sourceCopy;     // the pages in the source tree
  std::filesystem::path installed;      // the folder relative to an install's prefix
  std::filesystem::path prefix;         // the prefix the tree was configured to install to
};

// The source copy for a program run from inside its build tree; else an install's, with the
// program's parent folder as the prefix (bin/ or games/ beside share/), so an install found
// wherever it was moved; else the configured prefix's. Empty when none of them is a folder.
std::filesystem::path FindPagesFolder(const PagesPlaces& places);

}  // namespace pk
