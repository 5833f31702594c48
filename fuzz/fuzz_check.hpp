#pragma once
// A failed property in a fuzz target: say which and abort, so that libFuzzer keeps the input
// and the corpus replay fails.

#include <cstdio>
#include <cstdlib>

#define PK_FUZZ_CHECK(cond, ...)                                                    \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, "  " __VA_ARGS__);                                       \
      std::fprintf(stderr, "\n");                                                   \
      std::abort();                                                                 \
    }                                                                               \
  } while (false)
