// Fuzz target: arbitrary bytes as a command's JSON text. The reader must
// answer a value or a refusal, never crash, leak or trip a sanitizer; a value
// it reads must write to a text that reads back to an equal value and writes
// to the same text again (the writer's text is what the store hashes and
// compares, so it must be a fixed point).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "tests/fuzz/planted.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  using namespace lumaro;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte picks the options, so both readers are explored.
  const bool strict = size > 0 && (data[0] & 1) != 0;
  auto value = json::parse(text, strict ? json::kCommandText : json::ParseOptions{});
  if (!value) {
    (void)json::explain(value.error()).size();
    return 0;
  }
  const std::string written = json::write(*value);
  auto again = json::parse(written, json::ParseOptions{.refuse_duplicates = true});
  check(again.has_value());
  check(json::equal(*value, *again));
  check(json::write(*again) == written);
  return 0;
}
