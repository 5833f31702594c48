#include "platform/save_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>

namespace pk {

namespace fs = std::filesystem;

namespace {

// Taken names in a row before a save gives up on finding a temporary file.
constexpr unsigned TEMP_TRIES = 100;
// Damaged copies kept aside, at most.
constexpr int ASIDE_MAX = 1000;
// How often a save looks again at a lock another game holds.
constexpr std::chrono::milliseconds LOCK_POLL{5};

std::error_code LastError() { return {errno, std::generic_category()}; }

struct ReadResult {
  enum State { Missing, Damaged, Good } state = Missing;
  std::string text;  // what was read; empty when the file could not be read at all
  std::string why;   // for a damaged file
  nlohmann::json doc;
};

// The top object of a save file's text, or nothing when the text is not one.
std::optional<nlohmann::json> Parse(const std::string& text) {
  // Our own keys nest two deep. A deeper file would be read and written back recursively:
  // treat it as damaged instead.
  bool tooDeep = false;
  const auto depthCheck = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                     nlohmann::json&) {
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= SaveStore::NESTING_MAX)
      tooDeep = true;
    return !tooDeep;
  };
  nlohmann::json parsed = nlohmann::json::parse(text, depthCheck, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object() || tooDeep) return std::nullopt;
  return parsed;
}

// A save file, read only when it is a regular file of a save file's size: a FIFO would block
// the open, a device or a huge file would fill the memory.
ReadResult ReadSaveFile(const fs::path& path) {
  ReadResult r;
  const auto damaged = [&r](std::string why) {
    r.state = ReadResult::Damaged;
    r.why = std::move(why);
    return r;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Nothing saved yet: no file, a link to nowhere, or no folder at all.
    if (errno == ENOENT || errno == ENOTDIR) return r;
    return damaged(std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return damaged("not a regular file");
  const std::string tooBig = "larger than " + std::to_string(SaveStore::FILE_SIZE_MAX) + " bytes";
  if (static_cast<std::uintmax_t>(st.st_size) > SaveStore::FILE_SIZE_MAX) return damaged(tooBig);
  // Swapped for something else since: the checks hold for what is open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return damaged(std::strerror(errno));
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else {
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      r.text.append(buffer, static_cast<std::size_t>(n));
      if (r.text.size() > SaveStore::FILE_SIZE_MAX) {  // it grew while we read
        why = tooBig;
        break;
      }
    }
  }
  ::close(fd);
  if (!why.empty()) {
    r.text.clear();
    return damaged(why);
  }
  auto parsed = Parse(r.text);
  if (!parsed) return damaged("not a JSON object");
  r.state = ReadResult::Good;
  r.doc = std::move(*parsed);
  return r;
}

bool IsBlank(const std::string& text, std::size_t from, std::size_t to) {
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                     text.begin() + static_cast<std::ptrdiff_t>(to),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

bool IsRegular(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

fs::path WithSuffix(fs::path path, const std::string& suffix) {
  path += suffix;
  return path;
}

// Unique to this process and this store; O_EXCL catches the rest.
fs::path TempName(const fs::path& target, unsigned serial) {
  return WithSuffix(target, ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial));
}

// The advisory lock on the lock file beside the save, held from the constructor until the
// object goes (closing the file lets it go, a process that dies too). Every game takes it for
// its saves, so whoever holds it sees the folder between saves.
class FolderLock {
 public:
  FolderLock(const fs::path& path, std::chrono::milliseconds wait) {
    // Never through a link, and never blocking on a FIFO planted at the name.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0600);
    if (fd_ < 0) {
      why_ = "cannot open " + path.string() + " (" + std::strerror(errno) + ")";
      return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      why_ = path.string() + " is not a regular file";
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        why_ = "cannot lock " + path.string() + " (" + std::strerror(errno) + ")";
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        why_ = "another game has held " + path.string() + " for " + std::to_string(wait.count()) +
               " ms";
        return;
      }
      std::this_thread::sleep_for(LOCK_POLL);
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return held_; }
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string why_;
};

// Whether a saved value and the one a game saves now are of one kind: another game's value
// is kept only when this game could have read it back as its own.
bool SameKind(const nlohmann::json& a, const nlohmann::json& b) {
  return a.type() == b.type() || (a.is_number() && b.is_number());
}

std::optional<int> WholeNumber(const nlohmann::json& e) {
  constexpr long long MIN = std::numeric_limits<int>::min(), MAX = std::numeric_limits<int>::max();
  // Unsigned numbers past the long long range would wrap to negatives: test them as such.
  if (e.is_number_unsigned()) {
    const auto v = e.get<unsigned long long>();
    if (v <= static_cast<unsigned long long>(MAX)) return static_cast<int>(v);
  } else if (e.is_number_integer()) {
    const auto v = e.get<long long>();
    if (v >= MIN && v <= MAX) return static_cast<int>(v);
  } else if (e.is_number_float()) {
    const double v = e.get<double>();
    if (v == std::trunc(v) && v >= static_cast<double>(MIN) && v <= static_cast<double>(MAX))
      return static_cast<int>(v);
  }
  return std::nullopt;
}

// One folder check for both save folders: a folder (`st`), this user's, closed to others as
// `closed` asks.
bool OwnedAndClosed(const std::string& name, const struct stat& st, mode_t closed,
                    std::string& why) {
  if (!S_ISDIR(st.st_mode)) {
    why = name + " is not a folder";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    why = name + " belongs to user " + std::to_string(st.st_uid);
    return false;
  }
  if ((st.st_mode & closed) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    why = name + " is open to other users" + (closed == 077 ? "" : "' writing") + " (mode " + mode +
          ")";
    return false;
  }
  return true;
}

}  // namespace

SaveStore::SaveStore(fs::path folder, LogSink log)
    : folder_(std::move(folder)), log_(std::move(log)) {}

fs::path SaveStore::BackupPath() const { return WithSuffix(FilePath(), ".bak"); }

fs::path SaveStore::LockPath() const { return WithSuffix(FilePath(), ".lock"); }

fs::path SaveStore::TempPath(unsigned serial) const { return TempName(FilePath(), serial); }

bool SaveStore::IsTempName(const std::string& fileName) {
  // The game's earlier saves used the one name "save.json.tmp": that prefix covers it.
  const std::string file = std::string(FILE_NAME) + ".tmp";
  const std::string backup = std::string(FILE_NAME) + ".bak.tmp";
  return fileName.rfind(file, 0) == 0 || fileName.rfind(backup, 0) == 0;
}

void SaveStore::OnSaved(SavedListener listener) { onSaved_.push_back(std::move(listener)); }

void SaveStore::SetMerge(const std::string& key, Merge merge) { merges_[key] = std::move(merge); }

std::optional<std::vector<std::optional<int>>> SaveStore::IntEntries(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::optional<int>> out;
  out.reserve(value.size());
  for (const nlohmann::json& e : value) out.push_back(WholeNumber(e));
  return out;
}

nlohmann::json SaveStore::ReadableMembers(const std::string& text, std::size_t* lost) {
  nlohmann::json out = nlohmann::json::object();
  std::size_t dropped = 0;
  const auto take = [&](std::size_t from, std::size_t to) {
    if (IsBlank(text, from, to)) return;
    const auto member = Parse("{" + text.substr(from, to - from) + "}");
    if (member && member->size() == 1)
      out[member->begin().key()] =
          member->begin().value();  // a repeated key: the last one, as a parser does
    else
      ++dropped;
  };
  std::size_t i = text.rfind("\xef\xbb\xbf", 0) == 0 ? 3 : 0;
  while (i < text.size() && IsBlank(text, i, i + 1)) ++i;
  if (i < text.size() && text[i] == '{') {
    std::size_t start = ++i;
    int depth = 0;
    bool inString = false, escaped = false, closed = false;
    for (; i < text.size() && !closed; ++i) {
      const char c = text[i];
      if (inString) {
        if (escaped)
          escaped = false;
        else if (c == '\\')
          escaped = true;
        else if (c == '"')
          inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == '}' && depth == 0) {
        take(start, i);
        closed = true;
      } else if (c == ']' || c == '}') {
        depth = std::max(0, depth - 1);  // a stray one spoils its own member only
      } else if (c == ',' && depth == 0) {
        take(start, i);
        start = i + 1;
      }
    }
    // Cut short inside the last member: what it held is not known.
    if (!closed && !IsBlank(text, start, text.size())) ++dropped;
  }
  if (lost) *lost = dropped;
  return out;
}

bool SaveStore::MakePrivateFolder(const fs::path& folder, std::string& why) {
  const std::string name = folder.string();
  if (::mkdir(name.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make " + name + " (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    why = "cannot look at " + name + " (" + std::strerror(errno) + ")";
    return false;
  }
  return OwnedAndClosed(name, st, 077, why);
}

bool SaveStore::MakeOwnFolder(const fs::path& folder, std::string& why) {
  // What is missing is made closed to others, as the data folders of the desktop are.
  fs::path made;
  struct stat st {};
  for (const fs::path& part : folder) {
    made /= part;
    if (::stat(made.c_str(), &st) != 0 && ::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      why = "cannot make " + made.string() + " (" + std::strerror(errno) + ")";
      return false;
    }
  }
  if (::stat(folder.c_str(), &st) != 0) {
    why = "cannot look at " + folder.string() + " (" + std::strerror(errno) + ")";
    return false;
  }
  return OwnedAndClosed(folder.string(), st, 022, why);
}

std::vector<fs::path> SaveStore::LeftTemps(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> temps;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsTempName(it->path().filename().string()) && IsRegular(it->path()))
      temps.push_back(it->path());
  std::sort(temps.begin(), temps.end());
  return temps;
}

void SaveStore::RecoverUnfinishedSaves() {
  std::vector<fs::path> temps = LeftTemps(folder_);
  if (temps.empty()) return;
  std::error_code ec;
  const fs::path path = FilePath();
  // Synced before its rename was due, a whole temporary file is the save it was making: the
  // newest one is the player's last word, unless the file itself came after it.
  const std::string prefix = std::string(FILE_NAME) + ".tmp";
  std::optional<fs::path> newest;
  fs::file_time_type newestTime{};
  for (const fs::path& tmp : temps) {
    if (tmp.filename().string().rfind(prefix, 0) != 0) continue;
    const fs::file_time_type time = fs::last_write_time(tmp, ec);
    if (ec || (newest && time < newestTime) || ReadSaveFile(tmp).state != ReadResult::Good)
      continue;
    newest = tmp;
    newestTime = time;
  }
  if (newest) {
    const ReadResult file = ReadSaveFile(path);
    const fs::file_time_type fileTime = fs::last_write_time(path, ec);
    // A clock tick can hold two saves: a file no newer than the temporary one is older.
    if (file.state != ReadResult::Good || ec || newestTime >= fileTime) {
      std::string why;
      if (file.state == ReadResult::Damaged && !KeepAside(path, why)) {
        log_("save: cannot keep the damaged " + path.string() + " aside (" + why +
             "); the save cut short in " + newest->string() + " waits");
      } else if (const std::error_code renamed = disk_.rename(*newest, path)) {
        log_("save: cannot finish the save cut short in " + newest->string() + " (" +
             renamed.message() + ")");
      } else {
        disk_.syncFolder(folder_);
        log_("save: finished the save cut short in " + newest->string());
      }
      std::erase(temps, *newest);
    }
  }
  for (const fs::path& tmp : temps) {
    fs::remove(tmp, ec);
    log_("save: removed the save cut short in " + tmp.string() + "; reading the last complete one");
  }
}

void SaveStore::ReadFault(const std::string& line) {
  if (line != lastReadFault_) log_(line);
  lastReadFault_ = line;
}

SaveStore::Stored SaveStore::ReadFolder(bool recover) {
  if (recover) RecoverUnfinishedSaves();
  Stored out;
  const fs::path path = FilePath();
  ReadResult file = ReadSaveFile(path);
  if (file.state == ReadResult::Good) {
    out.doc = std::move(file.doc);
    out.goodText = std::move(file.text);
    lastReadFault_.clear();
    return out;
  }
  out.fileDamaged = file.state == ReadResult::Damaged;
  const std::string fault = "save: " + path.string() +
                            (out.fileDamaged ? " is damaged (" + file.why + ")" : " is missing");
  ReadResult backup = ReadSaveFile(BackupPath());
  if (backup.state == ReadResult::Good) {
    // Never the defaults over a good copy: they would be the next save's file, and its copy.
    ReadFault(fault + "; read the last good copy " + BackupPath().string());
    out.doc = std::move(backup.doc);
    return out;
  }
  const std::string copy =
      backup.state == ReadResult::Damaged ? ", so is its copy (" + backup.why + ")" : "";
  if (!out.fileDamaged) {
    // Nothing saved yet, or nothing that reads.
    if (copy.empty())
      lastReadFault_.clear();
    else
      ReadFault(fault + " and its copy is damaged (" + backup.why +
                "); every key reads as its default");
    return out;
  }
  std::size_t lost = 0;
  out.doc = ReadableMembers(file.text, &lost);
  ReadFault(fault + (copy.empty() ? ", with no copy to read" : copy) +
            (file.text.empty()
                 ? "; every key reads as its default"
                 : "; kept " + std::to_string(out.doc.size()) + " keys that still read, lost " +
                       std::to_string(lost) + "; the rest read as defaults"));
  return out;
}

void SaveStore::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  if (folder_.empty()) return;
  // A folder with no save cut short in it reads as it stands: saves rename whole files into place.
  std::optional<FolderLock> lock;
  if (!LeftTemps(folder_).empty()) {
    lock.emplace(LockPath(), lockWait_);
    if (!lock->held())
      log_("save: " + lock->why() + "; the saves cut short wait for the next start");
  }
  doc_ = ReadFolder(lock && lock->held()).doc;
}

const nlohmann::json* SaveStore::Lookup(const std::string& key) {
  EnsureLoaded();
  auto it = doc_.find(key);
  return it == doc_.end() ? nullptr : &*it;
}

bool SaveStore::HasKey(const std::string& key) { return Lookup(key) != nullptr; }

bool SaveStore::LoadBool(const std::string& key, bool defaultValue) {
  const nlohmann::json* v = Lookup(key);
  bool out = defaultValue;
  if (v && v->is_boolean())
    out = v->get<bool>();
  else if (v)
    log_("save: " + key + " is not a bool; using the default");
  Handed(key, out);
  return out;
}

float SaveStore::LoadFloat(const std::string& key, float defaultValue) {
  const nlohmann::json* v = Lookup(key);
  float out = defaultValue;
  if (v && v->is_number_float()) {
    // 1e300 is a valid number but no float: converting it as it stands would be undefined.
    constexpr double FLOAT_MAX = std::numeric_limits<float>::max();
    out = static_cast<float>(std::clamp(v->get<double>(), -FLOAT_MAX, FLOAT_MAX));
  } else if (v && v->is_number()) {
    out = v->get<float>();
  } else if (v) {
    log_("save: " + key + " is not a number; using the default");
  }
  Handed(key, out);
  return out;
}

std::vector<int> SaveStore::LoadIntArray(const std::string& key,
                                         const std::vector<int>& defaultValue) {
  const nlohmann::json* v = Lookup(key);
  std::vector<int> out = defaultValue;
  if (v) {
    const auto entries = IntEntries(*v);
    if (entries && std::all_of(entries->begin(), entries->end(),
                               [](const auto& e) { return e.has_value(); })) {
      out.clear();
      for (const auto& e : *entries) out.push_back(*e);
    } else {
      log_("save: " + key + " is not an array of integers; using the default");
    }
  }
  Handed(key, out);
  return out;
}

std::vector<int> SaveStore::LoadIntArray(const std::string& key,
                                         const std::vector<int>& defaultValue,
                                         std::size_t expectedLength) {
  if (!Lookup(key)) return LoadIntArray(key, defaultValue);
  std::vector<int> v = LoadIntArray(key, defaultValue);
  if (v.size() != expectedLength) {
    log_("save: " + key + " has " + std::to_string(v.size()) + " entries, expected " +
         std::to_string(expectedLength) + "; using the default");
    Handed(key, defaultValue);
    return defaultValue;
  }
  return v;
}

std::vector<int> SaveStore::LoadIntEntries(const std::string& key,
                                           const std::vector<int>& defaultValue,
                                           std::size_t expectedLength, int badEntry) {
  const nlohmann::json* v = Lookup(key);
  std::vector<int> out = defaultValue;
  if (v) {
    const auto entries = IntEntries(*v);
    if (!entries) {
      log_("save: " + key + " is not an array; using the default");
    } else if (entries->size() != expectedLength) {
      log_("save: " + key + " has " + std::to_string(entries->size()) + " entries, expected " +
           std::to_string(expectedLength) + "; using the default");
    } else {
      out.clear();
      std::string bad;
      for (std::size_t i = 0; i < entries->size(); ++i) {
        out.push_back((*entries)[i].value_or(badEntry));
        if ((*entries)[i]) continue;
        const nlohmann::json& e = (*v)[i];
        bad += (bad.empty() ? "" : ", ") + std::to_string(i) + " (" +
               (e.is_number() ? e.dump() : e.type_name()) + ")";
      }
      if (!bad.empty())
        log_("save: " + key + " entries " + bad + " are no whole numbers; each reads as " +
             std::to_string(badEntry));
    }
  }
  Handed(key, out);
  return out;
}

bool SaveStore::SaveBool(const std::string& key, bool value) { return Save(key, value); }

bool SaveStore::SaveFloat(const std::string& key, float value) { return Save(key, value); }

bool SaveStore::SaveIntArray(const std::string& key, const std::vector<int>& value) {
  return Save(key, value);
}

bool SaveStore::Save(const std::string& key, nlohmann::json value) {
  EnsureLoaded();
  Pending& p = pending_[key];
  const auto seen = seen_.find(key);
  p.changed = p.changed || seen == seen_.end() || seen->second != value;
  p.serial = ++saveSerial_;
  p.value = value;
  seen_[key] = value;
  // In memory the game keeps what it was told, saved or not.
  doc_[key] = std::move(value);
  return Write(key);
}

nlohmann::json SaveStore::Merged(const nlohmann::json& stored) const {
  nlohmann::json out = stored;
  for (const auto& [key, p] : pending_) {
    const auto it = stored.find(key);
    const nlohmann::json* now = it == stored.end() ? nullptr : &*it;
    if (const auto rule = merges_.find(key); rule != merges_.end())
      out[key] = rule->second(now, p.value);
    else if (now && !p.changed && SameKind(*now, p.value))
      out[key] = *now;  // another game's change, newer than this game's word
    else
      out[key] = p.value;
  }
  return out;
}

std::optional<std::string> SaveStore::Measured(const nlohmann::json& doc, const std::string& what) {
  std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (text.size() <= FILE_SIZE_MAX) return text;
  log_("save: " + what + " is not saved: the file would be " + std::to_string(text.size()) +
       " bytes, past the " + std::to_string(FILE_SIZE_MAX) +
       " the game reads; the saved file is unchanged");
  return std::nullopt;
}

bool SaveStore::Write(const std::string& key) {
  if (folder_.empty()) {
    log_("save: no folder to save in; " + key + " is not saved");
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    log_("save: cannot make " + folder_.string() + " (" + ec.message() + "); " + key +
         " is not saved");
    return false;
  }
  {
    const FolderLock lock(LockPath(), lockWait_);
    if (!lock.held()) log_("save: " + lock.why() + "; saving " + key + " without it");
    const Stored stored = ReadFolder(lock.held());
    nlohmann::json merged = Merged(stored.doc);
    const auto text = Measured(merged, key);
    if (!text || !WriteFile(stored, *text, key)) return false;
    doc_ = std::move(merged);
    if (!holdForSharing_) pending_.clear();
  }
  // Let go first: a listener may read the folder as another game would.
  for (const auto& listener : onSaved_) listener(FilePath(), key);
  return true;
}

bool SaveStore::WriteFile(const Stored& stored, const std::string& text, const std::string& key) {
  const fs::path path = FilePath();
  std::string why;
  const auto tmp = WriteTemp(path, text, why);
  if (!tmp) {
    log_("save: cannot write " + why + "; the saved file is unchanged");
    return false;
  }
  std::error_code ec;
  const auto dropTemp = [&] { fs::remove(*tmp, ec); };

  // The file replaced becomes the copy read when the new one turns out damaged. Without a copy
  // the save still goes ahead: the file matters more.
  if (stored.goodText) {
    if (ReadSaveFile(BackupPath()).state == ReadResult::Damaged && !KeepAside(BackupPath(), why))
      log_("save: the damaged copy stays as it is (" + why + ")");
    else if (!Replace(BackupPath(), *stored.goodText, why))
      log_("save: cannot write the copy " + BackupPath().string() + " (" + why + ")");
  }
  // Never overwritten: a damaged file stays for a look later.
  if (stored.fileDamaged && !KeepAside(path, why)) {
    log_("save: cannot keep the damaged " + path.string() + " aside (" + why +
         "); it stays in place and " + key + " is not saved");
    dropTemp();
    return false;
  }
  if ((ec = disk_.rename(*tmp, path))) {
    if (stored.fileDamaged) {
      // No file stands there now: the next save or start finishes this one from its temporary file.
      log_("save: cannot rename " + tmp->string() + " to " + path.string() + " (" + ec.message() +
           "); the next start will");
      return false;
    }
    log_("save: cannot replace " + path.string() + " (" + ec.message() +
         "); the saved file is unchanged");
    dropTemp();
    return false;
  }
  if ((ec = disk_.syncFolder(folder_)))
    log_("save: saved " + key + ", but syncing " + folder_.string() + " failed (" + ec.message() +
         "); a power cut now could undo it");
  return true;
}

std::optional<std::string> SaveStore::MergeShared(const std::string* stored,
                                                  const std::string* storedCopy, bool& storedGood) {
  EnsureLoaded();
  const auto read = [](const std::string* text) -> std::optional<nlohmann::json> {
    if (!text || text->size() > FILE_SIZE_MAX) return std::nullopt;
    return Parse(*text);
  };
  const std::optional<nlohmann::json> file = read(stored);
  storedGood = file.has_value();
  nlohmann::json shared = nlohmann::json::object();
  if (file)
    shared = *file;
  else if (const auto copy = read(storedCopy))
    shared = *copy;
  else if (stored && stored->size() <= FILE_SIZE_MAX)
    shared = ReadableMembers(*stored);
  nlohmann::json merged = Merged(shared);
  auto text = Measured(merged, "the browser's copy");
  if (!text) return std::nullopt;
  sharing_ = saveSerial_;
  // The folder follows, so that this page's next save starts from the shared copy.
  if (!folder_.empty() && WriteFile(ReadFolder(false), *text, "the browser's copy"))
    doc_ = std::move(merged);
  return text;
}

void SaveStore::SharedSaved() {
  std::erase_if(pending_, [this](const auto& entry) { return entry.second.serial <= sharing_; });
}

SaveStore::Disk SaveStore::RealDisk() {
  Disk disk;
  disk.writeNew = [](const fs::path& path, const std::string& text) {
    // O_EXCL fails on any name that is taken, a link too; O_NOFOLLOW says so twice.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return LastError();
    std::error_code ec;
    for (std::size_t done = 0; done < text.size() && !ec;) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno != EINTR) ec = LastError();
      if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (!ec && ::fsync(fd) != 0) ec = LastError();
    if (::close(fd) != 0 && !ec) ec = LastError();
    return ec;
  };
  disk.rename = [](const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : LastError();
  };
  disk.syncFolder = [](const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    std::error_code ec;
    // Some file systems (the browser's among them) have no folder to sync: nothing to lose.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
      ec = LastError();
    ::close(fd);
    return ec;
  };
  return disk;
}

std::optional<fs::path> SaveStore::WriteTemp(const fs::path& target, const std::string& text,
                                             std::string& why) {
  for (unsigned tries = 0; tries < TEMP_TRIES; ++tries) {
    const fs::path tmp = TempName(target, serial_++);
    const std::error_code ec = disk_.writeNew(tmp, text);
    if (!ec) return tmp;
    if (ec == std::errc::file_exists) continue;  // someone else's name, or a link planted there
    why = tmp.string() + ": " + ec.message();
    // The name was free when the file was made, so a part-written file there is ours.
    std::error_code ignored;
    if (IsRegular(tmp)) fs::remove(tmp, ignored);
    return std::nullopt;
  }
  why = "the next " + std::to_string(TEMP_TRIES) + " names of " + target.string() +
        ".tmp-* are taken";
  return std::nullopt;
}

bool SaveStore::Replace(const fs::path& target, const std::string& text, std::string& why) {
  const auto tmp = WriteTemp(target, text, why);
  if (!tmp) return false;
  if (const std::error_code ec = disk_.rename(*tmp, target)) {
    why = ec.message();
    std::error_code ignored;
    fs::remove(*tmp, ignored);
    return false;
  }
  return true;
}

bool SaveStore::KeepAside(const fs::path& path, std::string& why) {
  for (int n = 1; n <= ASIDE_MAX; ++n) {
    const fs::path aside = WithSuffix(path, n == 1 ? ".corrupt" : ".corrupt-" + std::to_string(n));
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(aside, ec).type();
    if (type == fs::file_type::none) {
      why = "cannot look at " + aside.string() + " (" + ec.message() + ")";
      return false;
    }
    if (type != fs::file_type::not_found) continue;  // an earlier copy, or anything else: leave it
    if ((ec = disk_.rename(path, aside))) {
      why = "cannot rename it to " + aside.string() + " (" + ec.message() + ")";
      return false;
    }
    log_("save: kept the damaged " + path.string() + " as " + aside.string());
    return true;
  }
  why = "every name up to .corrupt-" + std::to_string(ASIDE_MAX) + " is taken";
  return false;
}

}  // namespace pk
