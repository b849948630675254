// The fuzz targets' checks: a broken invariant says what broke, with up to
// two numbers, and aborts, so the fuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace sumwise::testing {

[[noreturn]] inline void invariant_broken(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "invariant broken: %s (%lld, %lld)\n", what, a, b);
  std::abort();
}

}  // namespace sumwise::testing

#define CHECK(cond, ...)                                                                 \
  do {                                                                                   \
    if (!(cond)) ::sumwise::testing::invariant_broken(#cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)
