/*
 * Checks how raw text becomes typed cells, rows and a suggested schema. A single text is read
 * under its column's kind and interpretation rules; a set of records is read into rows that
 * remember their source; and parsed text leads to a schema that can be adjusted before the records
 * are read. Most expectations compare compact JSON text, so the spelling and order of members are
 * tested along with the values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/parsing/cells.hpp"
#include "core/data/parsing/delimited.hpp"
#include "core/json/record.hpp"
#include "tests/core/data/support.hpp"

namespace lumaro::data::cells_tests {
namespace {

using parsing::cell;
using parsing::interpret;
using parsing::suggest;
using testing::J;

// Each column made here has the same id and name, so a table with several of them needs new ids
// first.
Column column(ColumnKind kind) {
  Column c;
  c.id = "c";
  c.name = "C";
  c.kind = kind;
  return c;
}

// The compact text of the value read from `raw`.
std::string read(const Column& c, std::string raw) {
  // The failure is recorded with EXPECT because ASSERT can't be used in a function that returns a
  // value. The empty string returned then matches no expected JSON, so the caller's check fails
  // too.
  auto made = cell(c, std::move(raw), nullptr, {});
  EXPECT_TRUE(made.has_value());
  return made ? json::to_text(made->value) : "";
}

// Numbers are written as reduced fractions whose parts are strings, with the denominator first:
// 3.5 becomes denominator "2", numerator "7".
std::string numeric(std::string_view numerator, std::string_view denominator = "1") {
  return R"({"kind":"numeric","value":{"denominator":")" + std::string(denominator) + R"(","numerator":")" +
         std::string(numerator) + "\"}}";
}

// An empty text and a declared missing token are both missing, but with different reasons; texts
// that can't be read are invalid and carry a code for the column's kind.
constexpr std::string_view kBlank = R"({"kind":"missing","reason":"blank"})";
constexpr std::string_view kNotRecorded = R"({"kind":"missing","reason":"notRecorded"})";
constexpr std::string_view kBadNumber = R"({"kind":"invalid","code":"invalid_number"})";
constexpr std::string_view kBadCategory = R"({"kind":"invalid","code":"unknown_category"})";
constexpr std::string_view kBadBoolean = R"({"kind":"invalid","code":"unknown_boolean"})";

TEST(DataCell, ReadsByKindAfterTrimmingBlankAndMissingTokens) {
  // The chosen decimal mark replaces the point and is not an addition to it: 3,5 reads as 7/2
  // while 3.5 becomes invalid.
  Column comma = column(ColumnKind::Numeric);
  comma.interpretation.decimalMark = ",";
  EXPECT_EQ(read(comma, "3,5"), numeric("7", "2"));
  EXPECT_EQ(read(comma, "3.5"), kBadNumber);

  Column number = column(ColumnKind::Numeric);
  Column text = column(ColumnKind::Text);
  // Without trimming, spaces are content. They spoil a number, and a cell of spaces alone is an
  // invalid number, not a blank; in a text column the same spaces are a valid value.
  EXPECT_EQ(read(number, " 4"), kBadNumber);
  EXPECT_EQ(read(number, "   "), kBadNumber);
  EXPECT_EQ(read(text, "   "), R"({"kind":"text","value":"   "})");
  EXPECT_EQ(read(number, ""), kBlank);
  number.interpretation.trimWhitespace = text.interpretation.trimWhitespace = true;
  // Trimming covers Unicode spaces too: U+00A0 here and U+3000 below. Spaces between words are
  // kept.
  EXPECT_EQ(read(number, " 4\u00a0"), numeric("4"));
  EXPECT_EQ(read(number, "   "), kBlank);
  EXPECT_EQ(read(text, "\u3000 x y\t"), R"({"kind":"text","value":"x y"})");
  // The raw text stays untrimmed.
  EXPECT_EQ(cell(text, "   ", nullptr, {})->rawText, "   ");

  // Missing tokens are looked up before the kind is applied; otherwise NA would be ordinary text
  // in a text column and invalid in the others. The match is case-sensitive, so na is not a token.
  for (const ColumnKind kind : {ColumnKind::Numeric, ColumnKind::Categorical, ColumnKind::Boolean, ColumnKind::Text}) {
    Column c = column(kind);
    c.interpretation.missingTokens = {"NA"};
    c.interpretation.categoryTokenMap = {};
    EXPECT_EQ(read(c, "NA"), kNotRecorded);
    EXPECT_NE(read(c, "na"), kNotRecorded);
  }

  // A new Boolean column accepts exactly true and false. Those words come from its token map, as
  // emptying the map below shows: true is then unknown.
  const Column truth = column(ColumnKind::Boolean);
  EXPECT_EQ(read(truth, "true"), R"({"kind":"boolean","value":true})");
  EXPECT_EQ(read(truth, "false"), R"({"kind":"boolean","value":false})");
  EXPECT_EQ(read(truth, "True"), kBadBoolean);
  EXPECT_EQ(read(truth, "yes"), kBadBoolean);
  Column no_tokens = truth;
  no_tokens.interpretation.booleanTokenMap = {};
  EXPECT_EQ(read(no_tokens, "true"), kBadBoolean);

  Column sex = column(ColumnKind::Categorical);
  // Each level has an id and a label. A cell may hold the id m or the mapped token male, but not
  // the label Male, since labels are for display and take no part in reading.
  sex.categoryLevels = {{"m", "Male"}, {"f", "Female"}};
  sex.interpretation.categoryTokenMap = {{"male", "m"}};
  EXPECT_EQ(read(sex, "male"), R"({"kind":"categorical","value":"m"})");
  EXPECT_EQ(read(sex, "m"), R"({"kind":"categorical","value":"m"})");
  EXPECT_EQ(read(sex, "Male"), kBadCategory);
  EXPECT_EQ(read(sex, "Female"), kBadCategory);
}

// A text given up to the reading gives the value read from a copy, under
// every column kind and reading rule that the text can meet.
TEST(DataCell, TakingTheTextReadsAsReadingACopy) {
  // Four kinds, trimming on or off, tokens present or not, and two decimal marks give 32 columns,
  // each tried with every text below.
  std::vector<Column> columns;
  for (const ColumnKind kind : {ColumnKind::Text, ColumnKind::Numeric, ColumnKind::Categorical, ColumnKind::Boolean})
    for (const bool trim : {false, true})
      for (const bool tokens : {true, false})
        for (const char* mark : {".", ","}) {
          Column c = column(kind);
          c.interpretation = Interpretation::default_();
          c.interpretation.trimWhitespace = trim;
          // The second token has spaces around it, so matching before trimming and matching after
          // it can give different results; both ways of reading must agree on which applies.
          if (tokens) c.interpretation.missingTokens = {"NA", " NA "};
          c.interpretation.decimalMark = mark;
          c.categoryLevels = {{"a", "A"}};
          columns.push_back(std::move(c));
        }
  // Covers blanks, tokens, padding, signs, fractions, a zero denominator, exponents and digits
  // beyond 32 bits. The 40-character strings exceed the buffer that common string implementations
  // keep inside the object, so moving them hands over heap storage, which short strings don't
  // have.
  const std::vector<std::string> texts = {
      "", " ", "NA", " NA ", "NA ", "a", " a", "a ", "words", " words and more ", "3.5", " 3.5", "3,5", "true",
      "-12.25", "+7", "0", "-0", "22/7", "-3/-4", "3/0", "1.5e-3", "2E+2", "1e33", "1234567890123456789", "3.5 ",
      std::string(40, 'x'), " " + std::string(40, 'x'), std::string(40, 'x') + "\t", "\n", "caf\xC3\xA9"};
  for (const Column& c : columns)
    for (const std::string& text : texts) {
      // The copy is the one given up. The original text must stay intact, because read_value and
      // the failure message still use it.
      std::string given = text;
      EXPECT_EQ(parsing::take_value(c, std::move(given)), parsing::read_value(c, text))
          << static_cast<int>(c.kind) << " " << c.interpretation.trimWhitespace << " [" << text << "]";
    }
}

TEST(DataCell, KeepsProvenanceAndBoundsTheRawText) {
  const Column text = column(ColumnKind::Text);
  // Sources may be any JSON, here a number and an object, and come back unchanged and in order.
  const auto made = cell(text, "x", J(R"({"kind":"correction"})"), {J("1"), J(R"({"s":2})")});
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(json::to_text(*made),
            R"({"rawText":"x","value":{"kind":"text","value":"x"},"origin":{"kind":"correction"},)"
            R"("requiredSources":[1,{"s":2}]})");
  // The limit is inclusive and counts bytes: 4,096 pass and 4,097 are refused.
  EXPECT_TRUE(cell(text, std::string(4096, 'x'), nullptr, {}).has_value());
  EXPECT_EQ(cell(text, std::string(4097, 'x'), nullptr, {}).error(),
            testing::error("cell_limit", "A cell contains more than 4096 bytes."));
}

Specification two_columns() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Heights";
  s.columns = {column(ColumnKind::Numeric), column(ColumnKind::Text)};
  // The helper gave both columns the id c, and a schema with repeated ids is refused. The shared
  // name C is accepted.
  s.columns[0].id = "height";
  s.columns[1].id = "name";
  return s;
}

TEST(DataInterpret, RowsNamedAfterTheirSourceWithOrigins) {
  const Specification s = two_columns();
  // Fields are matched to columns by position. An unreadable cell, such as x under height, doesn't
  // fail the import; it is kept as an invalid value.
  const auto rows = interpret(s, {{"1.5", "Ana"}, {"x", ""}}, "imp");
  ASSERT_TRUE(rows.has_value()) << rows.error().message;
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].id, "imp:row:0");
  EXPECT_EQ((*rows)[1].id, "imp:row:1");
  // Record and field numbers start at 0. A cell's origin adds its field to the record and source
  // of its row.
  EXPECT_EQ(json::write((*rows)[1].origin), R"({"record":1,"sourceId":"imp"})");
  const Cell& first = (*rows)[1].cells.at("height");
  EXPECT_EQ(json::write(first.origin), R"({"field":0,"record":1,"sourceId":"imp"})");
  EXPECT_EQ(json::to_text(first.value), kBadNumber);
  EXPECT_EQ(json::to_text((*rows)[1].cells.at("name").value), kBlank);
  EXPECT_EQ(json::to_text((*rows)[0].cells.at("height").value), numeric("3", "2"));
  EXPECT_TRUE(first.requiredSources.empty());

  EXPECT_TRUE(interpret(s, {}, "imp")->empty());
  // One record with a field too many refuses the whole table, including the good record before it.
  EXPECT_EQ(interpret(s, {{"1", "a"}, {"1", "a", "extra"}}, "imp").error(),
            testing::error("invalid_rows", "Map every source field to a reviewed column."));
  EXPECT_EQ(interpret(s, {{std::string(4097, '1'), "a"}}, "imp").error().code, "cell_limit");
  Specification broken = s;
  broken.columns[1].id = "height";
  // The schema is checked even when there are no records to read.
  EXPECT_EQ(interpret(broken, {}, "imp").error().code, "invalid_data_schema");
  // The table's own rules: too many rows.
  const std::vector<parsing::Record> many(10'001, parsing::Record{"1", "a"});
  EXPECT_EQ(interpret(s, many, "imp").error().code, "data_limit");
}

TEST(DataSuggest, NumericWhenEveryNonEmptyTextIsANumber) {
  parsing::Parsed parsed;
  parsed.headers = {"height", "", "ratio", "blank", "spaces"};
  // Read down the columns. The first has 1.5 and an empty text, which is ignored, so it is
  // numeric. The third fails on 2,5 under the default point. The fourth has nothing to judge by
  // and stays text. In the fifth a single space counts as non-empty and isn't a number.
  parsed.records = {{"1.5", "a", "1", "", " "}, {"", "b", "2,5", "", "1"}};
  parsed.header = true;
  const Specification s = suggest(parsed);
  // A suggestion is a valid schema as it stands, although its question, unit and description are
  // empty. An empty header is replaced by a name made from the column's position, as in Column 2.
  EXPECT_TRUE(Specification::validate(s).has_value());
  EXPECT_EQ(model::specification_text(s),
            R"({"kind":"dataInvestigation","name":"Data investigation","question":"","observationUnit":"",)"
            R"("collectionDescription":"","originKind":"unspecified","columns":[)"
            R"({"id":"column-1","name":"height","kind":"numeric","unitLabel":"","categoryLevels":[],)"
            R"("interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},)"
            R"("booleanTokenMap":{"false":false,"true":true}}},)"
            R"({"id":"column-2","name":"Column 2","kind":"text","unitLabel":"","categoryLevels":[],)"
            R"("interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},)"
            R"("booleanTokenMap":{"false":false,"true":true}}},)"
            R"({"id":"column-3","name":"ratio","kind":"text","unitLabel":"","categoryLevels":[],)"
            R"("interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},)"
            R"("booleanTokenMap":{"false":false,"true":true}}},)"
            R"({"id":"column-4","name":"blank","kind":"text","unitLabel":"","categoryLevels":[],)"
            R"("interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},)"
            R"("booleanTokenMap":{"false":false,"true":true}}},)"
            R"({"id":"column-5","name":"spaces","kind":"text","unitLabel":"","categoryLevels":[],)"
            R"("interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],"categoryTokenMap":{},)"
            R"("booleanTokenMap":{"false":false,"true":true}}}]})");
}

// The byte order mark is a separate literal because a hex escape takes in all hex digits that
// follow: joined to altura, the last escape would swallow the a.
TEST(DataImport, FromTextToTypedRows) {
  // A Portuguese table: semicolons, decimal commas, a missing token, a BOM.
  const auto parsed = parsing::parse_delimited_guarded("\xEF\xBB\xBF" "altura;nome\r\n1,75;Ana\r\nNA;\"Rui; filho\"\r\n",
                                                       U';', true, [] { return false; });
  ASSERT_TRUE(parsed.has_value());
  Specification s = suggest(*parsed);
  EXPECT_EQ(s.columns[0].kind, ColumnKind::Text);  // "1,75" is no number under the mark "."
  // Only the schema is corrected. The parsed records still hold the raw texts, so they can be read
  // under the new rules without parsing the upload again.
  s.columns[0].kind = ColumnKind::Numeric;
  s.columns[0].interpretation.decimalMark = ",";
  s.columns[0].interpretation.missingTokens = {"NA"};
  const auto rows = interpret(s, parsed->records, "upload");
  ASSERT_TRUE(rows.has_value()) << rows.error().message;
  // With the comma as decimal mark, 1,75 is 175/100, reduced to 7/4.
  EXPECT_EQ(json::to_text((*rows)[0].cells.at("column-1").value), numeric("7", "4"));
  EXPECT_EQ(json::to_text((*rows)[1].cells.at("column-1").value), kNotRecorded);
  // The quotes protect the semicolon, so it stays inside the field instead of starting a third
  // one.
  EXPECT_EQ((*rows)[1].cells.at("column-2").rawText, "Rui; filho");
}

}  // namespace
}  // namespace lumaro::data::cells_tests
