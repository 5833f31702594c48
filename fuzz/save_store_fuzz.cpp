// Save files from anywhere (a crash mid-write elsewhere, a hand edit, a damaged disk): whatever
// bytes stand in the save file, every key of every type loads without a crash; a file that is a
// JSON object reads back exactly what it holds where the type fits and the default elsewhere;
// any other file (or one nested past NESTING_MAX) reads as all defaults and survives the next
// save as "<file>.corrupt".

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.hpp"
#include "platform/save_store.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The keys the game keeps, each asked for as every type.
const char* const GAME_KEYS[] = {"TutorialFlg", "ClearLevelAry", "SoundValue", "DiceTypeFlg",
                                 "MoveLineFlg"};
constexpr std::size_t FILE_KEYS_MAX = 8;  // keys of the file itself asked for as well
constexpr std::size_t LEVELS = 10;

const std::vector<int> DEFAULT_ARRAY{7, 7, 7};
const std::vector<int> DEFAULT_LEVELS{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr float DEFAULT_FLOAT = 0.25f;

// One scratch folder per process, removed at exit.
struct ScratchFolder {
  fs::path path = fs::temp_directory_path() / ("pk-fuzz-save-" + std::to_string(::getpid()));
  ScratchFolder() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& Folder() {
  static const ScratchFolder folder;
  return folder.path;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the store should hand back for a key of a file that is a JSON object.
bool ExpectBool(const json& doc, const std::string& key, bool def) {
  const auto it = doc.find(key);
  return it != doc.end() && it->is_boolean() ? it->get<bool>() : def;
}

float ExpectFloat(const json& doc, const std::string& key, float def) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_number()) return def;
  if (it->is_number_unsigned()) return static_cast<float>(it->get<std::uint64_t>());
  if (it->is_number_integer()) return static_cast<float>(it->get<std::int64_t>());
  const double v = it->get<double>();
  // A value no float can hold is as unusable as a wrong type.
  return std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : def;
}

std::vector<int> ExpectInts(const json& doc, const std::string& key, const std::vector<int>& def,
                            std::size_t length = 0) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_array()) return def;
  if (length != 0 && it->size() != length) return def;
  std::vector<int> out;
  for (const json& e : *it) {
    if (e.is_number_unsigned()) {
      if (e.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return def;
      out.push_back(static_cast<int>(e.get<std::uint64_t>()));
    } else if (e.is_number_integer()) {
      const std::int64_t v = e.get<std::int64_t>();
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
      out.push_back(static_cast<int>(v));
    } else {
      return def;
    }
  }
  return out;
}

// Levels of objects and arrays, the top one counted as 1; walked without recursion.
int Levels(const json& doc) {
  int deepest = 0;
  std::vector<std::pair<const json*, int>> open{{&doc, 1}};
  while (!open.empty()) {
    const auto [value, level] = open.back();
    open.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, level);
    for (const json& inner : *value) open.push_back({&inner, level + 1});
  }
  return deepest;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Every type for one key; doc is null for a file that is not a JSON object.
void LoadEveryType(pk::SaveStore& store, const std::string& key, const json* doc) {
  const json none = json::object();
  const json& d = doc ? *doc : none;
  const char* k = key.c_str();
  PK_FUZZ_CHECK(store.HasKey(key) == (doc && doc->contains(key)), "HasKey(%s)", k);
  PK_FUZZ_CHECK(store.LoadBool(key, true) == ExpectBool(d, key, true), "LoadBool(%s, true)", k);
  PK_FUZZ_CHECK(store.LoadBool(key, false) == ExpectBool(d, key, false), "LoadBool(%s, false)", k);
  const float f = store.LoadFloat(key, DEFAULT_FLOAT);
  PK_FUZZ_CHECK(SameFloat(f, ExpectFloat(d, key, DEFAULT_FLOAT)), "LoadFloat(%s) gave %g", k,
                static_cast<double>(f));
  PK_FUZZ_CHECK(store.LoadIntArray(key, DEFAULT_ARRAY) == ExpectInts(d, key, DEFAULT_ARRAY),
                "LoadIntArray(%s)", k);
  PK_FUZZ_CHECK(store.LoadIntArray(key, DEFAULT_LEVELS, LEVELS) ==
                    ExpectInts(d, key, DEFAULT_LEVELS, LEVELS),
                "LoadIntArray(%s, 10 entries)", k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = Folder();
  const fs::path file = folder / pk::SaveStore::FILE_NAME;
  fs::path aside = file;
  aside += ".corrupt";
  fs::path tmp = file;
  tmp += ".tmp";
  std::error_code ec;
  for (const fs::path& left : {file, aside, tmp}) fs::remove(left, ec);

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));

  const json parsed = json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  const bool good = !parsed.is_discarded() && parsed.is_object() &&
                    Levels(parsed) <= pk::SaveStore::NESTING_MAX;
  const json* doc = good ? &parsed : nullptr;

  std::vector<std::string> log;
  const auto sink = [&log](const std::string& line) { log.push_back(line); };
  {
    pk::SaveStore store(folder, sink);
    for (const char* key : GAME_KEYS) LoadEveryType(store, key, doc);
    LoadEveryType(store, "NoSuchKey", doc);
    if (good) {
      std::size_t n = 0;
      for (const auto& item : parsed.items()) {
        if (n++ == FILE_KEYS_MAX) break;
        LoadEveryType(store, item.key(), doc);
      }
    } else {
      PK_FUZZ_CHECK(!log.empty(), "a file that is not a JSON object was read without a log line");
    }
  }
  // Loading never writes.
  PK_FUZZ_CHECK(ReadAll(file) == bytes, "loading changed the save file");
  PK_FUZZ_CHECK(!fs::exists(aside), "loading moved the save file aside");

  // A real save keeps every other key of a good file and keeps a bad file aside.
  {
    pk::SaveStore store(folder, sink);
    PK_FUZZ_CHECK(store.SaveBool("TutorialFlg", false), "save failed");
  }
  json expected = good ? parsed : json::object();
  expected["TutorialFlg"] = false;
  const json written = json::parse(ReadAll(file), nullptr, false);
  PK_FUZZ_CHECK(written == expected, "the save did not keep the file's other keys");
  if (good) {
    PK_FUZZ_CHECK(!fs::exists(aside), "a readable file was moved aside");
  } else {
    PK_FUZZ_CHECK(ReadAll(aside) == bytes, "the unreadable file was not kept aside as it was");
  }
  {
    pk::SaveStore store(folder, sink);
    PK_FUZZ_CHECK(!store.LoadBool("TutorialFlg", true), "the saved value did not read back");
    for (const char* key : GAME_KEYS) LoadEveryType(store, key, &expected);
  }
  return 0;
}
