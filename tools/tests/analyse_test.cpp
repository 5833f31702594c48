/*
 * Feeds text requests of a board, a side and a level to the analysis and compares the JSON answers
 * field by field or byte for byte. Single lines go through ParseAnalyseLine and then AnalyseLine;
 * whole runs go through RunAnalyse on streams, where line numbers, exit status and the order of
 * reading and answering count. Two small stream buffers play a caller that waits for answers and
 * an output that fills up. The last tests cover the position lines and how RunArena picks a
 * command.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "tools/analyse.hpp"
#include "tools/commands.hpp"

namespace pk::arena {
namespace {

using Json = nlohmann::ordered_json;

// Json::parse throws on anything that is not JSON, a blank line included, so stray output fails
// the calling test.
std::vector<Json> Lines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

TEST(Analyse, DescribesTheOpening) {
  // Rows run from y = 4 down to y = 0 and a bare digit counts empty cells, so w5 stands on (0,0)
  // and b5 on (0,4).
  const AnalyseLineParse parse = ParseAnalyseLine("b5b4b1b3b2/5/5/5/w5w4w1w3w2 w 0");
  ASSERT_TRUE(parse.request) << parse.error;
  const Json obj = Json::parse(AnalyseLine(*parse.request));

  EXPECT_EQ(obj["movable"].size(), 10U);
  EXPECT_EQ(obj["movable"][0]["die"], Json::parse("[0,0]"));
  EXPECT_EQ(obj["movable"][0]["tiles"], Json::parse("[[2,3],[3,2],[4,1]]"));
  EXPECT_EQ(obj["movable"][1]["die"], Json::parse("[0,4]"));  // scan order: x outer
  // (1,4) is five cells from (0,0) too, but going up first meets b5 on (0,4) and going right first
  // meets w4 on (1,0), so it is in `through` and not in `tiles` above.
  EXPECT_EQ(obj["through"][0]["tiles"], Json::parse("[[1,4],[2,3],[3,2],[4,1]]"));

  const Json& white = obj["pud"][0];
  EXPECT_EQ(white["units"], Json::parse("[[0,0],[1,0],[3,0],[4,0]]"));
  EXPECT_EQ(white["kings"], Json::parse("[[2,0]]"));
  EXPECT_EQ(white["kingMovable"], Json::parse("[[2,1]]"));
  // The king, the die of value 1, is left out of `units` but counted here: 4 + 1 = 5.
  EXPECT_EQ(white["unitsCount"], 5);
  EXPECT_EQ(white["kingCount"], 1);
  EXPECT_EQ(white["kingPos"], Json::parse("[2,0]"));
  EXPECT_EQ(obj["pud"][1]["kingPos"], Json::parse("[2,4]"));

  EXPECT_EQ(obj["checking"], Json::parse(R"([{"move":[],"through":[]},{"move":[],"through":[]}])"));
  EXPECT_EQ(obj["guards"], Json::parse("[[],[]]"));
}

TEST(Analyse, NamesCheckersAndGuardsByCell) {
  // `2w21b3` reads as two empty cells, w2, one empty cell, b3. The black 3 on (4,1) is three cells
  // from the king on (2,0); along the row it meets w2 on (2,1), down the column w5 on (4,0).
  const AnalyseLineParse parse = ParseAnalyseLine("5/5/5/2w21b3/2w11w5 b 9");
  ASSERT_TRUE(parse.request) << parse.error;
  const Json obj = Json::parse(AnalyseLine(*parse.request));
  EXPECT_EQ(obj["side"], "b");
  EXPECT_EQ(obj["level"], 9);
  EXPECT_EQ(obj["checking"][0]["move"], Json::parse("[]"));
  // Index 0 is the side whose king is aimed at: the checker listed is black's, the guards are
  // white's two blockers.
  EXPECT_EQ(obj["checking"][0]["through"], Json::parse("[[4,1]]"));
  EXPECT_EQ(obj["guards"][0], Json::parse("[[2,1],[4,0]]"));
}

struct BadLine {
  const char* line;
  const char* message;
};

TEST(Analyse, RejectsBadLinesNamingTheField) {
  // Messages are matched as a part of the error, so a case may give only its tail. The empty board
  // is accepted, which leaves the side or the level as the one bad field.
  const BadLine cases[] = {
      {"b5b4b1b3b2/5/5/5/w5w4w1w3w2 w", "expected BOARD SIDE LEVEL, found 2 fields"},
      {"b5b4b1b3b2/5/5/5/w5w4w1w3w2 w 0 1", "found 4 fields"},
      {"5/5/5/5 w 0", "board: expected 5 rows, found 4"},
      {"5/5/5/5/5 x 0", "side: expected w or b, found 'x'"},
      {"5/5/5/5/5 w 10", "level: expected 0..9, found '10'"},
      {"5/5/5/5/5 w -1", "level: expected 0..9, found '-1'"},
  };
  for (const BadLine& c : cases) {
    const AnalyseLineParse parse = ParseAnalyseLine(c.line);
    EXPECT_FALSE(parse.request) << c.line;
    EXPECT_NE(parse.error.find(c.message), std::string::npos) << c.line << " -> " << parse.error;
  }
}

TEST(Analyse, GoesOnAfterABadLineAndFailsTheRun) {
  std::istringstream in("5/5/5/5/5 w 0\r\nnonsense\n\n  \n5/5/5/5/5 b 1\n\xff\xfe w 0\n");
  std::ostringstream out;
  EXPECT_EQ(RunAnalyse(in, out), 1);
  const std::vector<Json> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_TRUE(lines[0].contains("movable"));
  EXPECT_EQ(lines[1]["error"], "line 2: expected BOARD SIDE LEVEL, found 1 fields");
  EXPECT_EQ(lines[2]["side"], "b");
  EXPECT_NE(lines[3]["error"].get<std::string>().find("line 6: board: unknown character byte 0xff"),
            std::string::npos);

  std::istringstream good("5/5/5/5/5 w 0\n");
  std::ostringstream goodOut;
  EXPECT_EQ(RunAnalyse(good, goodOut), 0);
}

TEST(Analyse, ErrorLinesKeepTheOldBytesForAnyInput) {
  // The faulty field is quoted back: raw bytes, quotes and control bytes must come out as the
  // document-building writer wrote them (bad UTF-8 as U+FFFD, \u0001 in lower case).
  const std::vector<std::string> lines{"5/5/5/5/5 \xff 0", "5/5/5/5/5 \"q 0", "5/5/5/5/5 \x01\\ 0",
                                       "5/5/5/5/5 w \xe3\x81\x82", "5/5/5/5/5 w \xe3\x81"};
  std::string input, expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    input += lines[i] + "\n";
    // The wording comes from ParseAnalyseLine itself, so this pins the line prefix and the
    // escaping, not the message. Without `replace`, dump throws on invalid UTF-8.
    Json error = Json::object();
    error["error"] = "line " + std::to_string(i + 1) + ": " + ParseAnalyseLine(lines[i]).error;
    expected += error.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  }
  std::istringstream in(input);
  std::ostringstream out;
  EXPECT_EQ(RunAnalyse(in, out), 1);
  EXPECT_EQ(out.str(), expected);
}

// Input that arrives a line at a time, as from a caller that waits for each answer before
// it writes the next line; notes how many answers were out each time it had to wait.
class LineByLine : public std::streambuf {
 public:
  LineByLine(std::vector<std::string> lines, const std::ostringstream& out)
      : lines_(std::move(lines)), out_(out) {}
  std::vector<int> answersAtEachWait;

 protected:
  // Runs when the reader has used up the current line, so the count is taken before the next one
  // is handed over. The end of input counts as a wait too: three lines give four entries.
  int_type underflow() override {
    const std::string text = out_.str();
    answersAtEachWait.push_back(static_cast<int>(std::count(text.begin(), text.end(), '\n')));
    if (next_ == lines_.size()) return traits_type::eof();
    // The get area points into `current_`, so the string has to outlive this call and setg has to
    // follow each assignment.
    current_ = lines_[next_++] + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_[0]);
  }
  std::streamsize showmanyc() override { return 0; }  // nothing more until answered

 private:
  std::vector<std::string> lines_;
  const std::ostringstream& out_;
  std::size_t next_ = 0;
  std::string current_;
};

TEST(Analyse, AnswersEachLineBeforeWaitingForTheNext) {
  std::ostringstream out;
  LineByLine feed({"5/5/5/5/5 w 0", "bad", "b5b4b1b3b2/5/5/5/w5w4w1w3w2 b 9"}, out);
  std::istream in(&feed);
  EXPECT_EQ(RunAnalyse(in, out), 1);
  // Reading ahead would repeat a number, as in 0, 0 if two lines were taken before the first
  // answer.
  EXPECT_EQ(feed.answersAtEachWait, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Analyse, ALineLongerThanTheBoundIsAnErrorNamingItsLengthAndTheNextLineIsRead) {
  const std::string atTheBound(ANALYSE_LINE_MAX, 'x'), past(ANALYSE_LINE_MAX + 1, 'x');
  const std::string huge = "5/5/5/5/5 w " + std::string(3 * ANALYSE_LINE_MAX, '7');
  std::istringstream in(atTheBound + "\n" + past + "\r\n" + huge + "\n5/5/5/5/5 b 1\n" + past);
  std::ostringstream out;
  EXPECT_EQ(RunAnalyse(in, out), 1);
  const std::vector<Json> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 5U);
  // At the bound a line is read as any other; past it, it is named by its length.
  EXPECT_EQ(lines[0]["error"], "line 1: expected BOARD SIDE LEVEL, found 1 fields");
  EXPECT_EQ(lines[1]["error"],
            "line 2: 65538 bytes, longer than the 65536 a line may have; skipped");
  EXPECT_EQ(lines[2]["error"], "line 3: " + std::to_string(huge.size()) +
                                   " bytes, longer than the 65536 a line may have; skipped");
  EXPECT_EQ(lines[3]["side"], "b");
  EXPECT_EQ(lines[4]["error"],
            "line 5: 65537 bytes, longer than the 65536 a line may have; skipped");
}

TEST(Analyse, AMessageQuotesAShortExcerptOfWhatItFound) {
  const BadLine cases[] = {
      {"5/5/5/5/5 wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww 0",
       "side: expected w or b, found 'wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...' (44 bytes)"},
      // Cut between characters, never inside one.
      {"5/5/5/5/5 w "
       "1\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82",
       "level: expected 0..9, found '1\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82...' (34 bytes)"},
  };
  // The second field has 1 + 11 * 3 = 34 bytes; its excerpt keeps the digit and ten whole
  // characters, 31 bytes. The size in brackets is that of the whole field.
  for (const BadLine& c : cases) EXPECT_EQ(ParseAnalyseLine(c.line).error, c.message);
  const std::string field(100000, 'q');
  EXPECT_LT(ParseAnalyseLine("5/5/5/5/5 " + field + " 0").error.size(), 100U);
}

// A stream buffer that takes `room` bytes and then no more, as a full disk does.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t room) : room_(room) {}
  std::size_t taken = 0;

 protected:
  // A short count tells the ostream that the write failed, and it sets its badbit. `taken` never
  // passes `room_`, so the subtraction cannot wrap.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    const auto fits = static_cast<std::streamsize>(
        std::min<std::size_t>(static_cast<std::size_t>(n), room_ - taken));
    taken += static_cast<std::size_t>(fits);
    return fits;
  }
  // No put area is set, so characters written one at a time arrive here and use up the same room.
  int_type overflow(int_type c) override {
    return taken < room_ ? (++taken, c) : traits_type::eof();
  }

 private:
  std::size_t room_;
};

TEST(Positions, StreamAndStopWhenTheOutputTakesNoMore) {
  std::ostringstream all;
  ASSERT_TRUE(WritePositionLines(all, 5000, 3));
  const std::string lines = all.str();
  EXPECT_EQ(lines, PositionLines(5000, 3));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 5000);

  FullAfter full(1000);
  std::ostream out(&full);
  EXPECT_FALSE(WritePositionLines(out, 1000000, 3));
  // The write that does not fit is taken in part, which fills the room to the last byte.
  EXPECT_EQ(full.taken, 1000U);

  std::istringstream in("5/5/5/5/5 w 0\n");
  FullAfter none(0);
  std::ostream nowhere(&none);
  std::string fault;
  // The input is valid, so status 1 can come only from the output that takes nothing.
  EXPECT_EQ(RunAnalyse(in, nowhere, 0, &fault), 1);
  EXPECT_EQ(fault.rfind("cannot write the output", 0), 0U) << fault;
}

TEST(Arena, PicksTheSubcommandByName) {
  std::istringstream in("5/5/5/5/5 w 0\n");
  std::ostringstream out, err;
  const char* analyse[] = {"pipkings-arena", "analyse"};
  EXPECT_EQ(RunArena(2, analyse, {in, out, err}), 0);
  EXPECT_EQ(Lines(out.str()).size(), 1U);

  const char* unknown[] = {"pipkings-arena", "dance"};
  // Status 2 marks a wrong or absent command, apart from the 1 of a run with bad lines.
  EXPECT_EQ(RunArena(2, unknown, {in, out, err}), 2);
  EXPECT_NE(err.str().find("unknown command 'dance'"), std::string::npos);
  const char* none[] = {"pipkings-arena"};
  EXPECT_EQ(RunArena(1, none, {in, out, err}), 2);
  EXPECT_FALSE(Subcommands().empty());
}

TEST(Arena, TellsItsVersionAndOffersItInTheHelp) {
  std::istringstream in;
  std::ostringstream version, help, err;
  const char* versionArgs[] = {"pipkings-arena", "--version"};
  EXPECT_EQ(RunArena(2, versionArgs, {in, version, err}), 0);
  // The literals are joined at compile time, so PIPKINGS_VERSION has to expand to a string
  // literal.
  EXPECT_EQ(version.str(), "pipkings-arena " PIPKINGS_VERSION "\n");
  const char* helpArgs[] = {"pipkings-arena", "--help"};
  EXPECT_EQ(RunArena(2, helpArgs, {in, help, err}), 0);
  EXPECT_NE(help.str().find("--version"), std::string::npos);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace pk::arena
