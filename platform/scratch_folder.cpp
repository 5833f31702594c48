#include "platform/scratch_folder.hpp"

#include <unistd.h>

#include <atomic>
#include <system_error>

namespace pk {

ScratchFolder::ScratchFolder(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  const std::string stem = prefix + "-" + std::to_string(::getpid()) + "-";
  // A name left by an earlier process of the same number is skipped, not reused.
  do path_ = base / (stem + std::to_string(counter++));
  while (!std::filesystem::create_directory(path_));
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace pk
