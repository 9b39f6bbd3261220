// Cell reading in its order (length, trimming, blank, missing tokens, then the
// column's kind), the typed reading of whole sources, and the proposal of a
// first dataset description.
#include "core/data/parsing/cells.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>

#include "core/data/model/text.hpp"
#include "core/data/model/validate_rows.hpp"
#include "core/data/parsing/number_text.hpp"
#include "core/support/result.hpp"

namespace lumaro::data::parsing {
namespace {

using model::ColumnKind;

// A specification and already split records go in, and typed rows come out: interpret pairs field
// j of a record with column j, and cell joins the typed value to its raw text and origin. The
// reading rules live in read_value; take_value answers directly only where its result would be the
// same, and hands everything else over. Working from headers and texts alone, suggest builds a
// specification instead of needing one. No state is kept between calls.
json::Value cell_origin(std::size_t field, std::size_t record, std::string_view source) {
  json::Value origin = json::Value::object();
  origin["field"] = field;
  origin["record"] = record;
  origin["sourceId"] = std::string(source);
  return origin;
}

json::Value row_origin(std::size_t record, std::string_view source) {
  json::Value origin = json::Value::object();
  origin["record"] = record;
  origin["sourceId"] = std::string(source);
  return origin;
}

}  // namespace

CellValue read_value(const Column& column, std::string_view raw) {
  const Interpretation& rules = column.interpretation;
  const std::string_view text = rules.trimWhitespace ? model::trim(raw) : raw;
  // Tested after trimming and before the tokens, so an empty text is blank even if the token list
  // holds an empty entry.
  if (text.empty()) return CellValue::missing(model::kBlank);
  // Tokens win over the column's kind: with "-99" listed, a numeric column reads that text as not
  // recorded, never as the number.
  for (const std::string& token : rules.missingTokens)
    if (token == text) return CellValue::missing(model::kNotRecorded);
  switch (column.kind) {
    case ColumnKind::Numeric: {
      // The commonest number text is read in two words, without the general
      // reading's result.
      std::int64_t numerator = 0, denominator = 1;
      // False here only means the short path declines, as for 19 digits; parse_number then decides
      // validity. On true the parts are in lowest terms, as coprime requires: "2.50" arrives as 5
      // and 2.
      if (short_number(text, rules.decimalMark, numerator, denominator))
        return CellValue(std::in_place_type<model::NumericValue>, Number::coprime(numerator, denominator));
      auto number = parse_number(text, rules.decimalMark);
      if (!number) return CellValue::invalid(number.error().code);
      return CellValue::numeric(std::move(*number));
    }
    case ColumnKind::Categorical: {
      std::string_view id = text;
      // A text absent from the map stands as the level id itself. Either way the id must match one
      // of the column's levels.
      if (const auto token = rules.categoryTokenMap.find(text); token != rules.categoryTokenMap.end())
        id = token->second;
      for (const Level& level : column.categoryLevels)
        if (level.id == id) return CellValue::categorical(level.id);
      return CellValue::invalid(model::kUnknownCategory);
    }
    case ColumnKind::Boolean: {
      // Unlike categories, there is no fallback: even "true" is invalid unless the map lists it.
      const auto token = rules.booleanTokenMap.find(text);
      if (token == rules.booleanTokenMap.end()) return CellValue::invalid(model::kUnknownBoolean);
      return CellValue::boolean(token->second);
    }
    case ColumnKind::Text: break;
  }
  return CellValue::text(std::string(text));
}

CellValue take_value(const Column& column, std::string&& raw) {
  const Interpretation& reading = column.interpretation;
  if (column.kind == ColumnKind::Numeric && !reading.trimWhitespace && reading.missingTokens.empty()) {
    // Untrimmed and without missing tokens, a number's text is read as it is.
    std::int64_t numerator = 0, denominator = 1;
    if (short_number(raw, reading.decimalMark, numerator, denominator))
      return CellValue(std::in_place_type<model::NumericValue>, Number::coprime(numerator, denominator));
  }
  if (column.kind == ColumnKind::Text) {
    const Interpretation& rules = column.interpretation;
    const std::string_view text = rules.trimWhitespace ? model::trim(raw) : std::string_view(raw);
    const bool token = std::find(rules.missingTokens.begin(), rules.missingTokens.end(), text) != rules.missingTokens.end();
    // Equal sizes mean trimming removed nothing, so the string can be moved whole. The move
    // happens only on this returning path, which leaves raw intact for read_value below.
    if (!text.empty() && !token && text.size() == raw.size())
      return CellValue(std::in_place_type<model::TextValue>, std::move(raw));
  }
  return read_value(column, raw);
}

core::Result<Cell> cell(const Column& column, std::string raw, json::Value origin,
                        std::vector<json::Value> required_sources) {
  // The bound applies before trimming, so 4,097 spaces fail rather than read as blank.
  if (raw.size() > model::kMaxRawText)
    return std::unexpected(MathError{"cell_limit", "A cell contains more than 4096 bytes."});
  // Read before raw is moved into the cell, since read_value only views it.
  CellValue value = read_value(column, raw);
  return Cell{std::move(raw), std::move(value), std::move(origin), std::move(required_sources)};
}

core::Result<std::vector<Row>> interpret(const Specification& specification, const std::vector<Record>& records,
                                         std::string_view source_id) {
  LUMARO_CHECK(Specification::validate(specification));
  const std::vector<Column>& columns = specification.columns;
  std::vector<Row> rows;
  rows.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& record = records[i];
    // Equal widths keep record[j] in range below; one mismatched record ends the whole call
    // without rows.
    if (record.size() != columns.size())
      return std::unexpected(MathError{"invalid_rows", "Map every source field to a reviewed column."});
    Row row;
    for (std::size_t j = 0; j < columns.size(); ++j) {
      Cell read = LUMARO_TRY(cell(columns[j], record[j], cell_origin(j, i, source_id), {}));
      // Cells are keyed by column id, so a repeated id would replace the earlier cell.
      row.cells.insert_or_assign(columns[j].id, std::move(read));
    }
    row.id = std::string(source_id) + ":row:" + std::to_string(i);
    row.origin = row_origin(i, source_id);
    rows.push_back(std::move(row));
  }
  LUMARO_CHECK(model::validate_rows(specification, rows));
  return rows;
}

Specification suggest(const Parsed& parsed) {
  Specification specification;
  specification.kind = "dataInvestigation";
  specification.name = "Data investigation";
  specification.originKind = model::unspecified();
  for (std::size_t p = 0; p < parsed.headers.size(); ++p) {
    bool collected = false;
    bool numeric = true;
    for (const Record& record : parsed.records) {
      // Short records and empty texts say nothing about the kind. Texts are not trimmed here, so "
      // 5" makes the column text.
      if (p >= record.size() || record[p].empty()) continue;
      collected = true;
      if (!parse_number(record[p], ".")) {
        numeric = false;
        break;
      }
    }
    Column column;
    // Counted from 1, and used for the id so that two headers "Score" still get distinct ids.
    const std::string position = std::to_string(p + 1);
    column.id = "column-" + position;
    column.name = parsed.headers[p].empty() ? "Column " + position : parsed.headers[p];
    // Without collected, a column of empty texts would count as numeric, because nothing disproved
    // it.
    column.kind = collected && numeric ? ColumnKind::Numeric : ColumnKind::Text;
    column.interpretation = Interpretation::default_();
    specification.columns.push_back(std::move(column));
  }
  return specification;
}

}  // namespace lumaro::data::parsing
