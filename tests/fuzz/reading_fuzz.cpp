// Fuzz target: arbitrary bytes as written work. The bytes are read as
//   - one written line, through the one spelling, the line reader under a
//     decimal comma and a decimal point, and the readers of points, factors,
//     numbers and checks;
//   - a page reading: the JSON text itself when it parses, otherwise one record
//     per line of the input, whose first byte picks the record's kind
//     (mathematics, text, continued text, diagram) and whose rest is its text.
// Every reader must answer, never crash, leak or trip a sanitizer, and run in
// time proportional to its input (run with -timeout=2); a choice must keep its
// invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/choose.hpp"
#include "core/reading/forms.hpp"
#include "core/reading/points.hpp"
#include "core/reading/reading.hpp"
#include "core/reading/spelling.hpp"
#include "tests/fuzz/planted.hpp"

namespace {

using namespace lumaro;

void read_line(std::string_view line) {
  const std::string spelled = marking::spelling::spell(line);
  for (const char* id : {"pt", "en"}) {
    const notation::Notation& row = notation::Notation::of(id);
    (void)marking::reading::reading_in(line, row).size();
    (void)marking::reading::reading_in(spelled, row).size();
    (void)marking::reading::point_of_in(line, row);
  }
  (void)marking::forms::factors_of(spelled);
  (void)marking::forms::rational_of(line);
  (void)marking::forms::check_of(spelled);
  (void)marking::forms::holds_letter(spelled, "x");
}

json::Value page_of(std::string_view bytes) {
  json::Value lines = json::Value::array();
  double y = 0;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    if (line.empty()) continue;
    json::Value record = {{"text", std::string(line.substr(1))},
                          {"included", true},
                          {"confidence", static_cast<double>(static_cast<unsigned char>(line[0])) / 255.0},
                          {"cnt", {{10, y}, {500, y}, {500, y + 20}, {10, y + 20}}}};
    switch (static_cast<unsigned char>(line[0]) % 4) {
      case 0: record["type"] = "math"; break;
      case 1: record["type"] = "text"; break;
      case 2:
        record["type"] = "text";
        record["subtype"] = "continues_line_space";
        break;
      default: record["type"] = "diagram";
    }
    lines.push_back(std::move(record));
    y += 25;
  }
  return {{"lines", std::move(lines)}, {"width", 600}, {"height", y + 10}};
}

void check_choice(const json::Value& reading) {
  const auto chosen = marking::choice::choose(reading);
  if (!chosen) return;
  for (const auto& exercise : chosen->exercises) {
    for (const auto& line : exercise.lines) {
      if ((line.kind == "check") != line.check.has_value()) std::abort();
      for (std::size_t i = 0; i < line.from.size(); ++i)
        for (std::size_t j = i + 1; j < line.from.size(); ++j)
          if (line.from[i] == line.from[j]) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  read_line(bytes);
  if (auto parsed = json::parse(bytes)) {
    check_choice(*parsed);
  } else {
    check_choice(page_of(bytes));
  }
  return 0;
}
