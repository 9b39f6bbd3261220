/*
 * Checks how cell values, cells, rows and lists of rows are written as JSON and read back. There
 * are two ways out: json::to_text writes the members in a fixed order of the type's own, while
 * json::to_value followed by json::write orders them by key. The readers take an object or a
 * positional array, and the tables pin down which shapes they refuse. Copies are changed or
 * outlive their source to show that nothing is shared between them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/model/cell_value.hpp"
#include "core/data/model/row.hpp"
#include "core/json/record.hpp"
#include "tests/core/data/support.hpp"

namespace lumaro::data::records_tests {
namespace {

using testing::J;

TEST(DataCellValue, WritesKindFirstAsTextAndByKeyAsValue) {
  EXPECT_EQ(json::to_text(CellValue::boolean(true)), R"({"kind":"boolean","value":true})");
  EXPECT_EQ(json::to_text(CellValue::invalid("invalid_number")), R"({"kind":"invalid","code":"invalid_number"})");
  // Written by way of a JSON value the keys stand in byte order, so "code" comes before "kind",
  // the reverse of the line above.
  EXPECT_EQ(json::write(json::to_value(CellValue::invalid("invalid_number"))),
            R"({"code":"invalid_number","kind":"invalid"})");
  EXPECT_EQ(json::to_text(CellValue::numeric(Number::int_(-5))),
            R"({"kind":"numeric","value":{"denominator":"1","numerator":"-5"}})");
  EXPECT_EQ(json::to_text(CellValue::missing("blank")), R"({"kind":"missing","reason":"blank"})");
  EXPECT_EQ(CellValue::categorical("m").kind(), "categorical");
}

TEST(DataCellValue, ReaderAcceptsObjectsAndPairsAndRefusesTheRest) {
  struct Case {
    std::string json;
    std::string expected;  // the compact text read, or empty for a refusal
  };
  // The second member's name depends on the kind: "reason" for missing, "code" for invalid,
  // "value" for the others. Kinds are case-sensitive, and an extra member such as "label" is
  // refused. The array form has exactly two elements, the kind and its payload. A numeric payload
  // follows the rules of Number, so "0.25" is read as 1/4 while the bare JSON number 0.25 is
  // refused.
  const std::vector<Case> cases = {
      {R"({"kind":"text","value":""})", R"({"kind":"text","value":""})"},
      {R"({"value":"0.25","kind":"numeric"})", R"({"kind":"numeric","value":{"denominator":"4","numerator":"1"}})"},
      {R"(["text","abc"])", R"({"kind":"text","value":"abc"})"},
      {R"(["missing","notApplicable"])", R"({"kind":"missing","reason":"notApplicable"})"},
      {R"({"kind":"categorical","value":"m"})", R"({"kind":"categorical","value":"m"})"},
      {R"({"kind":"boolean","value":false})", R"({"kind":"boolean","value":false})"},
      {R"({"kind":"boolean","value":"true"})", ""},
      {R"({"kind":"text","value":null})", ""},
      {R"({"kind":"text","value":5})", ""},
      {R"({"kind":"missing","value":"blank"})", ""},
      {R"({"kind":"invalid"})", ""},
      {R"({"kind":"categorical","value":"m","label":"Male"})", ""},
      {R"({"kind":"Numeric","value":"1"})", ""},
      {R"({"kind":1,"value":"1"})", ""},
      {R"({"value":"1"})", ""},
      {R"({"kind":"numeric","value":0.25})", ""},
      {R"({"kind":"numeric","value":"1/0"})", ""},
      {R"(["text"])", ""},
      {R"([])", ""},
      {R"(["text","a","b"])", ""},
      {R"("text")", ""},
      {"null", ""},
      {"7", ""},
  };
  for (const Case& c : cases) {
    const auto read = json::from_value<CellValue>(J(c.json));
    // An accepted value writes at least its braces, so an empty expected text can't be mistaken
    // for a result.
    if (c.expected.empty()) {
      EXPECT_FALSE(read.has_value()) << c.json;
    } else {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      EXPECT_EQ(json::to_text(*read), c.expected) << c.json;
    }
  }
}

TEST(DataCellValue, CopiesAreIndependent) {
  auto original = std::make_unique<CellValue>(CellValue::text("kept"));
  const CellValue copy = *original;
  std::get<CellValue::Text>(*original).value = "changed";
  // The original is destroyed before the last check, so the copy has to hold its text in storage
  // of its own.
  original.reset();
  EXPECT_EQ(std::get<CellValue::Text>(copy).value, "kept");
}

// Builds a cell with a fixed origin and no required sources. The braces fill the cell by position:
// raw text, value, origin, required sources.
Cell imported(std::string raw, CellValue value) {
  return Cell{std::move(raw), std::move(value), J(R"({"field":0,"record":1,"sourceId":"imp"})"), {}};
}

TEST(DataRow, CellsAreWrittenInByteOrderOfTheirColumns) {
  Row row;
  row.id = "r1";
  // The columns go in as weight, age, Zone and come out as Zone, age, weight, since an uppercase Z
  // (0x5A) sorts before a lowercase a (0x61).
  row.cells.emplace("weight", imported("70", CellValue::numeric(Number::int_(70))));
  row.cells.emplace("age", imported("", CellValue::missing("blank")));
  row.cells.emplace("Zone", imported("x", CellValue::text("x")));
  row.origin = nullptr;
  const std::string text = json::to_text(row);
  EXPECT_EQ(text,
            R"({"id":"r1","cells":{"Zone":{"rawText":"x","value":{"kind":"text","value":"x"},)"
            R"("origin":{"field":0,"record":1,"sourceId":"imp"},"requiredSources":[]},)"
            R"("age":{"rawText":"","value":{"kind":"missing","reason":"blank"},)"
            R"("origin":{"field":0,"record":1,"sourceId":"imp"},"requiredSources":[]},)"
            R"("weight":{"rawText":"70","value":{"kind":"numeric","value":{"denominator":"1","numerator":"70"}},)"
            R"("origin":{"field":0,"record":1,"sourceId":"imp"},"requiredSources":[]}},"origin":null})");
  // The JSON value holds the same members, in byte order of the keys.
  const json::Value value = json::to_value(row);
  EXPECT_TRUE(json::equal(value, J(text)));
  EXPECT_EQ(json::write(value).substr(0, 40), R"({"cells":{"Zone":{"origin":{"field":0,"r)");
  EXPECT_EQ(*json::from_value<Row>(value), row);
}

TEST(DataRow, ReaderRules) {
  const std::string cell = R"({"rawText":"1","value":{"kind":"text","value":"1"},"origin":null})";
  // Without "requiredSources" a cell reads with an empty list and writes it back.
  const auto read = json::from_value<Cell>(J(cell));
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->requiredSources.empty());
  EXPECT_TRUE(read->origin.is_null());
  EXPECT_EQ(json::to_text(*read),
            R"({"rawText":"1","value":{"kind":"text","value":"1"},"origin":null,"requiredSources":[]})");

  // "origin" must be present even when it is null, while "requiredSources" may be left out but not
  // given as null. Unknown members are refused. The positional form has three or four elements, so
  // the arrays of two and five fail.
  const std::vector<std::string> refused_cells = {
      R"({"rawText":"1","value":{"kind":"text","value":"1"}})",
      R"({"rawText":"1","value":{"kind":"text","value":"1"},"origin":null,"note":"x"})",
      R"({"rawText":"1","value":{"kind":"text","value":"1"},"origin":null,"requiredSources":null})",
      R"({"rawText":1,"value":{"kind":"text","value":"1"},"origin":null})",
      R"(["1",["text","1"]])",
      R"(["1",["text","1"],null,[],5])",
  };
  for (const std::string& text : refused_cells) EXPECT_FALSE(json::from_value<Cell>(J(text)).has_value()) << text;
  // Positional cells of three and four elements.
  EXPECT_EQ(*json::from_value<Cell>(J(R"(["1",["text","1"],null])")), *read);
  EXPECT_EQ(json::from_value<Cell>(J(R"(["1",["text","1"],null,[{"s":1}]])"))->requiredSources.size(), 1u);

  const std::string row = R"({"id":"r","cells":{"a":)" + cell + R"(},"origin":{"record":0}})";
  ASSERT_TRUE(json::from_value<Row>(J(row)).has_value());
  EXPECT_EQ(json::from_value<Row>(J(R"(["r",{"a":)" + cell + "},null]"))->cells.at("a"), *read);
  // A row needs its origin in the object and in the positional form, and one cell that can't be
  // read refuses the whole row.
  const std::vector<std::string> refused_rows = {
      R"({"id":"r","cells":{}})",
      R"({"id":"r","cells":{},"origin":null,"note":1})",
      R"({"id":"r","cells":{"a":5},"origin":null})",
      R"({"id":"r","cells":[],"origin":null})",
      R"(["r",{}])",
  };
  for (const std::string& text : refused_rows) EXPECT_FALSE(json::from_value<Row>(J(text)).has_value()) << text;
  // A repeated member is refused when read from text.
  EXPECT_FALSE(json::from_text<Row>(R"({"id":"r","id":"s","cells":{},"origin":null})").has_value());
}

TEST(DataRow, CopiesAreDeepAndRowListsKeepTheirKeysInOrder) {
  Row row;
  row.id = "r1";
  row.cells.emplace("a", imported("1", CellValue::numeric(Number::int_(1))));
  row.origin = J(R"({"record":1,"sourceId":"imp"})");
  Row copy = row;
  copy.cells.at("a").rawText = "2";
  // The nested JSON is changed as well as the string, since a copy could share either. The field
  // is 0 in the origin that imported() sets.
  copy.cells.at("a").origin["field"] = 9;
  EXPECT_EQ(row.cells.at("a").rawText, "1");
  EXPECT_EQ(row.cells.at("a").origin["field"], 0);

  model::RowLists lists;
  lists.emplace("b", std::vector<Row>{row});
  lists.emplace("a", std::vector<Row>{});
  const std::string text = json::to_text(lists);
  // A list without rows is written as an empty array, so its key survives the round trip below.
  EXPECT_TRUE(text.starts_with(R"({"a":[],"b":[{"id":"r1")")) << text;
  EXPECT_EQ(*json::from_text<model::RowLists>(text), lists);
}

}  // namespace
}  // namespace lumaro::data::records_tests
