#pragma once
// A folder of one's own under the system temp folder: made empty, removed with everything in
// it when the object goes. Tests, the test backend and the picture tools keep their save files
// there, so runs side by side never share one.

#include <filesystem>
#include <string>

namespace pk {

// The system temp folder: TMPDIR when it names an absolute path, else /tmp (an empty or a
// relative TMPDIR says nothing about where temporary files go).
std::filesystem::path TempFolder();

class ScratchFolder {
 public:
  // "<temp>/<prefix>-<process>-<n>", at the first n whose name is free; throws
  // std::filesystem::filesystem_error when the temp folder takes no new folder.
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace pk
