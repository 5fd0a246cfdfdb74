// What the fuzz targets share: the check that stops a run when a round trip
// or an invariant fails, and the input as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace rowdesk::fuzz {

// Stops the run with a message when `condition` does not hold; libFuzzer then
// keeps the input that did it. Checks stay on in every build type.
#define ROWDESK_FUZZ_CHECK(condition, ...)                                               \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                 \
      std::fputc('\n', stderr);                                                          \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// The fuzz input as the bytes of a text; they need not be UTF-8.
inline std::string_view InputText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace rowdesk::fuzz
