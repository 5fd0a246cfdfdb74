// Connection strings: any text either parses or raises DatabaseError, and
// what is written back reads as the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/connection_string.h"
#include "data/exception.h"
#include "tests/fuzz/fuzz_check.h"

namespace rowdesk::fuzz {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Whether a key is one that WithoutSecrets leaves out: Pwd, or one ending in
// "Password", in any case.
bool IsSecret(const std::string& key) {
  auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  const std::string k = lower(key);
  return k == "pwd" || (k.size() >= 8 && k.compare(k.size() - 8, 8, "password") == 0);
}

// The whole input as a connection string: what parses is written back
// without its secrets and must read as the same entries in the same order.
void CheckWrittenStringReadsBack(std::string_view text) {
  ConnectionString parsed;
  try {
    parsed = ConnectionString::Parse(text);
  } catch (const DatabaseError&) {
    return;
  }
  Entries expected;
  for (const auto& entry : parsed.Entries()) {
    ROWDESK_FUZZ_CHECK(!entry.first.empty(), "an entry without a key");
    if (!IsSecret(entry.first)) expected.push_back(entry);
  }
  const std::string written = parsed.WithoutSecrets();
  ConnectionString reread;
  try {
    reread = ConnectionString::Parse(written);
  } catch (const DatabaseError& error) {
    ROWDESK_FUZZ_CHECK(false, "written text [%s] does not parse: %s", written.c_str(),
                       error.what());
  }
  ROWDESK_FUZZ_CHECK(reread.Entries() == expected, "written text [%s] reads differently",
                     written.c_str());
  // The last entry of a key is the one Get finds.
  for (const auto& [key, value] : parsed.Entries()) {
    ROWDESK_FUZZ_CHECK(parsed.Get(key).has_value(), "Get misses key [%s]", key.c_str());
  }
  if (!parsed.Entries().empty()) {
    const auto& [key, value] = parsed.Entries().back();
    ROWDESK_FUZZ_CHECK(parsed.Get(key) == value, "Get of [%s] is not the last entry", key.c_str());
  }
}

// The whole input as one value: quoted as the writer quotes it, it reads
// back as exactly the same text.
void CheckQuotedValueReadsBack(std::string_view value) {
  const std::string text = "Data Source=" + ConnectionString::Quote(value) + ";Mode=Read";
  ConnectionString parsed;
  try {
    parsed = ConnectionString::Parse(text);
  } catch (const DatabaseError& error) {
    ROWDESK_FUZZ_CHECK(false, "quoted value [%s] does not parse: %s", text.c_str(), error.what());
  }
  ROWDESK_FUZZ_CHECK(parsed.Get("data source") == std::string(value),
                     "quoted value [%s] reads differently", text.c_str());
  ROWDESK_FUZZ_CHECK(parsed.Get("MODE") == std::string("Read"), "the entry after [%s] is lost",
                     text.c_str());
}

}  // namespace
}  // namespace rowdesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = rowdesk::fuzz::InputText(data, size);
  rowdesk::fuzz::CheckWrittenStringReadsBack(text);
  rowdesk::fuzz::CheckQuotedValueReadsBack(text);
  return 0;
}
