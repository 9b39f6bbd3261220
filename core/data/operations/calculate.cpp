// The common steps of every data calculation, the dispatch by operation name
// and the two table-wide operations, the row listing and the quality report.
// The column operations and the claims live beside it (summary, frequency,
// groups, claims).
#include "core/data/operations/calculate.hpp"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/data/model/recipe.hpp"
#include "core/data/operations/arguments.hpp"
#include "core/data/operations/claims.hpp"
#include "core/data/operations/common.hpp"
#include "core/data/operations/filter.hpp"
#include "core/data/operations/frequency.hpp"
#include "core/data/operations/groups.hpp"
#include "core/data/operations/summary.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::data::operations {
namespace {

// Turns a table and a named operation into one JSON result. Both entry points end in the Table
// form of calculate, which checks the description, charges for the rows, reads the recipe and has
// select build the selection before run hands it to the matching operation. Selected holds
// pointers into the table's rows, so the table must outlive it. One budget passes through these
// steps, and the first refusal ends the calculation.
constexpr std::size_t kListedInvalidOperands = 32;
constexpr std::size_t kDiagnostics = 32;
constexpr std::uint64_t kDefaultRows = 100;
constexpr std::uint64_t kMaxRows = 200;
constexpr std::uint64_t kMinRowBytes = 4096;
constexpr std::uint64_t kMaxRowBytes = 131'072;
constexpr std::size_t kPreviewCharacters = 128;

// The rows the recipe's filter selects, with the selection's counts record.
core::Result<Selected> select(const Table& table, const Recipe& recipe, Budget& budget) {
  const Specification& specification = table.specification();
  const std::span<const Row> rows = table.rows();
  Selected selection;
  selection.table = &table;
  std::uint64_t excluded = 0, unknown = 0;
  std::vector<const std::string*> flagged;
  bool any_flagged = false;
  // Without a filter each row is selected, so rows and positions are filled one to one and the
  // excluded and unknown counts stay 0.
  if (!recipe.filter) {
    selection.rows.resize(rows.size());
    selection.positions.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      selection.rows[i] = &rows[i];
      selection.positions[i] = static_cast<std::uint32_t>(i);
    }
  } else {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      // Starts again at 0 for each row, so what one row's evaluation counts does not carry over
      // into the next.
      std::size_t nodes = 0;
      const Truth truth = LUMARO_TRY(predicate(specification, row, *recipe.filter, 0, nodes, budget));
      switch (truth) {
        case Truth::True:
          selection.rows.push_back(&row);
          // Pushed together with the row so that the two lists stay parallel: if table rows 0, 2
          // and 5 pass, positions holds 0, 2, 5.
          selection.positions.push_back(static_cast<std::uint32_t>(i));
          break;
        case Truth::False: ++excluded; break;
        case Truth::Unknown: ++unknown; break;
        case Truth::InvalidOperand:
          any_flagged = true;
          // The loop goes on after an invalid operand so that one refusal can name several rows to
          // correct; rows past the cap are left out of the message only.
          if (flagged.size() < kListedInvalidOperands) flagged.push_back(&row.id);
          break;
      }
    }
  }
  if (any_flagged) {
    std::string message = "Correct or explicitly exclude invalid filter operands in rows ";
    for (std::size_t i = 0; i < flagged.size(); ++i) {
      if (i) message += ", ";
      message += *flagged[i];
    }
    message += ".";
    return refusal("invalid_filter_value", std::move(message));
  }
  // A selection with an invalid operand never gets here, so the three filter counts add up to
  // totalRows: 10 rows with 6 True, 3 False and 1 Unknown give 6, 3 and 1.
  selection.counts = {{"totalRows", rows.size()},
                      {"filterIncluded", selection.rows.size()},
                      {"filterFalse", excluded},
                      {"filterUnknown", unknown}};
  return selection;
}

// The listing's order of two cells of the sort column: comparable values by
// `compare`, others by their value keys as byte strings.
std::partial_ordering listing_order(const CellValue& a, const CellValue& b) {
  const std::partial_ordering order = compare(a, b);
  if (order != std::partial_ordering::unordered) return order;
  const int c = key(a).compare(key(b));
  return c < 0 ? std::partial_ordering::less : c > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent;
}

// Cuts a string in place to its first 128 characters and tells whether anything was lost. The cut
// falls between characters, never inside one, so the text stays valid UTF-8 for the JSON writer;
// 128 two-byte characters, 256 bytes, stay whole. A value that is not a string is left alone and
// gives false.
bool trim_string(json::Value& value) {
  if (!value.is_string()) return false;
  std::string& text = value.get_ref<std::string&>();
  const std::size_t cut = core::utf8_scalar_prefix(text, kPreviewCharacters).size();
  if (cut == text.size()) return false;
  text.resize(cut);
  return true;
}

// A written row as the preview shows it: long texts cut, origins replaced.
void trim_for_preview(json::Value& row) {
  const json::Value inspect = {{"kind", "inspectCellForFullOrigin"}};
  for (auto& [id, cell] : row["cells"].items()) {
    (void)id;
    bool cut = trim_string(cell["rawText"]);
    json::Value& value = cell["value"];
    // trim_string stands to the left of || so that it runs even when the raw text was already cut;
    // the other way round, a long value would then stay whole.
    if (value.is_object() && value.contains("value")) cut = trim_string(value["value"]) || cut;
    cell["previewTruncated"] = cut;
    cell["origin"] = inspect;
  }
  row["origin"] = inspect;
}

// Sorts a copy of the selection's row pointers if asked, then writes rows from the offset on until
// a limit is met. An offset at or past the end gives an empty page, while total still tells how
// many rows were selected.
core::Result<json::Value> list_rows(const Specification& specification, const Selected& selection,
                                    const json::Value& arguments, Budget& budget) {
  std::vector<const Row*> listed = selection.rows;
  const json::Value& sort = argument(arguments, "sort");
  if (!sort.is_null()) {
    const Column* column = LUMARO_TRY(column_argument(specification, sort, "columnId"));
    // Charged before the sort, so that a spent budget stops the request before the work is done.
    LUMARO_CHECK(budget.data_visit(sort_cost(listed.size())));
    std::stable_sort(listed.begin(), listed.end(), [&](const Row* a, const Row* b) {
      const std::partial_ordering order = listing_order(value_in(*a, column->id), value_in(*b, column->id));
      if (order != std::partial_ordering::equivalent) return order == std::partial_ordering::less;
      // Equal cells fall back to the row identity, so with distinct identities their order does
      // not hang on the table's order.
      return a->id < b->id;
    });
    // Reversing turns the identity tie-break round as well: equal cells listed as rows a, b come
    // out as b, a.
    if (flag(sort, "descending")) std::reverse(listed.begin(), listed.end());
  }

  // An argument that whole does not accept takes its default, and one out of range is brought to
  // the nearest bound: a count of 500 gives 200, a maxRowBytes of 100 gives 4096.
  const std::uint64_t offset = whole(arguments, "offset").value_or(0);
  const std::uint64_t count = std::min(whole(arguments, "count").value_or(kDefaultRows), kMaxRows);
  const std::uint64_t limit = std::clamp(whole(arguments, "maxRowBytes").value_or(kMaxRowBytes), kMinRowBytes, kMaxRowBytes);
  const bool preview = flag(arguments, "preview");
  json::Value page = json::Value::array();
  std::uint64_t bytes = 0;
  for (std::uint64_t i = offset; i < listed.size() && page.size() < count; ++i) {
    json::Value written = json::to_value(*listed[i]);
    if (preview) trim_for_preview(written);
    // Measured after trimming, so a preview can fit more rows. The sum covers the rows' own texts,
    // not the commas and brackets around them.
    bytes += json::write(written).size();
    // The first row is taken even when it alone is over the limit; otherwise a caller paging by
    // the rows received could never get past it. With a limit of 4096, rows of 3000 and 2000 bytes
    // give a page of one, since 5000 is too many.
    if (bytes > limit && !page.empty()) break;
    page.push_back(std::move(written));
  }
  json::Value out = json::Value::object();
  out["counts"] = selection.counts;
  out["rows"] = std::move(page);
  out["offset"] = offset;
  out["total"] = listed.size();
  out["preview"] = preview;
  return out;
}

// A row's values in declaration order, each as its value key (an invalid
// value as its code and raw text), every part prefixed by its length so that
// two different rows never give the same text.
void signature_part(std::string& out, std::string_view part) {
  // The parts "a", "bc" give 1:a2:bc and "ab", "c" give 2:ab1:c; without the lengths both would
  // read abc.
  out += std::to_string(part.size());
  out.push_back(':');
  out += part;
}

// Goes over the selection twice, column by column to count the cell states and then row by row to
// find repeats. Each pass charges one visit per cell, so 10 rows of 3 columns cost 60.
core::Result<json::Value> quality(const Specification& specification, const Selected& selection, Budget& budget) {
  json::Value columns = json::Value::array();
  for (const Column& column : specification.columns) {
    std::uint64_t valid = 0, missing = 0, invalid = 0;
    json::Value diagnostics = json::Value::array();
    for (const Row* row : selection.rows) {
      LUMARO_CHECK(budget.data_visit(1));
      const CellValue& value = value_in(*row, column.id);
      if (std::holds_alternative<CellValue::Missing>(value)) {
        ++missing;
      } else if (const auto* bad = std::get_if<CellValue::Invalid>(&value)) {
        ++invalid;
        // Only the list is capped, not the count: 40 invalid cells in a column give invalid 40 and
        // the first 32 diagnostics in selection order.
        if (diagnostics.size() < kDiagnostics)
          diagnostics.push_back({{"rowId", row->id}, {"columnId", column.id}, {"code", bad->code}});
      } else {
        ++valid;
      }
    }
    columns.push_back({{"columnId", column.id},
                       {"valid", valid},
                       {"missing", missing},
                       {"invalid", invalid},
                       {"diagnostics", std::move(diagnostics)}});
  }

  std::unordered_set<std::string> seen;
  std::uint64_t duplicates = 0;
  std::string signature;
  for (const Row* row : selection.rows) {
    LUMARO_CHECK(budget.data_visit(specification.columns.size()));
    signature.clear();
    for (const Column& column : specification.columns) {
      const auto cell = row->cells.find(column.id);
      const CellValue& value = cell == row->cells.end() ? value_in(*row, column.id) : cell->second.value;
      // An Invalid value can come only from a cell that was found, because value_in answers an
      // absent one with a missing value. That is why cell can be dereferenced here without another
      // test against end().
      if (const auto* bad = std::get_if<CellValue::Invalid>(&value))
        signature_part(signature, "invalid:" + bad->code + ":" + cell->second.rawText);
      else
        signature_part(signature, key(value));
    }
    // The set keeps its own copy, so the buffer can be reused. The first row of a kind is not
    // counted: three equal rows give 2 duplicates.
    if (!seen.insert(signature).second) ++duplicates;
  }
  json::Value out = json::Value::object();
  out["counts"] = selection.counts;
  out["columns"] = std::move(columns);
  out["duplicateValueRows"] = duplicates;
  return out;
}

// Dispatches by exact name, after the filter has already run, so an unknown name is refused only
// here. The claim check gets the table instead of the selection because it makes its own selection
// from the claim's recipe.
core::Result<json::Value> run(const Table& table, const Selected& selection, const Recipe& recipe,
                              std::string_view operation, const json::Value& arguments, Budget& budget) {
  const Specification& specification = table.specification();
  if (operation == "data_rows") return list_rows(specification, selection, arguments, budget);
  if (operation == "data_quality") return quality(specification, selection, budget);
  if (operation == "data_summary") {
    const Column* column = LUMARO_TRY(column_argument(specification, arguments, "columnId"));
    ColumnValues gathered = LUMARO_TRY(values(selection, *column, recipe, budget));
    return summary(gathered, column->unitLabel, budget);
  }
  if (operation == "data_frequency") {
    const Column* column = LUMARO_TRY(column_argument(specification, arguments, "columnId"));
    return frequency(selection, *column, recipe, arguments, budget);
  }
  if (operation == "data_histogram") {
    const Column* column = LUMARO_TRY(column_argument(specification, arguments, "columnId"));
    return histogram(selection, *column, recipe, arguments, budget);
  }
  if (operation == "data_group_summary") return group_summary(specification, selection, recipe, arguments, budget);
  if (operation == "data_pairs") return pairs(specification, selection, recipe, arguments, budget);
  if (operation == "check_data_claim") return check_claim(table, arguments, budget);
  return refusal("unavailable_operation", "Choose a supported data analysis.");
}

}  // namespace

// The temporary Table lives until the inner call has returned, which is long enough for the
// pointers that the selection keeps into it.
core::Result<json::Value> calculate(const Specification& specification, std::span<const Row> rows,
                                    std::string_view operation, const json::Value& arguments, Budget& budget) {
  return calculate(Table(specification, rows), operation, arguments, budget);
}

core::Result<json::Value> calculate(const Table& table, std::string_view operation, const json::Value& arguments,
                                    Budget& budget) {
  const Specification& specification = table.specification();
  LUMARO_CHECK(Specification::validate(specification));
  LUMARO_CHECK(budget.data_visit(table.rows().size()));
  Recipe recipe = LUMARO_TRY(model::recipe_of(arguments));
  // Checked before select evaluates a row, so a bad filter is refused even on an empty table,
  // where predicate would never run.
  if (recipe.filter) {
    std::size_t nodes = 0;
    LUMARO_CHECK(validate_filter(specification, *recipe.filter, 0, nodes));
  }
  const Selected selection = LUMARO_TRY(select(table, recipe, budget));
  json::Value result = LUMARO_TRY(run(table, selection, recipe, operation, arguments, budget));
  // The stamp is set by member name, so each operation must return a JSON object. A claim's
  // evidence carries its own stamp, since it comes from an inner call of this function.
  result["profile"] = {{"id", kDataProfile}, {"version", 1}};
  result["recipe"] = json::to_value(recipe);
  // Charges no visits but lets the budget refuse once more; if it does, the finished result is
  // dropped.
  LUMARO_CHECK(budget.data_visit(0));
  return result;
}

}  // namespace lumaro::data::operations
