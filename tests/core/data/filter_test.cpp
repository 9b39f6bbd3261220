/*
 * Checks how JSON filters over table rows are handled: validate_filter judges a filter against a
 * table's columns, and predicate evaluates it on one row to True, False, Unknown or
 * InvalidOperand. Both take a starting depth and a node counter held by the caller, and predicate
 * also charges the caller's budget. The helpers validate and eval start every call with new
 * counters, so the cases of a table cannot affect one another. Tests about the counters or the
 * budget call predicate directly and keep those objects themselves. The closing tests cover the
 * cell comparison, the cell keys, the reading of string members and a row that has no cells.
 */
#include <gtest/gtest.h>

#include <compare>
#include <cstddef>
#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/data/operations/filter.hpp"
#include "core/data/parsing/number_text.hpp"
#include "tests/core/data/support.hpp"

namespace lumaro::data::filter_tests {
namespace {

using operations::Truth;
using testing::error;
using testing::failure;
using testing::J;

// One message serves two separate bounds, so a case that expects it should break only one of them;
// otherwise it does not show which bound refused the filter.
constexpr std::string_view kLimit = "Keep filters within eight levels and 64 nodes.";
// Expected for "all" and "any" alike, both when the number of terms is out of range and when
// "terms" is not an array.
constexpr std::string_view kTerms = "Combine 2–8 terms.";
// Validation gives this one answer for every mismatch of column, operator and value; evaluation
// words the same mistakes separately.
constexpr std::string_view kType = "Use comparisons supported by this column's reviewed type.";

// One column of each kind the tests need. Only "g" declares category levels, "a" and "b", so any
// other category identity counts as undeclared.
Specification spec() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Table";
  Column x{.id = "x", .name = "X", .kind = ColumnKind::Numeric};
  Column g{.id = "g", .name = "G", .kind = ColumnKind::Categorical};
  g.categoryLevels = {{"a", "A"}, {"b", "B"}};
  Column f{.id = "f", .name = "F", .kind = ColumnKind::Boolean};
  Column t{.id = "t", .name = "T", .kind = ColumnKind::Text};
  s.columns = {x, g, f, t};
  return s;
}

// Reads the number through the JSON conversion, so fractions such as "2/4" and decimals such as
// "-0.5" can both be written. Text that does not convert marks the test as failed and yields a
// default Number, which lets the test run on.
Number num(std::string_view text) {
  auto n = json::from_value<Number>(json::Value(std::string(text)));
  EXPECT_TRUE(n.has_value()) << text;
  return n ? *n : Number();
}

// Only x and g vary between rows; f is true and t is "hello" in each of them. The id matters too,
// because rowIds filters match on it.
Row row(std::string id, CellValue x, CellValue g = CellValue::categorical("a")) {
  Row r;
  r.id = std::move(id);
  r.cells.emplace("x", Cell{"", std::move(x), nullptr, {}});
  r.cells.emplace("g", Cell{"", std::move(g), nullptr, {}});
  r.cells.emplace("f", Cell{"", CellValue::boolean(true), nullptr, {}});
  r.cells.emplace("t", Cell{"", CellValue::text("hello"), nullptr, {}});
  return r;
}

// Starts at depth 0 with no nodes counted, and drops the count afterwards; only the verdict is of
// interest here.
core::Result<void> validate(std::string_view filter) {
  std::size_t nodes = 0;
  return operations::validate_filter(spec(), J(filter), 0, nodes);
}

core::Result<Truth> eval(const Row& r, std::string_view filter) {
  auto budget = algebra::Budget::default_();
  std::size_t nodes = 0;
  return operations::predicate(spec(), r, J(filter), 0, nodes, budget);
}

// Puts the leaf at depth `levels`: nested_not(2, leaf) gives two "not" objects around the leaf and
// closes them with two braces. The leaf must be a complete JSON object.
std::string nested_not(int levels, std::string_view leaf) {
  std::string out;
  for (int i = 0; i < levels; ++i) out += R"({"kind":"not","term":)";
  out += leaf;
  out += std::string(static_cast<std::size_t>(levels), '}');
  return out;
}

// `extra` is pasted into the array as it stands, so it must bring its own comma: ids(2, ",7")
// gives ["r0","r1",7]. With a count of 0 such a comma would come first and break the JSON.
std::string ids(int count, std::string_view extra = "") {
  std::string out = R"({"kind":"rowIds","ids":[)";
  for (int i = 0; i < count; ++i) out += (i ? ",\"r" : "\"r") + std::to_string(i) + "\"";
  out += extra;
  return out + "]}";
}

// The smallest leaf used to fill larger filters. It is valid for spec() and gives False on a row
// whose x holds a number, so it refuses nothing by itself.
constexpr std::string_view kMissingX = R"({"kind":"isMissing","columnId":"x"})";

TEST(DataFilter, ValidationTable) {
  struct Case {
    std::string filter;
    MathError expected;  // code "succeeded" when it passes
  };
  const MathError ok{"succeeded", ""};
  // One "all" over eight "any", each over eight leaves: 1 + 8 + 64 = 73 nodes. Every list keeps to
  // eight terms and the leaves sit at depth 2, so only the node bound can refuse it.
  std::string eight_of_eight = R"({"kind":"all","terms":[)";
  for (int i = 0; i < 8; ++i) {
    eight_of_eight += i ? "," : "";
    eight_of_eight += R"({"kind":"any","terms":[)";
    for (int j = 0; j < 8; ++j) eight_of_eight += std::string(j ? "," : "") + std::string(kMissingX);
    eight_of_eight += "]}";
  }
  eight_of_eight += "]}";
  auto terms = [](int n) {
    std::string out = R"({"kind":"all","terms":[)";
    for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + std::string(kMissingX);
    return out + "]}";
  };
  // Some neighbouring cases fix a boundary: eight "not" levels pass and nine do not, 256 row
  // identities pass and 257 do not. Others fix the order of checks: a comparison with no op and a
  // value of the wrong type is told to choose op. Names of forms are case-sensitive, an unknown
  // extra member is ignored, and a "not" without a term fails as a term without a kind.
  const std::vector<Case> cases = {
      {nested_not(8, kMissingX), ok},
      {nested_not(9, kMissingX), error("filter_limit", std::string(kLimit))},
      {eight_of_eight, error("filter_limit", std::string(kLimit))},
      {terms(1), error("invalid_filter", std::string(kTerms))},
      {terms(9), error("invalid_filter", std::string(kTerms))},
      {terms(2), ok},
      {terms(8), ok},
      {R"({"kind":"any","terms":"no"})", error("invalid_filter", std::string(kTerms))},
      {ids(256), ok},
      {ids(257), error("invalid_filter", "Choose at most 256 row identities.")},
      {ids(2, ",7"), error("invalid_filter", "Choose at most 256 row identities.")},
      {ids(0), ok},
      {R"({"kind":"compare","columnId":"t","op":"eq","typedValue":{"kind":"text","value":"hello"}})",
       error("invalid_filter", std::string(kType))},
      {R"({"kind":"compare","columnId":"g","op":"lt","typedValue":{"kind":"categorical","value":"a"}})",
       error("invalid_filter", std::string(kType))},
      {R"({"kind":"compare","columnId":"f","op":"ge","typedValue":{"kind":"boolean","value":true}})",
       error("invalid_filter", std::string(kType))},
      {R"({"kind":"compare","columnId":"g","op":"eq","typedValue":{"kind":"categorical","value":"z"}})",
       error("invalid_filter", std::string(kType))},
      {R"({"kind":"compare","columnId":"x","op":"eq","typedValue":{"kind":"missing","reason":"blank"}})",
       error("invalid_filter", std::string(kType))},
      {R"({"kind":"compare","columnId":"x","op":"approx","typedValue":{"kind":"numeric","value":"1"}})",
       error("invalid_filter", std::string(kType))},
      {R"({"kind":"compare","columnId":"x","op":"le","typedValue":{"kind":"numeric","value":"1"}})", ok},
      {R"({"kind":"compare","columnId":"g","op":"ne","typedValue":{"kind":"categorical","value":"b"}})", ok},
      {R"({"kind":"compare","columnId":"x","typedValue":{"kind":"boolean","value":true}})",
       error("invalid_analysis", "Choose op.")},
      {R"({"kind":"compare","columnId":"x","op":"eq"})", error("invalid_filter", "Supply a typed comparison value.")},
      {R"({"kind":"compare","columnId":"x","op":"eq","typedValue":{"kind":"numeric"}})",
       error("invalid_filter", "Supply a typed comparison value.")},
      {R"({"kind":"compare","op":"eq"})", error("invalid_analysis", "Choose columnId.")},
      {R"({"kind":"isInvalid","columnId":"nope"})",
       error("missing_column", "Choose a column in this captured schema.")},
      {R"({"kind":"inCategories","columnId":"g","categoryIds":[]})", ok},
      {R"({"kind":"inCategories","columnId":"g","categoryIds":["a","b"]})", ok},
      {R"({"kind":"inCategories","columnId":"g","categoryIds":["c"]})",
       error("invalid_filter", "Choose declared categories.")},
      {R"({"kind":"inCategories","columnId":"x","categoryIds":[]})",
       error("invalid_filter", "Choose declared categories.")},
      {R"({"kind":"Not","term":{"kind":"isMissing","columnId":"x"}})", error("invalid_filter", "Unknown filter form.")},
      {R"({"columnId":"x"})", error("invalid_analysis", "Choose kind.")},
      {R"({"kind":"not"})", error("invalid_analysis", "Choose kind.")},
      {R"({"kind":7})", error("invalid_analysis", "Choose kind.")},
      {R"([1,2])", error("invalid_analysis", "Choose kind.")},
      {R"({"kind":"isMissing","columnId":"x","label":"extra"})", ok},
  };
  // failure turns either outcome into a MathError, so passing and refused filters go through the
  // same comparison, message included.
  for (const Case& c : cases) EXPECT_EQ(failure(validate(c.filter)), c.expected) << c.filter;
}

TEST(DataFilter, SixtyFifthNodeIsRefusedInEvaluationAndEachNodeCostsAVisit) {
  // The same 73-node shape as in the validation table, given straight to predicate to show that
  // evaluation counts nodes for itself.
  std::string filter = R"({"kind":"all","terms":[)";
  for (int i = 0; i < 8; ++i) {
    filter += i ? "," : "";
    filter += R"({"kind":"any","terms":[)";
    for (int j = 0; j < 8; ++j) filter += std::string(j ? "," : "") + std::string(kMissingX);
    filter += "]}";
  }
  filter += "]}";
  auto budget = algebra::Budget::default_();
  std::size_t nodes = 0;
  const Row r = row("r", CellValue::numeric(Number::int_(1)));
  EXPECT_EQ(failure(operations::predicate(spec(), r, J(filter), 0, nodes, budget)),
            error("filter_limit", std::string(kLimit)));
  // The root and seven complete "any" groups make 1 + 7 * 9 = 64 nodes, so the eighth "any" is the
  // 65th. The refused node is included in the count.
  EXPECT_EQ(nodes, 65u);
  // The refused node has been charged as well, so the visits equal the nodes counted and not the
  // 64 that were allowed.
  EXPECT_EQ(budget.data_visits, 65u);

  // Every term is evaluated and charged even once the outcome is decided.
  auto second = algebra::Budget::default_();
  // The counter still holds 65 from the refused call and predicate adds to what it is given, so
  // without this reset the small filter would be over the bound at once.
  nodes = 0;
  auto t = operations::predicate(spec(), r, J(R"({"kind":"any","terms":[{"kind":"rowIds","ids":["r"]},)" +
                                              std::string(kMissingX) + "]}"),
                                 0, nodes, second);
  EXPECT_EQ(t, Truth::True);
  // One visit for the "any" and one for each of its two terms. The first term is already True, so
  // stopping early would give 2.
  EXPECT_EQ(second.data_visits, 3u);
}

TEST(DataFilter, BudgetLimitPassesThrough) {
  auto budget = algebra::Budget::default_();
  // Leaves room for exactly one more visit. The first call below uses it and still succeeds; the
  // second call, on the same budget, goes past the limit.
  budget.data_visits = algebra::Budget::kVisitLimit - 1;
  std::size_t nodes = 0;
  const Row r = row("r", CellValue::numeric(Number::int_(1)));
  EXPECT_EQ(operations::predicate(spec(), r, J(kMissingX), 0, nodes, budget), Truth::False);
  nodes = 0;
  EXPECT_EQ(failure(operations::predicate(spec(), r, J(kMissingX), 0, nodes, budget)),
            error("computation_limit", "Data calculation reached one million operations."));
}

TEST(DataFilter, EvaluationTable) {
  // Equal to 1/2 only if numbers are compared by value and not by their text.
  const Row half = row("r1", CellValue::numeric(num("2/4")));
  // Close to one half but not equal to it: equality has no tolerance.
  const Row near = row("r2", CellValue::numeric(num("0.5000001")));
  // x and g are both missing here, and both invalid in the next row, so numeric and categorical
  // filters can be tried on the same rows.
  const Row missing = row("r3", CellValue::missing("blank"), CellValue::missing("blank"));
  const Row invalid = row("r4", CellValue::invalid("invalid_number"), CellValue::invalid("unknown_category"));
  const Row b = row("r5", CellValue::numeric(Number::int_(3)), CellValue::categorical("b"));
  const std::string eq_half = R"({"kind":"compare","columnId":"x","op":"eq","typedValue":{"kind":"numeric","value":"1/2"}})";
  const std::string in_a = R"({"kind":"inCategories","columnId":"g","categoryIds":["a"]})";
  const std::string miss = std::string(kMissingX);
  const std::string inv = R"({"kind":"isInvalid","columnId":"x"})";
  // The 5 is passed over in evaluation, although validation refuses a list that holds anything but
  // strings.
  const std::string rowid = R"({"kind":"rowIds","ids":["r1",5]})";
  // An empty third argument leaves the term out, so the list has two terms or three, both within
  // the permitted range.
  auto all = [](std::string a, std::string b2, std::string c = "") {
    return R"({"kind":"all","terms":[)" + a + "," + b2 + (c.empty() ? "" : "," + c) + "]}";
  };
  auto any = [](std::string a, std::string b2) { return R"({"kind":"any","terms":[)" + a + "," + b2 + "]}"; };
  auto cmp = [](std::string op, std::string value) {
    return R"({"kind":"compare","columnId":"x","op":")" + op + R"(","typedValue":{"kind":"numeric","value":")" + value +
           "\"}}";
  };
  struct Case {
    const Row* row;
    std::string filter;
    Truth expected;
  };
  // A missing operand gives Unknown and an invalid one InvalidOperand, while isMissing and
  // isInvalid answer True or False for either. "not" leaves Unknown as it is. In "all", False wins
  // over InvalidOperand; in "any", True wins over Unknown, and False with Unknown stays Unknown.
  // The rows are held by pointer and must outlive this table.
  const std::vector<Case> cases = {
      {&half, eq_half, Truth::True},
      {&near, eq_half, Truth::False},
      {&missing, eq_half, Truth::Unknown},
      {&invalid, eq_half, Truth::InvalidOperand},
      {&missing, in_a, Truth::Unknown},
      {&invalid, in_a, Truth::InvalidOperand},
      {&missing, miss, Truth::True},
      {&invalid, miss, Truth::False},
      {&invalid, inv, Truth::True},
      {&missing, inv, Truth::False},
      {&half, in_a, Truth::True},
      {&b, in_a, Truth::False},
      {&b, R"({"kind":"inCategories","columnId":"g","categoryIds":[]})", Truth::False},
      {&half, rowid, Truth::True},
      {&b, rowid, Truth::False},
      {&half, R"({"kind":"rowIds","ids":[]})", Truth::False},
      {&missing, R"({"kind":"not","term":)" + eq_half + "}", Truth::Unknown},
      {&half, R"({"kind":"not","term":)" + eq_half + "}", Truth::False},
      {&near, R"({"kind":"not","term":)" + eq_half + "}", Truth::True},
      // all of False and InvalidOperand; all of True, Unknown, InvalidOperand.
      {&invalid, all(miss, eq_half), Truth::False},
      {&missing, all(miss, eq_half, R"({"kind":"compare","columnId":"g","op":"eq","typedValue":{"kind":"categorical","value":"a"}})"),
       Truth::Unknown},
      {&missing, any(eq_half, miss), Truth::True},
      {&missing, any(inv, eq_half), Truth::Unknown},
      {&b, cmp("lt", "3"), Truth::False},
      {&b, cmp("le", "3"), Truth::True},
      {&b, cmp("gt", "5/2"), Truth::True},
      {&b, cmp("ge", "7/2"), Truth::False},
      {&b, cmp("ne", "-3"), Truth::True},
      {&b, R"({"kind":"compare","columnId":"f","op":"eq","typedValue":{"kind":"boolean","value":true}})", Truth::True},
      {&b, R"({"kind":"compare","columnId":"g","op":"ne","typedValue":{"kind":"categorical","value":"b"}})", Truth::False},
  };
  for (const Case& c : cases) {
    auto got = eval(*c.row, c.filter);
    // A refusal must end the test here, because the next line reads the value out of the result.
    ASSERT_TRUE(got.has_value()) << c.filter << " " << got.error().debug();
    EXPECT_EQ(*got, c.expected) << c.row->id << " " << c.filter;
  }

  // "all" of True, Unknown and InvalidOperand, with a row holding each kind of cell.
  Row mixed = row("m", CellValue::missing("blank"), CellValue::invalid("unknown_category"));
  // The terms give True by row id, Unknown for the missing x and InvalidOperand for the invalid g.
  // InvalidOperand outranks Unknown in "all", and the table above shows that only False outranks
  // it.
  EXPECT_EQ(eval(mixed, all(R"({"kind":"rowIds","ids":["m"]})", eq_half, in_a)), Truth::InvalidOperand);
}

TEST(DataFilter, EvaluationRefusesWhatValidationWouldHave) {
  // Every column has a usable cell in this row, so each refusal below comes from the filter and
  // not from the data.
  const Row r = row("r", CellValue::numeric(Number::int_(1)));
  struct Case {
    std::string filter;
    MathError expected;
  };
  // predicate is called without validation before it, so it has to refuse these filters itself.
  // Several messages differ from validation's for the same mistake: ordering a categorical column
  // is named as such here, where validation speaks of the reviewed type.
  const std::vector<Case> cases = {
      {R"({"kind":"inCategories","columnId":"x","categoryIds":["a"]})", error("invalid_filter", "Choose a categorical column.")},
      {R"({"kind":"inCategories","columnId":"g","categoryIds":"a"})", error("invalid_filter", "Choose declared category identities.")},
      {R"({"kind":"inCategories","columnId":"g","categoryIds":["zz"]})", error("invalid_filter", "Unknown category in filter.")},
      {R"({"kind":"compare","columnId":"x","op":"eq","typedValue":{"kind":"boolean","value":true}})",
       error("invalid_filter", "Compare values of the same reviewed type.")},
      {R"({"kind":"compare","columnId":"x","typedValue":{"kind":"numeric","value":"1"}})", error("invalid_analysis", "Choose op.")},
      {R"({"kind":"compare","columnId":"x","op":"approx","typedValue":{"kind":"numeric","value":"1"}})",
       error("invalid_filter", "Unknown comparison operator.")},
      {R"({"kind":"compare","columnId":"g","op":"lt","typedValue":{"kind":"categorical","value":"a"}})",
       error("invalid_filter", "Ordering is defined for numeric columns.")},
      {R"({"kind":"compare","columnId":"x","op":"eq"})", error("invalid_filter", "Supply a typed comparison value.")},
      {R"({"kind":"rowIds","ids":{}})", error("invalid_filter", "Choose up to 256 row identities.")},
      {R"({"kind":"all","terms":[]})", error("invalid_filter", std::string(kTerms))},
      {R"({"kind":"isMissing","columnId":"q"})", error("missing_column", "Choose a column in this captured schema.")},
      {R"({"kind":"Any"})", error("invalid_filter", "Unknown filter form.")},
      {R"({"kind":"not"})", error("invalid_analysis", "Choose kind.")},
      {nested_not(9, kMissingX), error("filter_limit", std::string(kLimit))},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(eval(r, c.filter)), c.expected) << c.filter;
  // The leaf is False because x is 1, and eight negations, an even number, bring it back to False.
  EXPECT_EQ(eval(r, nested_not(8, kMissingX)), Truth::False);
}

TEST(DataFilter, CompareKeyAndField) {
  using std::partial_ordering;
  EXPECT_EQ(operations::compare(CellValue::boolean(false), CellValue::boolean(true)), partial_ordering::less);
  EXPECT_EQ(operations::compare(CellValue::text("ab"), CellValue::text("abc")), partial_ordering::less);
  // The first byte of the accented letter is 0xC3 and "z" is 0x7A. As signed chars the first would
  // be negative and the order would turn round.
  EXPECT_EQ(operations::compare(CellValue::text("\xc3\xa9"), CellValue::text("z")), partial_ordering::greater);
  EXPECT_EQ(operations::compare(CellValue::categorical("b"), CellValue::categorical("b")), partial_ordering::equivalent);
  EXPECT_EQ(operations::compare(CellValue::numeric(num("-1/2")), CellValue::numeric(num("-0.4"))), partial_ordering::less);
  // Values of different kinds have no order, even when they would read the same as text.
  EXPECT_EQ(operations::compare(CellValue::numeric(Number::int_(1)), CellValue::text("1")), partial_ordering::unordered);
  // Two missing cells are not equivalent even with the same reason, and the same goes for invalid
  // ones. Code that tests for equivalence will therefore never match them.
  EXPECT_EQ(operations::compare(CellValue::missing("blank"), CellValue::missing("blank")), partial_ordering::unordered);
  EXPECT_EQ(operations::compare(CellValue::invalid("x"), CellValue::invalid("x")), partial_ordering::unordered);

  // Keys use the reduced fraction, so 2/4 and 1/2 share one key; a whole number is written without
  // a denominator.
  EXPECT_EQ(operations::key(CellValue::numeric(num("2/4"))), "n:1/2");
  EXPECT_EQ(operations::key(CellValue::numeric(num("-0.5"))), "n:-1/2");
  EXPECT_EQ(operations::key(CellValue::numeric(Number::int_(3))), "n:3");
  EXPECT_EQ(operations::key(CellValue::boolean(true)), "b:true");
  EXPECT_EQ(operations::key(CellValue::boolean(false)), "b:false");
  EXPECT_EQ(operations::key(CellValue::categorical("a")), "c:a");
  // The prefix ends at the first colon and the text follows unescaped. It keeps kinds apart: the
  // text "a" gives "t:a" and the category "a" gives "c:a".
  EXPECT_EQ(operations::key(CellValue::text("x:y")), "t:x:y");
  // Neither this key nor the one for invalid cells carries the reason or a prefix, so a text cell
  // reading "missing", with key "t:missing", cannot collide with it.
  EXPECT_EQ(operations::key(CellValue::missing("blank")), "missing");
  EXPECT_EQ(operations::key(CellValue::invalid("invalid_number")), "unsupported");

  EXPECT_EQ(operations::field(J(R"({"name":"v"})"), "name"), "v");
  EXPECT_EQ(failure(operations::field(J(R"({"name":1})"), "name")), error("invalid_analysis", "Choose name."));
  // Reading a member of something that is not an object gives the same refusal as a member of the
  // wrong type, and the message names the member asked for.
  EXPECT_EQ(failure(operations::field(J("null"), "columnId")), error("invalid_analysis", "Choose columnId."));
}

// The column exists in the specification but the row holds no cell for it. That is treated like a
// missing value, not like an unknown column, which would be refused with missing_column.
TEST(DataFilter, RowWithoutTheCellIsUndecidedNotACrash) {
  Row r;
  r.id = "bare";
  EXPECT_EQ(eval(r, R"({"kind":"compare","columnId":"x","op":"eq","typedValue":{"kind":"numeric","value":"1"}})"),
            Truth::Unknown);
  EXPECT_EQ(eval(r, kMissingX), Truth::True);
}

}  // namespace
}  // namespace lumaro::data::filter_tests
