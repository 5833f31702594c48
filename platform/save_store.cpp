#include "platform/save_store.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace pk {

namespace fs = std::filesystem;

namespace {

// Taken names in a row before a save gives up on finding a temporary file.
constexpr unsigned TEMP_TRIES = 100;
// Damaged copies kept aside, at most.
constexpr int ASIDE_MAX = 1000;

std::error_code LastError() { return {errno, std::generic_category()}; }

struct ReadResult {
  enum State { Missing, Damaged, Good } state = Missing;
  std::string text;  // what was read; empty when the file could not be read at all
  std::string why;   // for a damaged file
  nlohmann::json doc;
};

// The top object of a save file's text, or nothing when the text is not one.
std::optional<nlohmann::json> Parse(const std::string& text) {
  // Our own keys nest two deep. A deeper file would be written back recursively, with
  // indentation growing with the square of the depth: treat it as damaged instead.
  bool tooDeep = false;
  const auto depthCheck = [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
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
  struct stat st{};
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
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to),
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

// Whether the temporary file of that name is another running game's: it may be halfway
// through its save on the same folder. Names of no process (the earlier "save.json.tmp") and
// of processes gone are leftovers; so are this process's own, made by an earlier store.
bool AnotherGameIsSaving(const std::string& fileName) {
  constexpr std::string_view MARK = ".tmp-";
  const std::size_t start = fileName.find(MARK);
  if (start == std::string::npos) return false;
  const char* p = fileName.data() + start + MARK.size();
  const char* const end = fileName.data() + fileName.size();
  const auto number = [&p, end](auto& value) {
    const std::from_chars_result r = std::from_chars(p, end, value);
    p = r.ptr;
    return r.ec == std::errc();
  };
  pid_t pid = 0;
  unsigned serial = 0;
  if (!number(pid) || p == end || *p++ != '-' || !number(serial) || p != end) return false;
  // 0 and below would ask about process groups.
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

SaveStore::SaveStore(fs::path folder, LogSink log) : folder_(std::move(folder)), log_(std::move(log)) {}

fs::path SaveStore::BackupPath() const { return WithSuffix(FilePath(), ".bak"); }

fs::path SaveStore::TempPath(unsigned serial) const { return TempName(FilePath(), serial); }

bool SaveStore::IsTempName(const std::string& fileName) {
  // The game's earlier saves used the one name "save.json.tmp": that prefix covers it.
  const std::string file = std::string(FILE_NAME) + ".tmp";
  const std::string backup = std::string(FILE_NAME) + ".bak.tmp";
  return fileName.rfind(file, 0) == 0 || fileName.rfind(backup, 0) == 0;
}

void SaveStore::OnSaved(SavedListener listener) { onSaved_.push_back(std::move(listener)); }

nlohmann::json SaveStore::ReadableMembers(const std::string& text, std::size_t* lost) {
  nlohmann::json out = nlohmann::json::object();
  std::size_t dropped = 0;
  const auto take = [&](std::size_t from, std::size_t to) {
    if (IsBlank(text, from, to)) return;
    const auto member = Parse("{" + text.substr(from, to - from) + "}");
    if (member && member->size() == 1)
      out[member->begin().key()] = member->begin().value();  // a repeated key: the last one, as a parser does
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
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') inString = false;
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
  struct stat st{};
  if (::lstat(name.c_str(), &st) != 0) {
    why = "cannot look at " + name + " (" + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = name + " is not a folder";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    why = name + " belongs to user " + std::to_string(st.st_uid);
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    why = name + " is open to other users (mode " + mode + ")";
    return false;
  }
  return true;
}

std::vector<fs::path> SaveStore::LeftTemps(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> temps;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsTempName(it->path().filename().string()) && IsRegular(it->path())) temps.push_back(it->path());
  std::sort(temps.begin(), temps.end());
  return temps;
}

void SaveStore::RecoverUnfinishedSaves() {
  std::error_code ec;
  std::vector<fs::path> temps = LeftTemps(folder_);
  // Neither removed nor taken for a save cut short.
  std::erase_if(temps, [](const fs::path& tmp) { return AnotherGameIsSaving(tmp.filename().string()); });

  const fs::path path = FilePath();
  if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) {
    // The first save, or the one after a damaged file was kept aside, died before its rename.
    // Synced before the rename was due, a whole temporary file is that save: the newest one.
    const std::string prefix = std::string(FILE_NAME) + ".tmp";
    std::optional<fs::path> newest;
    fs::file_time_type newestTime{};
    for (const fs::path& tmp : temps) {
      if (tmp.filename().string().rfind(prefix, 0) != 0) continue;
      const fs::file_time_type time = fs::last_write_time(tmp, ec);
      if (ec || (newest && time < newestTime) || ReadSaveFile(tmp).state != ReadResult::Good) continue;
      newest = tmp;
      newestTime = time;
    }
    if (newest && !disk_.rename(*newest, path)) {
      disk_.syncFolder(folder_);
      log_("save: finished the save cut short in " + newest->string());
      std::erase(temps, *newest);
    }
  }
  for (const fs::path& tmp : temps) {
    fs::remove(tmp, ec);
    log_("save: removed the save cut short in " + tmp.string() + "; reading the last complete one");
  }
}

void SaveStore::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  doc_ = nlohmann::json::object();
  if (folder_.empty()) return;
  RecoverUnfinishedSaves();
  const fs::path path = FilePath();
  ReadResult file = ReadSaveFile(path);
  if (file.state == ReadResult::Missing) return;  // first run: every key reads as its default
  if (file.state == ReadResult::Good) {
    doc_ = std::move(file.doc);
    lastGood_ = std::move(file.text);
    return;
  }
  fileDamaged_ = true;
  const std::string damaged = "save: " + path.string() + " is damaged (" + file.why + ")";
  ReadResult backup = ReadSaveFile(BackupPath());
  if (backup.state == ReadResult::Good) {
    log_(damaged + "; read the last good copy " + BackupPath().string());
    doc_ = std::move(backup.doc);
    lastGood_ = std::move(backup.text);
    return;
  }
  backupDamaged_ = backup.state == ReadResult::Damaged;
  std::size_t lost = 0;
  doc_ = ReadableMembers(file.text, &lost);
  log_(damaged + (backupDamaged_ ? ", so is its copy (" + backup.why + ")" : ", with no copy to read") +
       (file.text.empty() ? "; every key reads as its default"
                          : "; kept " + std::to_string(doc_.size()) + " keys that still read, lost " +
                                std::to_string(lost) + "; the rest read as defaults"));
}

const nlohmann::json* SaveStore::Lookup(const std::string& key) {
  EnsureLoaded();
  auto it = doc_.find(key);
  return it == doc_.end() ? nullptr : &*it;
}

bool SaveStore::HasKey(const std::string& key) { return Lookup(key) != nullptr; }

bool SaveStore::LoadBool(const std::string& key, bool defaultValue) {
  const nlohmann::json* v = Lookup(key);
  if (!v) return defaultValue;
  if (!v->is_boolean()) {
    log_("save: " + key + " is not a bool; using the default");
    return defaultValue;
  }
  return v->get<bool>();
}

float SaveStore::LoadFloat(const std::string& key, float defaultValue) {
  const nlohmann::json* v = Lookup(key);
  if (!v) return defaultValue;
  if (!v->is_number()) {
    log_("save: " + key + " is not a number; using the default");
    return defaultValue;
  }
  if (!v->is_number_float()) return v->get<float>();
  // 1e300 is a valid number but no float: converting it as it stands would be undefined.
  constexpr double FLOAT_MAX = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v->get<double>(), -FLOAT_MAX, FLOAT_MAX));
}

std::vector<int> SaveStore::LoadIntArray(const std::string& key, const std::vector<int>& defaultValue) {
  const nlohmann::json* v = Lookup(key);
  if (!v) return defaultValue;
  bool ok = v->is_array();
  if (ok)
    for (const auto& e : *v)
      // Unsigned numbers past the long long range would wrap to negatives: test them as such.
      if (!e.is_number_integer() ||
          (e.is_number_unsigned() && e.get<unsigned long long>() >
                                         static_cast<unsigned long long>(std::numeric_limits<int>::max())) ||
          e.get<long long>() < std::numeric_limits<int>::min() ||
          e.get<long long>() > std::numeric_limits<int>::max()) {
        ok = false;
        break;
      }
  if (!ok) {
    log_("save: " + key + " is not an array of integers; using the default");
    return defaultValue;
  }
  std::vector<int> out;
  out.reserve(v->size());
  for (const auto& e : *v) out.push_back(static_cast<int>(e.get<long long>()));
  return out;
}

std::vector<int> SaveStore::LoadIntArray(const std::string& key, const std::vector<int>& defaultValue,
                                         std::size_t expectedLength) {
  if (!Lookup(key)) return defaultValue;
  std::vector<int> v = LoadIntArray(key, defaultValue);
  if (v.size() != expectedLength) {
    log_("save: " + key + " has " + std::to_string(v.size()) + " entries, expected " +
         std::to_string(expectedLength) + "; using the default");
    return defaultValue;
  }
  return v;
}

bool SaveStore::SaveBool(const std::string& key, bool value) {
  EnsureLoaded();
  doc_[key] = value;
  return Write(key);
}

bool SaveStore::SaveFloat(const std::string& key, float value) {
  EnsureLoaded();
  doc_[key] = value;
  return Write(key);
}

bool SaveStore::SaveIntArray(const std::string& key, const std::vector<int>& value) {
  EnsureLoaded();
  doc_[key] = value;
  return Write(key);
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
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS) ec = LastError();
    ::close(fd);
    return ec;
  };
  return disk;
}

std::optional<fs::path> SaveStore::WriteTemp(const fs::path& target, const std::string& text, std::string& why) {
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
  why = "the next " + std::to_string(TEMP_TRIES) + " names of " + target.string() + ".tmp-* are taken";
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

bool SaveStore::Write(const std::string& key) {
  if (folder_.empty()) {
    log_("save: no folder to save in; " + key + " is not saved");
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path path = FilePath();
  const std::string text = doc_.dump(2) + "\n";

  std::string why;
  const auto tmp = WriteTemp(path, text, why);
  if (!tmp) {
    log_("save: cannot write " + why + "; the saved file is unchanged");
    return false;
  }
  const auto dropTemp = [&] { fs::remove(*tmp, ec); };

  // The last good file becomes the copy read when this one turns out damaged. Without a copy
  // the save still goes ahead: the file matters more.
  if (lastGood_) {
    if (backupDamaged_ && !KeepAside(BackupPath(), why))
      log_("save: the damaged copy stays as it is (" + why + ")");
    else if (!Replace(BackupPath(), *lastGood_, why))
      log_("save: cannot write the copy " + BackupPath().string() + " (" + why + ")");
    else
      backupDamaged_ = false;
  }
  const bool keptAside = fileDamaged_;
  if (fileDamaged_) {
    // Never overwritten: a damaged file stays for a look later.
    if (!KeepAside(path, why)) {
      log_("save: cannot keep the damaged " + path.string() + " aside (" + why + "); it stays in place and " + key +
           " is not saved");
      dropTemp();
      return false;
    }
    fileDamaged_ = false;
  }
  if ((ec = disk_.rename(*tmp, path))) {
    if (keptAside) {
      // No file stands there now: the next start finishes this save from its temporary file.
      log_("save: cannot rename " + tmp->string() + " to " + path.string() + " (" + ec.message() +
           "); the next start will");
      return false;
    }
    log_("save: cannot replace " + path.string() + " (" + ec.message() + "); the saved file is unchanged");
    dropTemp();
    return false;
  }
  if ((ec = disk_.syncFolder(folder_)))
    log_("save: saved " + key + ", but syncing " + folder_.string() + " failed (" + ec.message() +
         "); a power cut now could undo it");
  lastGood_ = text;
  for (const auto& listener : onSaved_) listener(path, key);
  return true;
}

}  // namespace pk
