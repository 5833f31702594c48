#pragma once
// The key-value save store: one JSON object in one file, written atomically.
//
// Reading. A missing file reads as its last good copy "<file>.bak", or, with no copy either,
// as every default. The file is read only when it is a regular file of at most FILE_SIZE_MAX
// bytes (a FIFO, a device, a folder or anything bigger reads as damaged; nothing blocks). A
// value of the wrong type, or an int array of another length than the caller expects, reads
// as that key's default with one developer-log line. A damaged file reads as its last good
// copy too; when that cannot help either, the members of the damaged file that still read as
// written (ReadableMembers) are kept and the rest read as defaults. Nothing is written back
// until a real save.
//
// Writing. Two games may share the folder (two windows, a window and a tool), so a save never
// writes this game's whole copy over the other's: under an advisory lock on "<file>.lock" it
// reads the file again and writes that with the key saved merged in. A key with a merge rule
// (SetMerge) takes what the rule makes of the stored value and this game's; any other key
// takes the newest change: this game's value, unless this game has not changed it since it
// last read or saved it and another game has. A game that cannot take the lock within
// LockWait() saves all the same (the merge then reads the file unlocked) and logs it.
//
// The file is written compactly; a file that would come out past FILE_SIZE_MAX is not written
// at all (the old one stays, and the log says why): whatever the game writes, it reads back.
// Each save writes a new temporary file of its own ("<file>.tmp-<process>-<serial>", created
// exclusively, never through a link, mode 0600), syncs it, writes the file it replaces (when
// that one reads) to "<file>.bak" the same way, renames the new file over the old one and syncs
// the folder. A damaged file is first kept aside under a name of its own ("<file>.corrupt",
// then "<file>.corrupt-2", ...); when it cannot be kept aside it stays in place and the save is
// not made.
//
// Under the lock no other game is halfway through a save, so a temporary file found there is a
// save cut short, whatever process its name gives: the newest whole one is finished (renamed
// into place) when it is not older than the file or the file is missing or damaged, and the
// rest are removed, each with a log line.
//
// An empty folder means the game has nowhere private to save: every key reads as its default
// and every save fails with a log line.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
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
  // How long a save waits for another game's save to finish before it goes ahead unlocked.
  static constexpr std::chrono::milliseconds LOCK_WAIT{2000};

  SaveStore(std::filesystem::path folder, LogSink log);

  bool LoadBool(const std::string& key, bool defaultValue);
  // A number past the float range reads as the largest float of its sign.
  float LoadFloat(const std::string& key, float defaultValue);
  // Any length; each entry a whole number in the int range (IntEntries), else the default.
  std::vector<int> LoadIntArray(const std::string& key, const std::vector<int>& defaultValue);
  // Exactly expectedLength entries, else the default.
  std::vector<int> LoadIntArray(const std::string& key, const std::vector<int>& defaultValue,
                                std::size_t expectedLength);
  // Exactly expectedLength entries, else the default; an entry that is no whole number in the
  // int range reads as badEntry and costs nothing but itself (logged).
  std::vector<int> LoadIntEntries(const std::string& key, const std::vector<int>& defaultValue,
                                  std::size_t expectedLength, int badEntry);
  bool HasKey(const std::string& key);

  // Each save writes the file at once; false (and a log line) when the write failed, in which
  // case the previous file is left as it was and the value waits for the next save.
  bool SaveBool(const std::string& key, bool value);
  bool SaveFloat(const std::string& key, float value);
  bool SaveIntArray(const std::string& key, const std::vector<int>& value);

  // How a save of `key` meets the value stored now (null when the file holds none): the value
  // written. Rules are for keys whose meaning says which of two values wins (progress that
  // only goes up, say); a rule sees the stored value as it stands, of any type.
  using Merge =
      std::function<nlohmann::json(const nlohmann::json* stored, const nlohmann::json& mine)>;
  void SetMerge(const std::string& key, Merge merge);

  // Called after every save that reached the disk, with the file written and the key saved
  // (the browser build flushes its storage here). Listeners run in the order they were added.
  using SavedListener =
      std::function<void(const std::filesystem::path& file, const std::string& key)>;
  void OnSaved(SavedListener listener);

  // The page keeps its saves in the browser's storage, which other tabs of the game share: a
  // save reaches the folder as usual, and waits to be merged into the shared copy by
  // MergeShared. `stored` is the file the shared copy holds now and `storedCopy` its last good
  // copy (null: none). Returns the file to store in their place, with every save since the
  // last SharedSaved merged in, and writes it into the folder too; nothing when it would be
  // past FILE_SIZE_MAX (logged). `storedGood` tells whether `stored` read as a good file: the
  // shared copy then keeps it as its last good copy.
  void HoldForSharing() { holdForSharing_ = true; }
  std::optional<std::string> MergeShared(const std::string* stored, const std::string* storedCopy,
                                         bool& storedGood);
  // The file the last MergeShared returned is in the shared copy: its saves are done.
  void SharedSaved();

  bool CanSave() const { return !folder_.empty(); }
  // The player is told once that nothing is saved: true at the first call on a store that
  // cannot save, false ever after.
  bool SayCannotSaveOnce() { return !CanSave() && !std::exchange(saidCannotSave_, true); }
  std::filesystem::path FilePath() const { return folder_ / FILE_NAME; }
  std::filesystem::path BackupPath() const;
  std::filesystem::path LockPath() const;
  // The name this store's temporary file number `serial` takes; a taken name is skipped.
  std::filesystem::path TempPath(unsigned serial) const;
  // Whether a folder entry of that name is a temporary file of a save or of its backup.
  static bool IsTempName(const std::string& fileName);
  // The temporary files in `folder`, sorted: regular files of such a name (a folder or a link
  // there is not the game's).
  static std::vector<std::filesystem::path> LeftTemps(const std::filesystem::path& folder);

  // The entries of a JSON array as ints: each a whole number in the int range (2 and 2.0
  // alike), anything else nothing. Nothing at all when `value` is no array.
  static std::optional<std::vector<std::optional<int>>> IntEntries(const nlohmann::json& value);

  // The top-level members of a damaged file's text that read on their own exactly as written:
  // one bad token costs its own member, not the others. Members are cut at the commas outside
  // strings and brackets; a member whose text does not end in such a comma or in the closing
  // brace (the file was cut short in it) is dropped. `lost` counts the members dropped.
  static nlohmann::json ReadableMembers(const std::string& text, std::size_t* lost = nullptr);

  // The save folder when the per-user data folder cannot be had, under the temp folder: made
  // (its parent must exist) as a folder only this user can enter, or accepted when it already
  // is one: a real folder (no link), owned by this user, closed to everyone else. Otherwise
  // false, with the reason in `why`, and nothing is changed.
  static bool MakePrivateFolder(const std::filesystem::path& folder, std::string& why);
  // The per-user data folder: made with its missing parents (closed to others) or accepted
  // when it is a folder owned by this user that no one else may write in. A link is followed:
  // players keep their data folders where they like. Otherwise false, with the reason in `why`.
  static bool MakeOwnFolder(const std::filesystem::path& folder, std::string& why);

  // The steps of a save that reach the disk. The game keeps the real ones; a test swaps in
  // steps that fail the way a full disk or a read-only folder does.
  struct Disk {
    // Creates `path` (file_exists when the name is taken, by a link too), writes the whole of
    // `text` into it and syncs it.
    std::function<std::error_code(const std::filesystem::path& path, const std::string& text)>
        writeNew;
    // `from` renamed over `to` in one step.
    std::function<std::error_code(const std::filesystem::path& from,
                                  const std::filesystem::path& to)>
        rename;
    // The folder's entries made durable (a power cut keeps the new name).
    std::function<std::error_code(const std::filesystem::path& folder)> syncFolder;
  };
  static Disk RealDisk();
  void SetDisk(Disk disk) { disk_ = std::move(disk); }
  // Tests wait less for a lock another process holds on purpose.
  void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
  std::chrono::milliseconds LockWait() const { return lockWait_; }

 private:
  // What the folder holds now, as a save meets it.
  struct Stored {
    nlohmann::json doc = nlohmann::json::object();
    std::optional<std::string> goodText;  // the file's text when it reads: the next backup
    bool fileDamaged = false;             // keep it aside before replacing it
  };
  // A value saved and not yet merged into the shared file.
  struct Pending {
    nlohmann::json value;
    bool changed = false;  // differs from what this game last read or saved
    unsigned serial = 0;
  };

  void EnsureLoaded();
  Stored ReadFolder(bool recover);
  void RecoverUnfinishedSaves();
  bool Save(const std::string& key, nlohmann::json value);
  bool Write(const std::string& key);
  // `stored` with every pending save merged in.
  nlohmann::json Merged(const nlohmann::json& stored) const;
  // The merged file's text, or nothing when it would be past FILE_SIZE_MAX (logged).
  std::optional<std::string> Measured(const nlohmann::json& doc, const std::string& what);
  // `text` in place of the file that `stored` describes, its backup kept.
  bool WriteFile(const Stored& stored, const std::string& text, const std::string& key);
  void ReadFault(const std::string& line);
  // A new temporary file for `target` holding `text`, or nothing (with the reason in `why`).
  std::optional<std::filesystem::path> WriteTemp(const std::filesystem::path& target,
                                                 const std::string& text, std::string& why);
  // `text` in place of `target`, through a temporary file.
  bool Replace(const std::filesystem::path& target, const std::string& text, std::string& why);
  // The damaged `path` renamed to the first free name of "<path>.corrupt", "<path>.corrupt-2", ...
  bool KeepAside(const std::filesystem::path& path, std::string& why);
  const nlohmann::json* Lookup(const std::string& key);
  // What a load handed out: a later save of the same value is no change of this game's.
  void Handed(const std::string& key, nlohmann::json value) { seen_[key] = std::move(value); }

  std::filesystem::path folder_;
  LogSink log_;
  Disk disk_ = RealDisk();
  std::chrono::milliseconds lockWait_ = LOCK_WAIT;
  std::vector<SavedListener> onSaved_;
  std::map<std::string, Merge> merges_;
  std::map<std::string, Pending> pending_;
  std::map<std::string, nlohmann::json> seen_;  // per key: what this game last read or saved
  unsigned serial_ = 0;                         // temporary file names
  unsigned saveSerial_ = 0;                     // saves, for the shared copy
  unsigned sharing_ = 0;                        // the last save the last MergeShared took in
  bool holdForSharing_ = false;
  bool saidCannotSave_ = false;
  bool loaded_ = false;
  std::string lastReadFault_;  // said once, until the folder says something else
  nlohmann::json doc_ = nlohmann::json::object();
};

}  // namespace pk
