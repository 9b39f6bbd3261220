// Row validation in one pass over the table: identities go into a set of views
// of the rows' own texts, a column's cell is found in the row's ordered map,
// and the snapshot's compact text is measured row by row.
#include "core/data/model/validate_rows.hpp"

#include <set>
#include <string>
#include <string_view>

#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::data::model {
namespace {

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

bool known_reason(std::string_view reason) {
  return reason == kBlank || reason == kNotRecorded || reason == kNotApplicable || reason == kSourceRemoved;
}

}  // namespace

bool agrees(const Column& column, const CellValue& value) {
  switch (value.index()) {
    case 0: return column.kind == ColumnKind::Numeric && std::get<NumericValue>(value).value.within(kTextBits);
    case 1: {
      if (column.kind != ColumnKind::Categorical) return false;
      const std::string& id = std::get<CategoricalValue>(value).value;
      for (const Level& level : column.categoryLevels)
        if (level.id == id) return true;
      return false;
    }
    case 2: return column.kind == ColumnKind::Boolean;
    case 3: return column.kind == ColumnKind::Text;
    case 4: return known_reason(std::get<MissingValue>(value).reason);
    default: return true;
  }
}

core::Result<void> validate_rows(const Specification& specification, std::span<const Row> rows) {
  LUMARO_CHECK(Specification::validate(specification));
  const std::size_t width = specification.columns.size();
  if (rows.size() > kMaxRows || rows.size() * width > kMaxCells)
    return refuse("data_limit", "Use at most 10,000 rows and 100,000 cells.");

  std::set<std::string_view> identities;
  for (const Row& row : rows) {
    if (row.id.empty() || !identities.insert(row.id).second || row.cells.size() != width)
      return refuse("invalid_rows", "Each observation needs a distinct identity and one cell per column.");
    for (const Column& column : specification.columns) {
      const auto cell = row.cells.find(column.id);
      if (cell == row.cells.end()) return refuse("invalid_rows", "Missing column in row.");
      if (!agrees(column, cell->second.value)) return refuse("invalid_rows", "A cell differs from its reviewed meaning.");
      if (cell->second.rawText.size() > kMaxRawText) return refuse("data_limit", "Keep each cell within 4096 bytes.");
    }
  }

  // The snapshot's length, measured a row at a time in one reused buffer:
  // the same bytes as the whole array's text, without holding up to 32 MiB
  // of it. Writing cannot fail here: every value is a JSON value already.
  std::size_t length = 2 + (rows.empty() ? 0 : rows.size() - 1);  // the brackets and commas
  std::string buffer;
  for (const Row& row : rows) {
    buffer.clear();
    json::Codec<Row>::text(buffer, row);
    length += buffer.size();
    if (length > kMaxSnapshot) break;
  }
  if (length > kMaxSnapshot) return refuse("data_limit", "Keep the interpreted snapshot within 32 MiB.");
  return {};
}

}  // namespace lumaro::data::model
