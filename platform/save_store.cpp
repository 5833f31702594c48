#include "platform/save_store.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace pk {

namespace fs = std::filesystem;

SaveStore::SaveStore(fs::path folder, LogSink log) : folder_(std::move(folder)), log_(std::move(log)) {}

fs::path SaveStore::TempPath() const {
  fs::path tmp = FilePath();
  tmp += ".tmp";
  return tmp;
}

std::optional<nlohmann::json> SaveStore::Parse(const std::string& text) {
  // Our own keys nest two deep. A deeper file would be written back recursively, with
  // indentation growing with the square of the depth: treat it as corrupt instead.
  bool tooDeep = false;
  const auto depthCheck = [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= NESTING_MAX)
      tooDeep = true;
    return !tooDeep;
  };
  nlohmann::json parsed = nlohmann::json::parse(text, depthCheck, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object() || tooDeep) return std::nullopt;
  return parsed;
}

namespace {

std::optional<std::string> ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

}  // namespace

void SaveStore::RecoverUnfinishedSave() {
  const fs::path tmp = TempPath();
  std::error_code ec;
  // Anything else in its place (a folder, say) is not ours to remove; the next save reports it.
  if (!fs::is_regular_file(tmp, ec)) return;
  const fs::path path = FilePath();
  if (!fs::exists(path, ec)) {
    // The first save, or the one after a corrupt file was kept aside, died before its rename.
    // Synced before the rename was due, a whole temporary file is that save.
    const auto text = ReadWhole(tmp);
    if (text && Parse(*text)) {
      fs::rename(tmp, path, ec);
      if (!ec) {
        log_("save: finished the save cut short in " + tmp.string());
        return;
      }
    }
  }
  fs::remove(tmp, ec);
  log_("save: removed the save cut short in " + tmp.string() + "; reading the last complete one");
}

void SaveStore::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  doc_ = nlohmann::json::object();
  RecoverUnfinishedSave();
  const fs::path path = FilePath();
  std::error_code ec;
  if (!fs::exists(path, ec)) return;  // first run: every key reads as its default
  const auto text = ReadWhole(path);
  if (!text) {
    log_("save: cannot read " + path.string() + "; using defaults");
    corrupt_ = true;
    return;
  }
  auto parsed = Parse(*text);
  if (!parsed) {
    log_("save: " + path.string() + " is corrupt; using defaults");
    corrupt_ = true;
    return;
  }
  doc_ = std::move(*parsed);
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
  // 1e300 is a valid number but no float: converting it would be undefined.
  if (v->is_number_float() && !(std::fabs(v->get<double>()) <= std::numeric_limits<float>::max())) {
    log_("save: " + key + " is out of range; using the default");
    return defaultValue;
  }
  return v->get<float>();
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
  return Write();
}

bool SaveStore::SaveFloat(const std::string& key, float value) {
  EnsureLoaded();
  doc_[key] = value;
  return Write();
}

bool SaveStore::SaveIntArray(const std::string& key, const std::vector<int>& value) {
  EnsureLoaded();
  doc_[key] = value;
  return Write();
}

SaveStore::Disk SaveStore::RealDisk() {
  Disk disk;
  disk.writeFile = [](const fs::path& path, const std::string& text, std::string& why) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) {
      why = std::strerror(errno);
      return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
#if defined(__unix__) || defined(__APPLE__)
    ok = ::fsync(fileno(f)) == 0 && ok;
#endif
    // errno of the first failure; fclose may set its own.
    if (!ok) why = std::strerror(errno);
    if (std::fclose(f) != 0 && ok) {
      why = std::strerror(errno);
      ok = false;
    }
    return ok;
  };
  disk.replace = [](const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) why = ec.message();
    return !ec;
  };
  return disk;
}

bool SaveStore::Write() {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path path = FilePath();
  const fs::path tmp = TempPath();
  const std::string text = doc_.dump(2) + "\n";

  std::string why;
  if (!disk_.writeFile(tmp, text, why)) {
    log_("save: cannot write " + tmp.string() + " (" + why + "); the saved file is unchanged");
    // A part-written file is of no use; a folder in its place is not ours.
    if (fs::is_regular_file(tmp, ec)) fs::remove(tmp, ec);
    return false;
  }
  if (corrupt_) {
    // Keep the unreadable file for a look later rather than losing it silently.
    fs::path aside = path;
    aside += ".corrupt";
    fs::rename(path, aside, ec);
    if (!ec) log_("save: kept the corrupt file as " + aside.string());
    corrupt_ = false;
  }
  if (!disk_.replace(tmp, path, why)) {
    log_("save: cannot replace " + path.string() + " (" + why + "); the saved file is unchanged");
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace pk
