// Save files from anywhere (a crash mid-write elsewhere, a hand edit, a damaged disk): whatever
// bytes stand in the save file, every key of every type loads without a crash; a file that is a
// JSON object reads back exactly what it holds where the type fits and the default elsewhere,
// and the next save keeps it byte for byte as the backup; any other file (or one nested past
// NESTING_MAX) reads as the members that still read on their own and survives the next save as
// "<file>.corrupt". Those members are the whole file when it is good, and one bad token in a
// good file costs its own member only. The save is made exactly when its file fits the size the
// game reads, and what it writes reads back.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.hpp"
#include "platform/save_store.hpp"
#include "platform/scratch_folder.hpp"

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
const fs::path& Folder() {
  static const pk::ScratchFolder folder("pk-fuzz-save");
  return folder.path();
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
  // A value past the float range reads as the largest float of its sign.
  constexpr double FLOAT_MAX = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(it->get<double>(), -FLOAT_MAX, FLOAT_MAX));
}

// A whole number in the int range, however it is written (2 or 2.0).
std::optional<int> ExpectInt(const json& e) {
  constexpr std::int64_t MIN = std::numeric_limits<int>::min(),
                         MAX = std::numeric_limits<int>::max();
  if (e.is_number_unsigned())
    return e.get<std::uint64_t>() <= static_cast<std::uint64_t>(MAX)
               ? std::optional<int>(e.get<int>())
               : std::nullopt;
  if (e.is_number_integer())
    return e.get<std::int64_t>() >= MIN && e.get<std::int64_t>() <= MAX
               ? std::optional<int>(e.get<int>())
               : std::nullopt;
  const double d = e.is_number_float() ? e.get<double>() : 0.5;
  if (std::trunc(d) == d && d >= static_cast<double>(MIN) && d <= static_cast<double>(MAX))
    return static_cast<int>(d);
  return std::nullopt;
}

std::vector<int> ExpectInts(const json& doc, const std::string& key, const std::vector<int>& def,
                            std::size_t length = 0) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_array()) return def;
  if (length != 0 && it->size() != length) return def;
  std::vector<int> out;
  for (const json& e : *it) {
    const std::optional<int> v = ExpectInt(e);
    if (!v) return def;
    out.push_back(*v);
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

// Every type for one key, against what the store should hold.
void LoadEveryType(pk::SaveStore& store, const std::string& key, const json& d) {
  const char* k = key.c_str();
  PK_FUZZ_CHECK(store.HasKey(key) == d.contains(key), "HasKey(%s)", k);
  PK_FUZZ_CHECK(store.LoadBool(key, true) == ExpectBool(d, key, true), "LoadBool(%s, true)", k);
  PK_FUZZ_CHECK(store.LoadBool(key, false) == ExpectBool(d, key, false), "LoadBool(%s, false)", k);
  const float f = store.LoadFloat(key, DEFAULT_FLOAT);
  PK_FUZZ_CHECK(SameFloat(f, ExpectFloat(d, key, DEFAULT_FLOAT)), "LoadFloat(%s) gave %g", k,
                static_cast<double>(f));
  PK_FUZZ_CHECK(store.LoadIntArray(key, DEFAULT_ARRAY) == ExpectInts(d, key, DEFAULT_ARRAY),
                "LoadIntArray(%s)", k);
  PK_FUZZ_CHECK(
      store.LoadIntArray(key, DEFAULT_LEVELS, LEVELS) == ExpectInts(d, key, DEFAULT_LEVELS, LEVELS),
      "LoadIntArray(%s, 10 entries)", k);
}

// The members of a good file written out again with the first one's value a NaN, as a foreign
// writer leaves it.
std::string WithBadToken(const json& doc) {
  std::string text = "{";
  bool first = true;
  for (const auto& item : doc.items()) {
    text += (first ? "" : ", ") + json(item.key()).dump() + ": " +
            (first ? "NaN" : item.value().dump());
    first = false;
  }
  return text + "}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = Folder();
  const fs::path file = folder / pk::SaveStore::FILE_NAME;
  fs::path aside = file;
  aside += ".corrupt";
  const fs::path backup = file.string() + ".bak";
  std::error_code ec;
  for (const auto& left : fs::directory_iterator(folder)) fs::remove_all(left.path(), ec);

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));

  const json parsed = json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  const bool good =
      !parsed.is_discarded() && parsed.is_object() && Levels(parsed) <= pk::SaveStore::NESTING_MAX;
  const json members = pk::SaveStore::ReadableMembers(bytes);
  if (good) {
    PK_FUZZ_CHECK(members == parsed, "the members of a good file are not the file");
    if (!parsed.empty()) {
      json rest = parsed;
      rest.erase(parsed.begin().key());
      std::size_t lost = 0;
      PK_FUZZ_CHECK(
          pk::SaveStore::ReadableMembers(WithBadToken(parsed), &lost) == rest && lost == 1,
          "one bad token cost more than its own member");
    }
  }
  const json& doc = good ? parsed : members;

  std::vector<std::string> log;
  const auto sink = [&log](const std::string& line) { log.push_back(line); };
  {
    pk::SaveStore store(folder, sink);
    for (const char* key : GAME_KEYS) LoadEveryType(store, key, doc);
    LoadEveryType(store, "NoSuchKey", doc);
    std::size_t n = 0;
    for (const auto& item : doc.items()) {
      if (n++ == FILE_KEYS_MAX) break;
      LoadEveryType(store, item.key(), doc);
    }
    if (!good)
      PK_FUZZ_CHECK(!log.empty(), "a file that is not a JSON object was read without a log line");
  }
  // Loading never writes.
  PK_FUZZ_CHECK(ReadAll(file) == bytes, "loading changed the save file");
  PK_FUZZ_CHECK(!fs::exists(aside), "loading moved the save file aside");

  // A real save keeps every other key the store read, keeps a good file as the backup and a
  // bad file aside; one whose file would not read back is not made.
  json expected = doc;
  expected["TutorialFlg"] = false;
  const bool fits = expected.dump().size() + 1 <= pk::SaveStore::FILE_SIZE_MAX;
  {
    pk::SaveStore store(folder, sink);
    PK_FUZZ_CHECK(store.SaveBool("TutorialFlg", false) == fits, "the save %s",
                  fits ? "failed" : "was made");
  }
  if (!fits) {
    PK_FUZZ_CHECK(ReadAll(file) == bytes, "a save that was not made changed the file");
    return 0;
  }
  const std::string text = ReadAll(file);
  PK_FUZZ_CHECK(text.size() <= pk::SaveStore::FILE_SIZE_MAX,
                "the game wrote a file it will not read");
  const json written = json::parse(text, nullptr, false);
  PK_FUZZ_CHECK(written == expected, "the save did not keep the file's other keys");
  if (good) {
    PK_FUZZ_CHECK(!fs::exists(aside), "a readable file was moved aside");
    PK_FUZZ_CHECK(ReadAll(backup) == bytes, "the file replaced was not kept as the backup");
  } else {
    PK_FUZZ_CHECK(ReadAll(aside) == bytes, "the unreadable file was not kept aside as it was");
    PK_FUZZ_CHECK(!fs::exists(backup), "a damaged file was taken for a good copy");
  }
  {
    pk::SaveStore store(folder, sink);
    PK_FUZZ_CHECK(!store.LoadBool("TutorialFlg", true), "the saved value did not read back");
    for (const char* key : GAME_KEYS) LoadEveryType(store, key, expected);
  }
  return 0;
}
