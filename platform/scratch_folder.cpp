#include "platform/scratch_folder.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <system_error>

namespace pk {

std::filesystem::path TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

ScratchFolder::ScratchFolder(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = TempFolder();
  const std::string stem = prefix + "-" + std::to_string(::getpid()) + "-";
  // A name left by an earlier process of the same number (a folder, a file, a link to
  // nowhere) is skipped, not reused.
  for (;;) {
    path_ = base / (stem + std::to_string(counter++));
    std::error_code ec;
    if (std::filesystem::create_directory(path_, ec)) return;
    if (ec && ec != std::errc::file_exists)
      throw std::filesystem::filesystem_error("cannot make a scratch folder", path_, ec);
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace pk
