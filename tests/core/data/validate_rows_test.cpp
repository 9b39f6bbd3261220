/*
 * Checks which data tables validate_rows accepts and which error it gives when several rules could
 * apply, then how recipe_of reads a recipe from JSON arguments. The helpers build a specification
 * and a table that agrees with it, so a test breaks one thing at a time and the error can be
 * traced to that change. Expected errors are compared whole, message included. The order of checks
 * is part of what is tested: specification first, then table size, then the rows in turn.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/model/recipe.hpp"
#include "core/data/model/validate_rows.hpp"
#include "core/json/record.hpp"
#include "tests/core/data/support.hpp"

namespace lumaro::data::validate_rows_tests {
namespace {

using model::validate_rows;
using testing::J;

// Four different faults share this message: an empty id, a repeated id, a cell too many and a cell
// too few. A failing comparison on it does not tell which of them was found.
constexpr std::string_view kIdentity = "Each observation needs a distinct identity and one cell per column.";
// Reported when the number of cells is right but a column's id is not among them.
constexpr std::string_view kMissingColumn = "Missing column in row.";
constexpr std::string_view kDiffers = "A cell differs from its reviewed meaning.";

// Column kinds repeat in the order of kinds, with ids c0, c1 and so on. The default width of 3
// gives c0 numeric, c1 categorical and c2 text, which the cases below rely on; a boolean column
// appears only from width 4.
Specification spec(std::size_t width = 3) {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Table";
  const ColumnKind kinds[] = {ColumnKind::Numeric, ColumnKind::Categorical, ColumnKind::Text, ColumnKind::Boolean};
  for (std::size_t i = 0; i < width; ++i) {
    Column c;
    c.id = "c" + std::to_string(i);
    c.name = "C";
    c.kind = kinds[i % 4];
    // The single level has id "m" and label "Male". Cells must hold the id, so agreeing() uses
    // "m", and a case below shows that the label is refused.
    if (c.kind == ColumnKind::Categorical) c.categoryLevels = {{"m", "Male"}};
    s.columns.push_back(std::move(c));
  }
  return s;
}

// Gives a value that fits the column's kind. Text leaves the switch and is served by the final
// return, so the function also returns a value after the switch.
CellValue agreeing(const Column& c) {
  switch (c.kind) {
    case ColumnKind::Numeric: return CellValue::numeric(Number::int_(1));
    case ColumnKind::Categorical: return CellValue::categorical("m");
    case ColumnKind::Boolean: return CellValue::boolean(true);
    case ColumnKind::Text: break;
  }
  return CellValue::text("t");
}

// Builds one cell per column, keyed by column id. The raw text is "x" whatever the value is, and
// such rows still pass: raw text need not match the value.
Row row(const Specification& s, std::string id) {
  Row r;
  r.id = std::move(id);
  for (const Column& c : s.columns) r.cells.emplace(c.id, Cell{"x", agreeing(c), nullptr, {}});
  return r;
}

// Ids run from r0 to r(count-1), so they are distinct, as the identity rule requires.
std::vector<Row> rows(const Specification& s, std::size_t count) {
  std::vector<Row> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(row(s, "r" + std::to_string(i)));
  return out;
}

TEST(DataValidateRows, TableRulesInOrder) {
  struct Case {
    std::string name;
    std::function<void(std::vector<Row>&)> change;
    std::string_view code;  // empty: valid
    std::string_view message;
  };
  const Specification s = spec();
  // Uses at(), so a mistyped column id throws instead of quietly adding a cell and breaking the
  // cell count.
  const auto set = [](std::vector<Row>& t, std::size_t r, std::string_view column, CellValue v) {
    t[r].cells.at(std::string(column)).value = std::move(v);
  };
  // 2^256 is a one followed by 256 zero bits, so it needs 257 bits, while 2^256 - 1 fits in
  // exactly 256. The two numbers sit on either side of the numerator limit.
  mpz_class wide;
  mpz_ui_pow_ui(wide.get_mpz_t(), 2, 256);
  const Number over = *Number::normalised(wide, 1);
  const Number under = *Number::normalised(wide - 1, 1);
  // Each change is applied to a fresh valid table of three rows. The lambdas capture set, over and
  // under by reference, so those must be declared before this list and outlive it.
  const std::vector<Case> cases = {
      {"valid", [](std::vector<Row>&) {}, "", ""},
      {"empty identity", [](std::vector<Row>& t) { t[1].id.clear(); }, "invalid_rows", kIdentity},
      {"repeated identity", [](std::vector<Row>& t) { t[1].id = "r0"; }, "invalid_rows", kIdentity},
      {"identities r0 and R0", [](std::vector<Row>& t) { t[1].id = "R0"; }, "", ""},
      {"one cell more",
       [](std::vector<Row>& t) { t[0].cells.emplace("extra", Cell{"", CellValue::missing("blank"), nullptr, {}}); },
       "invalid_rows", kIdentity},
      {"one cell fewer", [](std::vector<Row>& t) { t[0].cells.erase("c0"); }, "invalid_rows", kIdentity},
      {"cells under other identities",
       [](std::vector<Row>& t) {
         // Copied before the erase, which destroys the original. Moving the cell from c0 to C0
         // keeps the count at three, so the count rule passes and the lookup by column id fails;
         // ids are case-sensitive.
         Cell moved = t[0].cells.at("c0");
         t[0].cells.erase("c0");
         t[0].cells.emplace("C0", moved);
       },
       "invalid_rows", kMissingColumn},
      {"number in a text column", [&](std::vector<Row>& t) { set(t, 0, "c2", CellValue::numeric(Number())); },
       "invalid_rows", kDiffers},
      {"category by its label", [&](std::vector<Row>& t) { set(t, 0, "c1", CellValue::categorical("Male")); },
       "invalid_rows", kDiffers},
      {"missing for an unknown reason", [&](std::vector<Row>& t) { set(t, 0, "c0", CellValue::missing("absent")); },
       "invalid_rows", kDiffers},
      {"boolean in a numeric column", [&](std::vector<Row>& t) { set(t, 0, "c0", CellValue::boolean(true)); },
       "invalid_rows", kDiffers},
      {"text in a categorical column", [&](std::vector<Row>& t) { set(t, 0, "c1", CellValue::text("m")); },
       "invalid_rows", kDiffers},
      {"blank in a numeric column", [&](std::vector<Row>& t) { set(t, 0, "c0", CellValue::missing("blank")); }, "", ""},
      {"every known reason",
       [&](std::vector<Row>& t) {
         set(t, 0, "c0", CellValue::missing("notRecorded"));
         set(t, 1, "c0", CellValue::missing("notApplicable"));
         set(t, 2, "c0", CellValue::missing("sourceRemoved"));
       },
       "", ""},
      {"invalid anywhere",
       [&](std::vector<Row>& t) {
         set(t, 0, "c0", CellValue::invalid("anything"));
         set(t, 0, "c1", CellValue::invalid(""));
       },
       "", ""},
      {"numerator of 257 bits", [&](std::vector<Row>& t) { set(t, 0, "c0", CellValue::numeric(over)); },
       "invalid_rows", kDiffers},
      {"numerator of 256 bits", [&](std::vector<Row>& t) { set(t, 0, "c0", CellValue::numeric(under)); }, "", ""},
      {"raw text of 4096 bytes", [](std::vector<Row>& t) { t[0].cells.at("c2").rawText = std::string(4096, 'x'); },
       "", ""},
      {"raw text of 4097 bytes", [](std::vector<Row>& t) { t[0].cells.at("c2").rawText = std::string(4097, 'x'); },
       "data_limit", "Keep each cell within 4096 bytes."},
      {"first broken rule decides",
       [&](std::vector<Row>& t) {
         set(t, 0, "c0", CellValue::text("x"));
         // Row 2 now repeats the id of row 1, but the wrong kind in row 0 is what gets reported.
         // Ids are therefore not checked for the whole table before the cells.
         t[2].id = "r1";
       },
       "invalid_rows", kDiffers},
  };
  for (const Case& c : cases) {
    std::vector<Row> table = rows(s, 3);
    c.change(table);
    const auto result = validate_rows(s, table);
    if (c.code.empty()) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << (result ? "" : result.error().message);
    } else {
      // ASSERT rather than EXPECT, because the next line reads the error, which exists only on
      // failure. It also ends the test, so later cases do not run.
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), testing::error(c.code, std::string(c.message))) << c.name;
    }
  }
}

TEST(DataValidateRows, SpecificationAndSizeComeFirst) {
  EXPECT_TRUE(validate_rows(spec(), {}).has_value());
  Specification broken = spec();
  broken.name = "";
  // With no rows, only the specification can be at fault.
  EXPECT_EQ(validate_rows(broken, {}).error().code, "invalid_data_schema");

  const MathError size = testing::error("data_limit", "Use at most 10,000 rows and 100,000 cells.");
  const Specification ten = spec(10);
  // 10,000 rows of 10 cells meet both limits exactly, and both are inclusive.
  EXPECT_TRUE(validate_rows(ten, rows(ten, 10'000)).has_value());
  // Too many rows or cells fail before any row is looked at, even bad ones.
  std::vector<Row> bad(10'001);
  // Default rows have no id and no cells, so looking at one would give the identity error. With
  // one column, 10,001 rows stay far below the cell limit, and only the row limit is broken.
  EXPECT_EQ(validate_rows(spec(1), bad).error(), size);
  // 3,334 rows of 30 columns make 100,020 cells, while 3,333 would make 99,990. The rows hold no
  // cells, so the count has to come from rows times columns.
  std::vector<Row> wide(3'334);
  EXPECT_EQ(validate_rows(spec(30), wide).error(), size);
}

TEST(DataValidateRows, SnapshotOfAtMost32MiB) {
  const Specification s = spec(1);
  std::vector<Row> table = rows(s, 2);
  std::string text;
  model::write_rows(text, table);
  // Pad the second row's origin (a JSON string) so that the whole text is
  // exactly 32 MiB, then one byte more.
  const std::size_t quotes = 2;
  // The unset origin is written as null, 4 bytes; the padded one takes its length plus 2 quotes.
  // Hence fill = limit - size + 4 - 2. The letter o needs no escaping, so each one adds exactly
  // one byte.
  const std::size_t fill = model::kMaxSnapshot - text.size() + std::string("null").size() - quotes;
  table[1].origin = std::string(fill, 'o');
  std::string exact;
  model::write_rows(exact, table);
  // Stops here if the written form changes and the sum above no longer holds, before the limit
  // itself is tested.
  ASSERT_EQ(exact.size(), model::kMaxSnapshot);
  EXPECT_TRUE(validate_rows(s, table).has_value());
  table[1].origin = std::string(fill + 1, 'o');
  EXPECT_EQ(validate_rows(s, table).error(),
            testing::error("data_limit", "Keep the interpreted snapshot within 32 MiB."));
}

TEST(DataRecipe, ReadsPoliciesAndCarriesTheRest) {
  const auto read = [](std::string_view arguments) { return model::recipe_of(J(arguments)); };
  const auto none = read("{}");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->excludes_missing());
  // Without a recipe, the result still writes its six keys, with selectedColumns as an empty list
  // and the others null.
  EXPECT_EQ(json::write(json::to_value(*none)),
            R"({"binning":null,"comparison":null,"filter":null,"groupBy":null,"missing":null,"selectedColumns":[]})");
  EXPECT_FALSE(read(R"({"recipe":{"missing":null}})")->missing.has_value());
  EXPECT_TRUE(read(R"({"recipe":{"missing":"excludeWithCounts"}})")->excludes_missing());
  EXPECT_FALSE(read(R"({"recipe":{"missing":"requireComplete"}})")->excludes_missing());

  // Apart from missing, values are carried without being interpreted: a number as groupBy and a
  // column that exists nowhere both come back unchanged.
  const auto carried = read(
      R"({"recipe":{"groupBy":7,"binning":"edges","comparison":{"a":[1,{"b":null}]},"selectedColumns":["nowhere"],
          "filter":{"kind":"all","terms":[]}}})");
  ASSERT_TRUE(carried.has_value());
  EXPECT_EQ(json::write(json::to_value(*carried)),
            R"({"binning":"edges","comparison":{"a":[1,{"b":null}]},"filter":{"kind":"all","terms":[]},)"
            R"("groupBy":7,"missing":null,"selectedColumns":["nowhere"]})");

  // For a string that names no policy; the match is exact, including case.
  const MathError policy = testing::error("invalid_recipe", "Choose a missing-value policy.");
  for (const std::string_view text : {"excludeWithCount", "ExcludeWithCounts", ""})
    EXPECT_EQ(read(R"({"recipe":{"missing":")" + std::string(text) + "\"}}").error(), policy) << text;
  // For a wrong shape: an unknown key, a recipe that is no object, or a value of the wrong type. A
  // null is refused for selectedColumns though accepted for missing, and a numeric missing gives
  // this error, not the policy one.
  const MathError unsupported = testing::error("invalid_recipe", "Supply a supported Data recipe.");
  for (const std::string_view text :
       {R"({"recipe":{"filters":{}}})", R"({"recipe":"all"})", R"({"recipe":3})",
        R"({"recipe":{"selectedColumns":null}})", R"({"recipe":{"selectedColumns":[1]}})",
        R"({"recipe":{"missing":1}})"})
    EXPECT_EQ(read(text).error(), unsupported) << text;
}

}  // namespace
}  // namespace lumaro::data::validate_rows_tests
