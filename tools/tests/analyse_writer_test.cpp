// The streaming writer against nlohmann-json's dump, which wrote every analysis line before it:
// the same bytes for every string, number and shape the analysis writes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <string>
#include <vector>

#include "tools/analyse_writer.hpp"

namespace pk::arena {
namespace {

using Json = nlohmann::ordered_json;

// What the document-building writer made of a value.
std::string Dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Written(const std::string& text) {
  AnalyseWriter w;
  w.String(text);
  return std::string(w.Text());
}

TEST(AnalyseWriter, EveryByteAloneAsTheOldDump) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(Written(text), Dumped(text)) << "byte " << byte;
  }
}

TEST(AnalyseWriter, EscapesAndUtf8AsTheOldDump) {
  const std::vector<std::string> cases{
      "",
      "nocheck king checkstandby",
      "b5b4b1b3b2/5/5/5/w5w4w1w3w2",
      "say \"hi\" \\ back/slash",
      "tab\tnew\nline\rfeed\fback\b",
      "\x01\x1f\x7f and a NUL: " + std::string(1, '\0') + "!",
      "\xe3\x81\x82\xe3\x81\x84 \xe6\x97\xa5\xe6\x9c\xac",  // Japanese
      "\xf0\x9f\x8e\xb2 die",                               // four bytes
      "\xff\xfe w 0",                                       // never UTF-8
      "trail \x80 lone",                                    // lone continuation
      "cut \xe3\x81",                                       // sequence cut short
      "cut \xe3\x81 then \xe3\x81\x82",
      "overlong \xc0\xaf",
      "surrogate \xed\xa0\x80",
      "above U+10FFFF \xf4\x90\x80\x80",
  };
  for (const std::string& text : cases) EXPECT_EQ(Written(text), Dumped(text)) << text;
}

TEST(AnalyseWriter, NumbersCellsAndShapesAsTheOldDump) {
  const std::vector<int> ints{0, 4, 9, 10, -1, 30, INT_MAX, INT_MIN};
  // Board cells, and cells off the board (never written today, but written right).
  const std::vector<GridPos> cells{{0, 0}, {4, 4}, {2, 3}, {-1, 0}, {5, 2}, {12, -30}};
  AnalyseWriter w;
  w.BeginObject();
  w.Key("ints");
  w.BeginArray();
  for (const int n : ints) w.Int(n);
  w.EndArray();
  w.Key("cells");
  w.BeginArray();
  for (const GridPos p : cells) w.Cell(p);
  w.EndArray();
  w.Key("nested");
  w.BeginArray();
  w.BeginObject();
  w.Key("die");
  w.Null();
  w.Key("tiles");
  w.BeginArray();
  w.EndArray();
  w.EndObject();
  w.BeginObject();
  w.EndObject();
  w.EndArray();
  w.EndObject();
  w.EndLine();
  w.BeginArray();  // a second line in the same buffer
  w.Cell({1, 2});
  w.EndArray();
  w.EndLine();

  Json old = Json::object();
  old["ints"] = ints;
  old["cells"] = Json::array();
  for (const GridPos p : cells) old["cells"].push_back(Json::array({p.x, p.y}));
  old["nested"] =
      Json::array({Json::object({{"die", nullptr}, {"tiles", Json::array()}}), Json::object()});
  EXPECT_EQ(std::string(w.Text()), Dumped(old) + "\n" + Dumped(Json::parse("[[1,2]]")) + "\n");
  w.Clear();
  EXPECT_TRUE(w.Text().empty());
}

}  // namespace
}  // namespace pk::arena
