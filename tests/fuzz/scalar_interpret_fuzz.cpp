// Fuzz target: arbitrary bytes as a typed line. Reading must answer a reading
// or a refusal, never crash, leak or trip a sanitizer; a reading must render.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/interpret/interpret.hpp"
#include "tests/fuzz/planted.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (auto reading = lumaro::scalar::interpret(line, "s")) {
    const std::string latex = reading->item.latex();
    for (const auto& condition : reading->conditions) (void)condition.size();
    (void)latex.size();
  }
  return 0;
}
