#pragma once
// The JSON text of `pipkings-arena analyse`, written as the analysis goes: RapidJSON's Writer
// into one buffer that every line reuses, no document built in between.
//
//   AnalyseWriter w;
//   w.BeginObject(); w.Key("die"); w.Cell(pos); w.EndObject(); w.EndLine();
//   out << w.Text(); w.Clear();

#include <cassert>
#include <cstring>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/grid.hpp"

namespace pk::arena {

class AnalyseWriter {
 public:
  void BeginObject() { writer_.StartObject(); }
  void EndObject() { writer_.EndObject(); }
  void BeginArray() { writer_.StartArray(); }
  void EndArray() { writer_.EndArray(); }
  // A member name: the tool's own, printable ASCII with nothing to escape.
  void Key(std::string_view name) {
    assert(name.find_first_of("\"\\") == std::string_view::npos);
    writer_.Quoted(name);
  }
  void Int(int value) { writer_.Int(value); }
  void Null() { writer_.Null(); }
  // Any bytes, written as the document-building writer always wrote them (invalid UTF-8
  // replaced with U+FFFD).
  void String(std::string_view text);
  // A cell as [x, y]; a board cell is two single digits.
  void Cell(GridPos p) {
    if (!OnBoard(p)) {
      writer_.StartArray();
      writer_.Int(p.x);
      writer_.Int(p.y);
      writer_.EndArray();
      return;
    }
    const char text[] = {'[', static_cast<char>('0' + p.x), ',', static_cast<char>('0' + p.y), ']'};
    writer_.Verbatim({text, sizeof text}, rapidjson::kArrayType);
  }

  // Ends the finished top-level value with a newline; the next one starts a new line.
  void EndLine() {
    assert(writer_.IsComplete());
    buffer_.Put('\n');
    writer_.Reset(buffer_);
  }
  // Every line written since the last Clear.
  std::string_view Text() const { return {buffer_.GetString(), buffer_.GetSize()}; }
  void Clear() { buffer_.Clear(); }

 private:
  // The Writer, extended the way RapidJSON's PrettyWriter extends it, with finished text copied
  // in one piece. The Writer's own copy stores a byte at a time through the buffer's end
  // pointer, which has to be reloaded after every byte; most of a line is cells and names.
  class Writer : public rapidjson::Writer<rapidjson::StringBuffer> {
   public:
    explicit Writer(rapidjson::StringBuffer& out)
        : rapidjson::Writer<rapidjson::StringBuffer>(out) {}

    // A value already in JSON form.
    void Verbatim(std::string_view json, rapidjson::Type type) {
      Prefix(type);
      std::memcpy(os_->Push(json.size()), json.data(), json.size());
      EndValue(true);
    }
    // A string or name that needs no escaping, between quotes.
    void Quoted(std::string_view text) {
      Prefix(rapidjson::kStringType);
      char* out = os_->Push(text.size() + 2);
      out[0] = '"';
      std::memcpy(out + 1, text.data(), text.size());
      out[text.size() + 1] = '"';
      EndValue(true);
    }
  };

  rapidjson::StringBuffer buffer_;
  Writer writer_{buffer_};
};

}  // namespace pk::arena
