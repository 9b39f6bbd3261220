// Fuzz target: arbitrary bytes as an imported table and as number text. The
// first byte picks the delimiter, the header flag and the decimal mark; the
// rest is the file. The delimited reader must answer records or one of its
// refusals, never crash, leak or trip a sanitizer, and what it answers must
// keep the table's bounds; the suggested dataset description must be valid (unless
// a header is no column name: blank, or longer than 128 characters), and
// the rows read under it must pass row validation unless the snapshot bound
// or a cell bound refuses them. Every field, and the whole rest of the input,
// also goes through the number-text reader under both marks: a number read
// must be within 256 bits, read back from its own text form, and come back
// unchanged from both JSON forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/data/model/row.hpp"
#include "core/data/model/text.hpp"
#include "core/data/model/validate_rows.hpp"
#include "core/data/parsing/cells.hpp"
#include "core/data/parsing/delimited.hpp"
#include "core/data/parsing/number_text.hpp"
#include "core/json/record.hpp"
#include "core/support/utf8.hpp"
#include "tests/fuzz/planted.hpp"

namespace {

using namespace lumaro;
using namespace lumaro::data;

void check(bool condition) {
  if (!condition) std::abort();
}

void number(std::string_view text, std::string_view mark) {
  const auto read = parsing::parse_number(text, mark);
  if (!read) {
    check(read.error().code == "invalid_number");
    return;
  }
  check(read->within(model::kTextBits));
  const auto again = parsing::parse_number(read->text(), ".");
  check(again.has_value() && *again == *read);
  const auto from_text = json::from_text<Number>(json::to_text(*read));
  check(from_text.has_value() && *from_text == *read);
  const auto from_value = json::from_value<Number>(json::to_value(*read));
  check(from_value.has_value() && *from_value == *read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  if (size == 0) return 0;
  const char32_t delimiters[] = {U',', U';', U'\t', U'|'};
  const char32_t delimiter = delimiters[data[0] & 3];
  const bool header = (data[0] & 4) != 0;
  const std::string_view mark = (data[0] & 8) != 0 ? "," : ".";
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  number(text, ".");
  number(text, ",");

  const auto parsed = parsing::parse_delimited_guarded(text, delimiter, header, [] { return false; });
  if (!parsed) {
    const std::string_view code = parsed.error().code;
    check(code == "import_limit" || code == "invalid_utf8" || code == "invalid_csv");
    return 0;
  }
  check(!parsed->headers.empty() && parsed->headers.size() <= parsing::kMaxFields);
  check(parsed->records.size() <= parsing::kMaxObservations);
  check(parsed->records.size() * parsed->headers.size() <= parsing::kMaxImportCells);
  for (const parsing::Record& record : parsed->records) {
    check(record.size() == parsed->headers.size());
    for (const std::string& field : record) {
      check(field.size() <= parsing::kMaxFieldBytes);
      number(field, mark);
    }
  }

  // The suggestion names its columns after the headers as they are, so a
  // header of spaces or of more than 128 characters leaves a name for the
  // learner's review to mend; any other suggestion is valid.
  Specification specification = parsing::suggest(*parsed);
  bool mendable = false;
  for (const std::string& name : parsed->headers)
    mendable = mendable || core::utf8_scalar_count(name) > 128 || (!name.empty() && model::trim(name).empty());
  const auto valid = Specification::validate(specification);
  check(valid.has_value() || mendable);
  if (!valid) return 0;
  for (Column& column : specification.columns) column.interpretation.decimalMark = std::string(mark);
  const auto rows = parsing::interpret(specification, parsed->records, "fuzz");
  if (!rows) {
    check(rows.error().code == "data_limit");
    return 0;
  }
  check(model::validate_rows(specification, *rows).has_value());
  for (std::size_t i = 0; i < rows->size() && i < 8; ++i) {
    const Row& row = (*rows)[i];
    const auto back = json::from_text<Row>(json::to_text(row));
    check(back.has_value() && *back == row);
    const auto value = json::from_value<Row>(json::to_value(row));
    check(value.has_value() && *value == row);
  }
  return 0;
}
