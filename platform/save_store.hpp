#pragma once
// The key-value save store: one JSON object in one file, written atomically.
//
// Reading. A missing file reads as every default. The file is read only when it is a regular
// file of at most FILE_SIZE_MAX bytes (a FIFO, a device, a folder or anything bigger reads as
// damaged; nothing blocks). A value of the wrong type, or an int array of another length than
// the caller expects, reads as that key's default with one developer-log line. When the file is
// damaged, the last good copy "<file>.bak" is read instead; when that cannot help either, the
// members of the damaged file that still read as written (ReadableMembers) are kept and the
// rest read as defaults. Nothing is written back until a real save.
//
// Writing. Each save writes the whole object into a new temporary file of its own
// ("<file>.tmp-<process>-<serial>", created exclusively, never through a link, mode 0600),
// syncs it, writes the last good file (the one it replaces, unless that one is damaged) to
// "<file>.bak" the same way, renames the new file over the old one and syncs the folder. A damaged file is first kept aside under a name of its own
// ("<file>.corrupt", then "<file>.corrupt-2", ...); when it cannot be kept aside it stays in
// place and the save is not made. A save keeps every other key the store holds.
//
// A temporary file found at the first load is a save cut short (the process died before the
// rename): it is removed and the last complete file is read, or, when there is no file at all
// and the temporary one is whole, it is put in place. Either way with a log line. The
// temporary file of another game still running is left to it: it may be saving right now.
//
// An empty folder means the game has nowhere private to save: every key reads as its default
// and every save fails with a log line.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

namespace pk {

class SaveStore {
 public:
  using LogSink = std::function<void(const std::string&)>;
  static constexpr const char* FILE_NAME = "save.json";
  // Objects and arrays nested deeper than this (the top object is level 1) make a file damaged.
  static constexpr int NESTING_MAX = 32;
  // The game's file is a few hundred bytes; anything past this is not a save file.
  static constexpr std::size_t FILE_SIZE_MAX = 256 * 1024;

  SaveStore(std::filesystem::path folder, LogSink log);

  bool LoadBool(const std::string& key, bool defaultValue);
  // A number past the float range reads as the largest float of its sign.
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

  // Called after every save that reached the disk, with the file written and the key saved
  // (the browser build flushes its storage here). Listeners run in the order they were added.
  using SavedListener = std::function<void(const std::filesystem::path& file, const std::string& key)>;
  void OnSaved(SavedListener listener);

  std::filesystem::path FilePath() const { return folder_ / FILE_NAME; }
  std::filesystem::path BackupPath() const;
  // The name this store's temporary file number `serial` takes; a taken name is skipped.
  std::filesystem::path TempPath(unsigned serial) const;
  // Whether a folder entry of that name is a temporary file of a save or of its backup.
  static bool IsTempName(const std::string& fileName);
  // The temporary files in `folder`, sorted: regular files of such a name (a folder or a link
  // there is not the game's).
  static std::vector<std::filesystem::path> LeftTemps(const std::filesystem::path& folder);

  // The top-level members of a damaged file's text that read on their own exactly as written:
  // one bad token costs its own member, not the others. Members are cut at the commas outside
  // strings and brackets; a member whose text does not end in such a comma or in the closing
  // brace (the file was cut short in it) is dropped. `lost` counts the members dropped.
  static nlohmann::json ReadableMembers(const std::string& text, std::size_t* lost = nullptr);

  // Makes `folder` (its parent must exist) as a folder only this user can enter, or accepts it
  // when it already is one: a real folder (no link), owned by this user, closed to everyone
  // else. Otherwise false, with the reason in `why`, and nothing is changed.
  static bool MakePrivateFolder(const std::filesystem::path& folder, std::string& why);

  // The steps of a save that reach the disk. The game keeps the real ones; a test swaps in
  // steps that fail the way a full disk or a read-only folder does.
  struct Disk {
    // Creates `path` (file_exists when the name is taken, by a link too), writes the whole of
    // `text` into it and syncs it.
    std::function<std::error_code(const std::filesystem::path& path, const std::string& text)> writeNew;
    // `from` renamed over `to` in one step.
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
    // The folder's entries made durable (a power cut keeps the new name).
    std::function<std::error_code(const std::filesystem::path& folder)> syncFolder;
  };
  static Disk RealDisk();
  void SetDisk(Disk disk) { disk_ = std::move(disk); }

 private:
  void EnsureLoaded();
  void RecoverUnfinishedSaves();
  bool Write(const std::string& key);
  // A new temporary file for `target` holding `text`, or nothing (with the reason in `why`).
  std::optional<std::filesystem::path> WriteTemp(const std::filesystem::path& target, const std::string& text,
                                                 std::string& why);
  // `text` in place of `target`, through a temporary file.
  bool Replace(const std::filesystem::path& target, const std::string& text, std::string& why);
  // The damaged `path` renamed to the first free name of "<path>.corrupt", "<path>.corrupt-2", ...
  bool KeepAside(const std::filesystem::path& path, std::string& why);
  const nlohmann::json* Lookup(const std::string& key);

  std::filesystem::path folder_;
  LogSink log_;
  Disk disk_ = RealDisk();
  std::vector<SavedListener> onSaved_;
  unsigned serial_ = 0;
  bool loaded_ = false;
  bool fileDamaged_ = false;    // keep the file aside before replacing it
  bool backupDamaged_ = false;  // the same for the backup
  // The text of the last good file (read or written): what the next save keeps as the backup.
  std::optional<std::string> lastGood_;
  nlohmann::json doc_ = nlohmann::json::object();
};

}  // namespace pk
