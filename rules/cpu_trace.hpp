#pragma once
// Where the computer writes its developer log lines while it thinks.
//
// A trace is a plain function pointer and a context. The default trace listens to nobody, so
// the arena and the benchmarks, which run millions of decisions, pay one null test per line
// and never format a line at all (see Listening()).

#include <string>
#include <string_view>
#include <vector>

namespace pk {

class CpuTrace {
 public:
  using Sink = void (*)(void* context, std::string_view line);

  constexpr CpuTrace() = default;
  constexpr CpuTrace(Sink sink, void* context) : sink_(sink), context_(context) {}

  // A trace that hands every line to f (any callable taking a std::string_view).
  // f must outlive the trace.
  template <class F>
  static CpuTrace Of(F& f) {
    return CpuTrace([](void* c, std::string_view line) { (*static_cast<F*>(c))(line); }, &f);
  }

  // Whether anybody reads the lines; lines that need formatting are built only then.
  constexpr bool Listening() const { return sink_ != nullptr; }

  void operator()(std::string_view line) const {
    if (sink_ != nullptr) sink_(context_, line);
  }

 private:
  Sink sink_ = nullptr;
  void* context_ = nullptr;
};

// Keeps every line in order; for tests, the analysis tool and bug reports.
struct CpuTraceLines {
  std::vector<std::string> lines;

  CpuTrace Trace() {
    return CpuTrace(
        [](void* c, std::string_view line) {
          static_cast<CpuTraceLines*>(c)->lines.emplace_back(line);
        },
        this);
  }
};

}  // namespace pk
