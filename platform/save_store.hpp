#pragma once
// The key-value save store: one JSON object in one file, written atomically.
//
// A missing file reads as every default. An unreadable or corrupt file, a value of the wrong
// type, or an int array of another length than the caller expects reads as that key's
// default, with one developer-log line, and nothing is written back until a real save. A save
// keeps every other key that was readable; a corrupt file is first kept aside as
// "<file>.corrupt" so a save never silently destroys it.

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

 private:
  void EnsureLoaded();
  bool Write();
  const nlohmann::json* Lookup(const std::string& key);

  std::filesystem::path folder_;
  LogSink log_;
  bool loaded_ = false;
  bool corrupt_ = false;  // the file on disk did not parse; keep it aside before writing
  nlohmann::json doc_ = nlohmann::json::object();
};

}  // namespace pk
