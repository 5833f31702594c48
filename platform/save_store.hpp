#pragma once
// The key-value save store: one JSON object in one file, written atomically.
//
// A missing file reads as every default. An unreadable or corrupt file, a value of the wrong
// type, or an int array of another length than the caller expects reads as that key's
// default, with one developer-log line, and nothing is written back until a real save. A save
// keeps every other key that was readable; a corrupt file is first kept aside as
// "<file>.corrupt" so a save never silently destroys it.
//
// A save writes "<file>.tmp", syncs it and renames it over the file. A temporary file found at
// the first load is a save cut short (the process died before the rename): it is removed and
// the last complete file is read, or, when there is no file at all and the temporary one is
// whole, it is put in place. Either way with a log line.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pk {

class SaveStore {
 public:
  using LogSink = std::function<void(const std::string&)>;
  static constexpr const char* FILE_NAME = "save.json";
  // Objects and arrays nested deeper than this (the top object is level 1) make a file corrupt.
  static constexpr int NESTING_MAX = 32;

  SaveStore(std::filesystem::path folder, LogSink log);

  bool LoadBool(const std::string& key, bool defaultValue);
  float LoadFloat(const std::string& key, float defaultValue);
  // Any length.
  std::vector<int> LoadIntArray(const std::string& key, const std::vector<int>& defaultValue);
  // Exactly expectedLength entries, else the default.
  std::vector<int> LoadIntArray(const std::string& key, const std::vector<int>& defaultValue,
                                std::size_t expectedLength);
  bool HasKey(const std::string& key);

  // Each save writes the file at once; false (and a log line) when the write failed, in which
  // case the previous file is left as it was.
  bool SaveBool(const std::string& key, bool value);
  bool SaveFloat(const std::string& key, float value);
  bool SaveIntArray(const std::string& key, const std::vector<int>& value);

  std::filesystem::path FilePath() const { return folder_ / FILE_NAME; }
  std::filesystem::path TempPath() const;

  // The two steps of a save that reach the disk. The game keeps the real ones; a test swaps in
  // steps that fail the way a full disk or a read-only folder does. Each returns false with the
  // reason in `why` on failure.
  struct Disk {
    // The whole of `text` into the file at `path`, synced to the disk.
    std::function<bool(const std::filesystem::path& path, const std::string& text, std::string& why)> writeFile;
    // `from` renamed over `to` in one step.
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why)> replace;
  };
  static Disk RealDisk();
  void SetDisk(Disk disk) { disk_ = std::move(disk); }

 private:
  void EnsureLoaded();
  void RecoverUnfinishedSave();
  // The parsed top object of a save file, or nothing when the text is not one.
  static std::optional<nlohmann::json> Parse(const std::string& text);
  bool Write();
  const nlohmann::json* Lookup(const std::string& key);

  std::filesystem::path folder_;
  LogSink log_;
  Disk disk_ = RealDisk();
  bool loaded_ = false;
  bool corrupt_ = false;  // the file on disk did not parse; keep it aside before writing
  nlohmann::json doc_ = nlohmann::json::object();
};

}  // namespace pk
