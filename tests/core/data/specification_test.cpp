/*
 * Checks how a Specification is validated, searched, read from JSON and written back. Validation
 * cases start from valid(), a small record that passes, and alter a fresh copy, so a refusal can
 * be traced to the alteration and the expected message shows which rule answered. The lookup and
 * compact-text tests use the same record, while the reading tests build their JSON by hand to
 * control which members are present. The last test closes the circle: one record is written as
 * text and as a JSON value, and both must read back equal to it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/model/specification.hpp"
#include "core/json/record.hpp"
#include "tests/core/data/support.hpp"

namespace lumaro::data::specification_tests {
namespace {

using testing::J;

// Several rules share one message. A wrong kind, a blank or overlong name and a bad number of
// columns all answer with this one, so the name of a case is what tells which rule it aims at.
constexpr std::string_view kHeader = "Name this Data investigation and define 1\u201332 columns.";
// Also the answer for an overlong question, observation unit or collection description.
constexpr std::string_view kOrigin = "Use bounded descriptions and a supported origin.";
// Also the answer for more than 256 category levels in a column, although the text does not
// mention levels.
constexpr std::string_view kColumn = "Supply unique column identities, bounded labels and an explicit decimal mark.";
// Covers an empty level id and an overlong level label as well as a repeated id.
constexpr std::string_view kLevels = "Category identities must be distinct.";
// Also the answer when a column has too many missing or boolean tokens. The length of a single
// token has its own message, below.
constexpr std::string_view kTokens = "Token mappings must refer to declared meanings.";
constexpr std::string_view kTokenLength = "Keep tokens within 4096 bytes.";

// The fixed name means that both columns of valid() are called "Column": names may repeat between
// columns, ids may not. Members not set here keep the defaults of Column.
Column column(std::string id, ColumnKind kind = ColumnKind::Numeric) {
  Column c;
  c.id = std::move(id);
  c.name = "Column";
  c.kind = kind;
  return c;
}

// The baseline must pass validation, or the cases below would prove nothing. One column has no
// levels and the other has two, so token and level rules can be tried on both sorts. originKind is
// left at its default, which is accepted.
Specification valid() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Heights";
  s.columns = {column("height"), column("sex", ColumnKind::Categorical)};
  s.columns[1].categoryLevels = {{"m", "Male"}, {"f", "Female"}};
  return s;
}

TEST(DataSpecification, ValidationRulesInOrder) {
  struct Case {
    std::string name;
    std::function<void(Specification&)> change;
    std::string_view message;  // empty: valid
  };
  // Where a change breaks two rules, the message shows which is tested first. Growing the levels
  // to 257 also adds 255 levels with empty ids, yet kColumn is expected and not kLevels, so the
  // number of levels is checked before their identities.
  const std::vector<Case> cases = {
      {"valid", [](Specification&) {}, ""},
      {"name of 512 bytes", [](Specification& s) { s.name = std::string(512, 'n'); }, ""},
      {"name of 513 bytes", [](Specification& s) { s.name = std::string(513, 'n'); }, kHeader},
      {"name of spaces", [](Specification& s) { s.name = " \t\u3000"; }, kHeader},
      {"kind case", [](Specification& s) { s.kind = "DataInvestigation"; }, kHeader},
      {"no columns", [](Specification& s) { s.columns.clear(); }, kHeader},
      {"32 columns",
       [](Specification& s) {
         // The ids c0 to c31 differ, because a repeated id would be refused for another reason and
         // hide the limit on the count.
         s.columns.clear();
         for (int i = 0; i < 32; ++i) s.columns.push_back(column("c" + std::to_string(i)));
       },
       ""},
      {"33 columns",
       [](Specification& s) {
         // The ids stay distinct here too, so the count of 33 is the one rule broken.
         s.columns.clear();
         for (int i = 0; i < 33; ++i) s.columns.push_back(column("c" + std::to_string(i)));
       },
       kHeader},
      {"origin case", [](Specification& s) { s.originKind = "authoredexample"; }, kOrigin},
      {"origin authored", [](Specification& s) { s.originKind = "authoredExample"; }, ""},
      {"question 4096", [](Specification& s) { s.question = std::string(4096, 'q'); }, ""},
      {"question 4097", [](Specification& s) { s.question = std::string(4097, 'q'); }, kOrigin},
      {"unit 4097", [](Specification& s) { s.observationUnit = std::string(4097, 'u'); }, kOrigin},
      {"collection 8192", [](Specification& s) { s.collectionDescription = std::string(8192, 'c'); }, ""},
      {"collection 8193", [](Specification& s) { s.collectionDescription = std::string(8193, 'c'); }, kOrigin},
      {"column name of 128 three-byte characters",
       [](Specification& s) {
         // 128 euro signs take 384 bytes in UTF-8. Their acceptance shows that a column name is
         // limited by characters, not bytes.
         s.columns[0].name.clear();
         for (int i = 0; i < 128; ++i) s.columns[0].name += "\u20ac";
       },
       ""},
      {"column name of 129 characters", [](Specification& s) { s.columns[0].name = std::string(129, 'x'); }, kColumn},
      {"unit of 129 characters", [](Specification& s) { s.columns[0].unitLabel = std::string(129, 'x'); }, kColumn},
      {"column id of 129 bytes in fewer characters",
       [&](Specification& s) {
         // 43 euro signs make 129 bytes but just 43 characters. The refusal shows that a column
         // id, unlike a name, is limited by bytes.
         s.columns[0].id.clear();
         for (int i = 0; i < 43; ++i) s.columns[0].id += "\u20ac";
       },
       kColumn},
      {"column id of 128 bytes", [](Specification& s) { s.columns[0].id = std::string(128, 'i'); }, ""},
      {"256 levels",
       [](Specification& s) {
         // Replaces the two levels of the baseline, so the total is exactly 256, the largest
         // accepted number. The ids "0" to "255" differ.
         s.columns[1].categoryLevels.clear();
         for (int i = 0; i < 256; ++i) s.columns[1].categoryLevels.push_back({std::to_string(i), ""});
       },
       ""},
      {"empty column id", [](Specification& s) { s.columns[0].id.clear(); }, kColumn},
      {"ids a and A", [](Specification& s) { s.columns = {column("a"), column("A")}; }, ""},
      {"ids a and a", [](Specification& s) { s.columns = {column("a"), column("a")}; }, kColumn},
      {"blank column name", [](Specification& s) { s.columns[0].name = "  "; }, kColumn},
      {"empty mark", [](Specification& s) { s.columns[1].interpretation.decimalMark = ""; }, kColumn},
      {"mark ..", [](Specification& s) { s.columns[0].interpretation.decimalMark = ".."; }, kColumn},
      {"mark ;", [](Specification& s) { s.columns[0].interpretation.decimalMark = ";"; }, kColumn},
      {"mark ,", [](Specification& s) { s.columns[0].interpretation.decimalMark = ","; }, ""},
      {"257 levels", [](Specification& s) { s.columns[1].categoryLevels.resize(257); }, kColumn},
      {"same level in two columns",
       [](Specification& s) { s.columns[0].categoryLevels = {{"m", "M"}}; }, ""},
      {"repeated level", [](Specification& s) { s.columns[1].categoryLevels.push_back({"m", "again"}); }, kLevels},
      {"empty level id", [](Specification& s) { s.columns[1].categoryLevels.push_back({"", "x"}); }, kLevels},
      {"level label of 129 characters",
       [](Specification& s) { s.columns[1].categoryLevels[0].label = std::string(129, 'x'); }, kLevels},
      {"empty level label", [](Specification& s) { s.columns[1].categoryLevels[0].label.clear(); }, ""},
      {"token to a level", [](Specification& s) { s.columns[1].interpretation.categoryTokenMap = {{"male", "m"}}; }, ""},
      {"token to a label",
       [](Specification& s) { s.columns[1].interpretation.categoryTokenMap = {{"male", "Male"}}; }, kTokens},
      {"token in a column without levels",
       [](Specification& s) { s.columns[0].interpretation.categoryTokenMap = {{"x", "m"}}; }, kTokens},
      {"257 missing tokens",
       [](Specification& s) {
         // The tokens are short and distinct, so their number is at fault and not their length.
         for (int i = 0; i < 257; ++i) s.columns[0].interpretation.missingTokens.push_back(std::to_string(i));
       },
       kTokens},
      {"257 boolean tokens",
       [](Specification& s) {
         // The map starts with its two default tokens, so it ends with 259 entries, not 257. The
         // case shows a refusal past the limit, not the exact limit.
         for (int i = 0; i < 257; ++i) s.columns[0].interpretation.booleanTokenMap[std::to_string(i)] = true;
       },
       kTokens},
      {"missing token of 4096 bytes",
       [](Specification& s) { s.columns[0].interpretation.missingTokens = {std::string(4096, 'n')}; }, ""},
      {"missing token of 4097 bytes",
       [](Specification& s) { s.columns[0].interpretation.missingTokens = {std::string(4097, 'n')}; }, kTokenLength},
      {"boolean token of 4097 bytes",
       [](Specification& s) { s.columns[0].interpretation.booleanTokenMap[std::string(4097, 'y')] = true; },
       kTokenLength},
      {"first failing column decides",
       [](Specification& s) {
         // The first column breaks the last rule of the table, token length, and the second breaks
         // an early one, the repeated id. The token message wins, so a column goes through all its
         // rules before the next column is looked at.
         s.columns[0].interpretation.missingTokens = {std::string(5000, 'n')};
         s.columns[1].id = s.columns[0].id;
       },
       kTokenLength},
  };
  for (const Case& c : cases) {
    // A new baseline for each case keeps one change from leaking into the next.
    Specification s = valid();
    c.change(s);
    const auto result = Specification::validate(s);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << (result ? "" : result.error().message);
    } else {
      // ASSERT ends the test at once, since the next line reads error(), which a successful result
      // does not have.
      ASSERT_FALSE(result.has_value()) << c.name;
      // Compares the whole error, so the code must be "invalid_data_schema" whichever rule fails;
      // the message alone tells the groups apart.
      EXPECT_EQ(result.error(), testing::error("invalid_data_schema", std::string(c.message))) << c.name;
    }
  }
}

TEST(DataSpecification, ColumnLookup) {
  const Specification s = valid();
  // Compares addresses: the lookup gives a pointer to the column inside s, not to a copy, so the
  // pointer is good for as long as s and its column vector stay as they are.
  EXPECT_EQ(*Specification::column(s, "sex"), &s.columns[1]);
  EXPECT_EQ(Specification::column(s, "").error(),
            testing::error("missing_column", "Choose a column in this captured schema."));
  // Ids match by exact case, in line with "a" and "A" counting as two different columns in
  // validation.
  EXPECT_FALSE(Specification::column(s, "Sex").has_value());
}

TEST(DataSpecification, ReadingDefaults) {
  // The three columns differ in how much of "interpretation" they give: none, an empty object, and
  // one with two members. The assertions below follow that order.
  const auto read = json::from_value<Specification>(J(R"({"kind":"dataInvestigation","name":"N","columns":[
      {"id":"a","name":"A","kind":"boolean"},
      {"id":"b","name":"B","kind":"boolean","interpretation":{}},
      {"id":"c","name":"C","kind":"text","interpretation":{"trimWhitespace":true,"decimalMark":","}}]})"));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->originKind, "unspecified");
  EXPECT_EQ(read->question, "");
  // A record filled up from defaults must pass validation as it stands, including the boolean
  // column left without any boolean tokens.
  EXPECT_TRUE(Specification::validate(*read).has_value());
  // Without "interpretation": the default with its two boolean tokens.
  EXPECT_EQ(read->columns[0].interpretation, Interpretation::default_());
  EXPECT_EQ(read->columns[0].interpretation.booleanTokenMap.size(), 2u);
  // An interpretation object without "booleanTokenMap": no boolean tokens.
  EXPECT_TRUE(read->columns[1].interpretation.booleanTokenMap.empty());
  // The decimal mark does fall back to its default inside an empty object, unlike the boolean
  // tokens.
  EXPECT_EQ(read->columns[1].interpretation.decimalMark, ".");
  EXPECT_EQ(read->columns[2].interpretation.decimalMark, ",");
  EXPECT_TRUE(read->columns[2].interpretation.trimWhitespace);
  EXPECT_EQ(model::unspecified(), "unspecified");
  EXPECT_EQ(model::decimal(), ".");
}

TEST(DataSpecification, ReadingRefusesUnknownKeysNullsAndWrongTypes) {
  const std::string column = R"({"id":"a","name":"A","kind":"numeric"})";
  // extra goes in after the columns array, so it has to begin with its own comma. When columns is
  // left empty, the single good column above is used.
  const auto spec = [&](std::string_view extra, std::string_view columns = "") {
    return std::string(R"({"kind":"dataInvestigation","name":"N","columns":[)") +
           std::string(columns.empty() ? std::string_view(column) : columns) + "]" + std::string(extra) + "}";
  };
  // Shows that the unchanged text is accepted, so the refusals below come from what each one
  // alters.
  EXPECT_TRUE(json::from_value<Specification>(J(spec(""))).has_value());
  // The first entry puts a member that belongs to a column at the top level, where it is unknown.
  // Null is refused even for members that may be left out: absent and null are not the same here.
  // The last entries leave out required members: a level's label, a column's name, the columns and
  // the kind.
  const std::vector<std::string> refused = {
      spec(R"(,"interpretation":{})"),
      spec(R"(,"question":null)"),
      spec(R"(,"originKind":null)"),
      spec(R"(,"originKind":3)"),
      spec("", R"({"id":"a","name":"A","kind":"Numeric"})"),
      spec("", R"({"id":"a","name":"A","kind":"numeric","interpretation":null})"),
      spec("", R"({"id":"a","name":"A","kind":"numeric","unitLabel":null})"),
      spec("", R"({"id":"a","name":"A","kind":"numeric","interpretation":{"booleanTokenMap":{"y":"true"}}})"),
      spec("", R"({"id":"a","name":"A","kind":"numeric","interpretation":{"decimalMark":null}})"),
      spec("", R"({"id":"a","name":"A","kind":"numeric","interpretation":{"note":1}})"),
      spec("", R"({"id":"a","name":"A","kind":"categorical","categoryLevels":[{"id":"m"}]})"),
      spec("", R"({"id":"a","kind":"numeric"})"),
      R"({"kind":"dataInvestigation","name":"N"})",
      R"({"name":"N","columns":[]})",
  };
  for (const std::string& text : refused) EXPECT_FALSE(json::from_value<Specification>(J(text)).has_value()) << text;
}

TEST(DataSpecification, CompactTextWritesEveryMemberInDeclarationOrder) {
  Specification s = valid();
  // The space after \x07 ends the hexadecimal escape. The name mixes characters that need escaping
  // with one outside ASCII that is written as it is.
  s.name = "Quote \" slash \\ tab \t bell \x07 \u00e9";
  s.columns.resize(1);
  // The keys are given as b, a and expected as a, b, so the text depends on the content of the map
  // and not on the order of insertion. These tokens point to no declared level, which validate
  // would refuse; writing does not check that.
  s.columns[0].interpretation.categoryTokenMap = {{"b", "x"}, {"a", "y"}};
  const std::string text = model::specification_text(s);
  EXPECT_EQ(text,
            R"({"kind":"dataInvestigation","name":"Quote \" slash \\ tab \t bell \u0007 )"
            "\u00e9"
            R"(","question":"","observationUnit":"","collectionDescription":"","originKind":"unspecified",)"
            R"("columns":[{"id":"height","name":"Column","kind":"numeric","unitLabel":"","categoryLevels":[],)"
            R"("interpretation":{"trimWhitespace":false,"decimalMark":".","missingTokens":[],)"
            R"("categoryTokenMap":{"a":"y","b":"x"},"booleanTokenMap":{"false":false,"true":true}}}]})");
  // The JSON value holds the same members and reads back to the same record.
  const json::Value value = json::to_value(s);
  EXPECT_TRUE(json::equal(value, J(text)));
  // Reads back through the value and, on the next line, through the text, so that neither route
  // can lose a member unnoticed.
  EXPECT_EQ(*json::from_value<Specification>(value), s);
  EXPECT_EQ(*json::from_text<Specification>(text), s);
}

}  // namespace
}  // namespace lumaro::data::specification_tests
