/*
 * Pins down the JSON form of constructors, figures, objects and results by comparing written text
 * exactly and reading it back. A record goes through json::to_value and json::write, and reading
 * starts either from that value or from text parsed here. Constructors have two readable shapes, a
 * keyed object and a positional array, and the reader's acceptances and refusals are tested as
 * tables of rows. Names and branches are plain strings at this level, so nothing here checks that
 * they refer to something real.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/constructor.hpp"
#include "core/geometry/figure.hpp"
#include "core/geometry/object.hpp"
#include "core/json/json.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::geometry {
namespace {

using functions::testing::num;
using functions::testing::sym;

// The value forms of the expressions below, keys in byte order.
const std::string T = R"({"id":"t","kind":"symbol"})";
// Both parts of a rational are strings of digits, and "denominator" sorts before "numerator"
// although num("1", "2") takes the numerator first.
const std::string HALF = R"({"kind":"rational","value":{"denominator":"2","numerator":"1"}})";
// A whole number still carries its denominator, so num("2") must be written as 2 over 1.
const std::string TWO = R"({"kind":"rational","value":{"denominator":"1","numerator":"2"}})";

// The detour through a JSON value is what puts the keys in byte order. Expected texts must
// therefore be sorted by key, whatever order the record declares its fields in.
std::string written(const auto& record) { return json::write(json::to_value(record)); }

// The result is unwrapped without a check, so each text given here must be well-formed JSON. That
// keeps the refusals below about the shape of a record, not about JSON syntax.
json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// One constructor with the two texts that must both read back as it.
struct Kind {
  Constructor constructor;
  std::string text;        // written through a JSON value
  std::string positional;  // [tag, fields in declared order]
};

// Rows stand in the order of the Constructor alternatives, because the test compares each row's
// position with constructor.index(). A new kind needs its row at the matching place. Projection
// shows why both texts are spelled out: its positional form is point then line, as declared, while
// its keyed form has "line" before "point".
std::vector<Kind> every_kind() {
  return {
      {Constructor::FreePoint{num("1", "2"), sym("t")}, R"({"kind":"freePoint","x":)" + HALF + R"(,"y":)" + T + "}",
       R"(["freePoint",)" + HALF + "," + T + "]"},
      {Constructor::Vector{"A", "B"}, R"({"first":"A","kind":"vector","second":"B"})", R"(["vector","A","B"])"},
      {Constructor::Midpoint{"A", "B"}, R"({"first":"A","kind":"midpoint","second":"B"})", R"(["midpoint","A","B"])"},
      {Constructor::Line{"A", "B"}, R"({"first":"A","kind":"line","second":"B"})", R"(["line","A","B"])"},
      {Constructor::Segment{"A", "A"}, R"({"first":"A","kind":"segment","second":"A"})", R"(["segment","A","A"])"},
      {Constructor::Circle{"C", sym("t")}, R"({"centre":"C","kind":"circle","radius":)" + T + "}",
       R"(["circle","C",)" + T + "]"},
      {Constructor::PointOnCircle{"K", num("2")}, R"({"angle":)" + TWO + R"(,"circle":"K","kind":"pointOnCircle"})",
       R"(["pointOnCircle","K",)" + TWO + "]"},
      {Constructor::PointOnFunction{"item-f", sym("t")},
       R"({"function":"item-f","input":)" + T + R"(,"kind":"pointOnFunction"})",
       R"(["pointOnFunction","item-f",)" + T + "]"},
      {Constructor::FunctionCurve{"item-f"}, R"({"function":"item-f","kind":"functionCurve"})",
       R"(["functionCurve","item-f"])"},
      {Constructor::Parallel{"L", "P"}, R"({"kind":"parallel","line":"L","point":"P"})", R"(["parallel","L","P"])"},
      {Constructor::Perpendicular{"L", "P"}, R"({"kind":"perpendicular","line":"L","point":"P"})",
       R"(["perpendicular","L","P"])"},
      {Constructor::Projection{"P", "L"}, R"({"kind":"projection","line":"L","point":"P"})",
       R"(["projection","P","L"])"},
      {Constructor::Intersection{"L", "K", "upper"}, R"({"branch":"upper","first":"L","kind":"intersection","second":"K"})",
       R"(["intersection","L","K","upper"])"},
      {Constructor::Translation{"S", "V"}, R"({"kind":"translation","object":"S","vector":"V"})",
       R"(["translation","S","V"])"},
      {Constructor::Rotation{"S", "O", sym("t")}, R"({"angle":)" + T + R"(,"centre":"O","kind":"rotation","object":"S"})",
       R"(["rotation","S","O",)" + T + "]"},
      {Constructor::Reflection{"S", "L"}, R"({"kind":"reflection","line":"L","object":"S"})",
       R"(["reflection","S","L"])"},
      {Constructor::Dilation{"S", "O", num("-2")},
       R"({"centre":"O","factor":{"kind":"rational","value":{"denominator":"1","numerator":"-2"}},"kind":"dilation","object":"S"})",
       R"(["dilation","S","O",{"kind":"rational","value":{"denominator":"1","numerator":"-2"}}])"},
  };
}

// Writing is compared with the keyed text only; the positional text serves as input. Equality with
// the original constructor is required after each of the three reads.
TEST(GeometryRecords, EveryConstructorKindWritesAndReadsBackInBothForms) {
  const std::vector<Kind> kinds = every_kind();
  // The count is written by hand, so adding a kind means changing it together with the table. As
  // an assertion it stops the test before the loop runs over an incomplete list.
  ASSERT_EQ(kinds.size(), 17u);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Kind& k = kinds[i];
    SCOPED_TRACE(k.text);
    // Ties the row to its alternative: row 0 must be FreePoint, row 1 Vector, and so on. A swapped
    // pair would fail here even if both rows read and wrote correctly.
    EXPECT_EQ(k.constructor.index(), i);
    EXPECT_EQ(written(k.constructor), k.text);
    // Reads the value straight back without text in between, which separates a fault in the
    // record's reader from one in json::write or json::parse.
    const auto from_value = Constructor::read(json::to_value(k.constructor));
    ASSERT_TRUE(from_value) << from_value.error().message;
    EXPECT_EQ(*from_value, k.constructor);
    // In sorted text the tag is often not the first key, as in
    // {"first":"A","kind":"midpoint",...}, so the reader has to find "kind" wherever it stands.
    const auto from_text = Constructor::read(parsed(k.text));
    ASSERT_TRUE(from_text) << from_text.error().message;
    EXPECT_EQ(*from_text, k.constructor);
    // Here the tag is element zero of the array and the fields follow by position, so swapping two
    // fields of the same type would change the meaning without an error.
    const auto from_array = Constructor::read(parsed(k.positional));
    ASSERT_TRUE(from_array) << from_array.error().message;
    EXPECT_EQ(*from_array, k.constructor);
  }
}

// The reader is lenient about content and strict about shape. In the second row "radius":3 would
// be no expression, yet it does no harm because a midpoint has no such field. Empty names and an
// empty branch are read as they stand.
TEST(GeometryRecords, ConstructorReaderTakesWhatTheRecordsAllow) {
  struct Row {
    std::string_view text;
    Constructor expected;
  };
  const std::vector<Row> rows = {
      {R"({"kind":"midpoint","first":"A","second":"B"})", Constructor::Midpoint{"A", "B"}},
      // Members of no field, or of another kind's fields, are passed over.
      {R"({"second":"B","label":"M","radius":3,"kind":"midpoint","first":"A"})", Constructor::Midpoint{"A", "B"}},
      // Which branches exist is the intersection's business, not the reader's.
      {R"({"kind":"intersection","first":"A","second":"B","branch":"sideways"})",
       Constructor::Intersection{"A", "B", "sideways"}},
      {R"({"kind":"intersection","first":"","second":"","branch":""})", Constructor::Intersection{"", "", ""}},
      {R"({"kind":"functionCurve","function":"f"})", Constructor::FunctionCurve{"f"}},
      {R"(["segment","A","B"])", Constructor::Segment{"A", "B"}},
      // Expressions take their own positional form too.
      {R"({"kind":"circle","centre":"C","radius":["symbol","r"]})", Constructor::Circle{"C", sym("r")}},
  };
  // The row's text is added to each message because the rows share these lines, and the assertion
  // ends the test at the first row refused.
  for (const Row& row : rows) {
    const auto got = Constructor::read(parsed(row.text));
    ASSERT_TRUE(got) << row.text << ": " << got.error().message;
    EXPECT_EQ(*got, row.expected) << row.text;
  }
}

// Each row breaks one rule of shape. Tags must match exactly, so a capital or a trailing space
// makes an unknown variant. Element counts leave out the tag: ["segment","A"] has one of its 2
// elements. Positions count from zero after the tag, so in ["rotation","S",3,...] the 3 is element
// 1. An empty array has no tag and is reported like an object without "kind".
TEST(GeometryRecords, ConstructorReaderRefusals) {
  struct Row {
    std::string_view text;
    std::string_view says;  // part of the description kept for diagnosis
  };
  const std::vector<Row> rows = {
      {"null", "expected an object (Constructor)"},
      {"true", "expected an object (Constructor)"},
      {"2", "expected an object (Constructor)"},
      {R"("segment")", "expected an object (Constructor)"},
      {R"({"first":"A","second":"B"})", R"(missing field "kind")"},
      {R"({"kind":"Midpoint","first":"A","second":"B"})", R"(unknown variant "Midpoint")"},
      {R"({"kind":"midpoint ","first":"A","second":"B"})", R"(unknown variant "midpoint ")"},
      {R"({"kind":2,"first":"A","second":"B"})", "expected a string tag"},
      {R"({"kind":null})", "expected a string tag"},
      {"[]", R"(missing field "kind")"},
      {"[2]", "expected a string tag"},
      {R"(["segment","A"])", "expected 2 elements"},
      {R"(["segment","A","B","C"])", "expected 2 elements"},
      {R"(["functionCurve"])", "expected 1 elements"},
      {R"({"kind":"intersection","first":"A","second":"B"})", R"(missing field "branch")"},
      {R"({"kind":"functionCurve"})", R"(missing field "function")"},
      {R"({"kind":"circle","centre":1,"radius":{"kind":"pi"}})", R"(field "centre")"},
      {R"({"kind":"circle","centre":"C","radius":"r"})", R"(field "radius")"},
      {R"({"kind":"segment","first":"A","second":null})", R"(field "second")"},
      {R"({"kind":"rotation","object":"S","centre":"O","angle":{"id":"t"}})", R"(missing field "kind")"},
      {R"({"kind":"dilation","object":"S","centre":"O","factor":{"kind":"rational"}})", R"(missing field "value")"},
      {R"(["rotation","S",3,{"kind":"pi"}])", "element 1"},
  };
  // Only a part of the message is compared, so wording around it may change, while the named
  // field, tag or count must remain.
  for (const Row& row : rows) {
    const auto got = Constructor::read(parsed(row.text));
    // This has to be an assertion, since the next line reads error(), which exists only on a
    // refusal.
    ASSERT_FALSE(got) << row.text;
    EXPECT_NE(got.error().message.find(row.says), std::string::npos) << row.text << ": " << got.error().message;
  }
}

// A figure is tagged with "kind" like a constructor but holds computed points instead of names. A
// line's second point is written as "direction" and a vector's as "end", so the same pair gives
// different keys. The two set figures have nothing but their kind.
TEST(GeometryRecords, FiguresAndPointsWriteEveryKind) {
  const Point origin{num("0"), num("0")};
  const Point p{num("1", "2"), sym("t")};
  const std::string O = R"({"x":{"kind":"rational","value":{"denominator":"1","numerator":"0"}},"y":{"kind":"rational","value":{"denominator":"1","numerator":"0"}}})";
  const std::string P = R"({"x":)" + HALF + R"(,"y":)" + T + "}";
  struct Row {
    Figure figure;
    std::string text;
  };
  const std::vector<Row> rows = {
      {figure::Point{p}, R"({"kind":"point","point":)" + P + "}"},
      {figure::Vector{origin, p}, R"({"end":)" + P + R"(,"kind":"vector","origin":)" + O + "}"},
      {figure::Line{origin, p}, R"({"direction":)" + P + R"(,"kind":"line","origin":)" + O + "}"},
      {figure::Segment{p, origin}, R"({"end":)" + O + R"(,"kind":"segment","start":)" + P + "}"},
      {figure::Circle{p, num("0"), true},
       R"({"centre":)" + P +
           R"(,"degenerate":true,"kind":"circle","radius":{"kind":"rational","value":{"denominator":"1","numerator":"0"}}})"},
      {figure::Circle{p, num("2"), false},
       R"({"centre":)" + P + R"(,"degenerate":false,"kind":"circle","radius":)" + TWO + "}"},
      {figure::FunctionCurve{"item-f"}, R"({"function":"item-f","kind":"functionCurve"})"},
      {figure::CoincidentSet{}, R"({"kind":"coincidentSet"})"},
      {figure::EmptySet{}, R"({"kind":"emptySet"})"},
  };
  // The text is checked first, then the figure is rebuilt from its JSON value and must equal the
  // one it came from.
  for (const Row& row : rows) {
    EXPECT_EQ(written(row.figure), row.text);
    EXPECT_EQ(json::from_value<Figure>(json::to_value(row.figure)).value(), row.figure) << row.text;
  }
  // A bare Point has no "kind"; the figure of that name wraps it under the key "point".
  EXPECT_EQ(written(p), P);
}

// Optional members keep their key and are written as null when empty, so a consumer can rely on
// the same set of keys for each result.
TEST(GeometryRecords, ObjectsAndResultsWriteEveryKeyAbsentOnesAsNull) {
  const std::vector<Object> objects = {
      {"a", "A", Constructor::FreePoint{num("2"), num("1", "2")}},
      {"k", "Circle k", Constructor::Circle{"a", sym("t")}},
  };
  // The array keeps the order of the vector, while keys inside each object are sorted, which puts
  // "constructor" ahead of "id".
  EXPECT_EQ(written(objects),
            R"([{"constructor":{"kind":"freePoint","x":)" + TWO + R"(,"y":)" + HALF +
                R"(},"id":"a","label":"A"},{"constructor":{"centre":"a","kind":"circle","radius":)" + T +
                R"(},"id":"k","label":"Circle k"}])");

  // A failed result has a diagnostic and no value; the next one is the reverse, so between them
  // both optionals are seen empty and filled.
  const ObjectResult failed{"k",
                            "Circle k",
                            ObjectStatus::Invalid,
                            std::nullopt,
                            Diagnostic::from(MathError{"invalid_radius", "A circle's radius must be nonnegative."}),
                            {"a"}};
  EXPECT_EQ(written(failed),
            R"({"dependencies":["a"],"diagnostic":{"code":"invalid_radius","message":"A circle's radius must be nonnegative."},"id":"k","label":"Circle k","status":"invalid","value":null})");

  // The dependency "l" is listed twice on purpose: duplicates must survive writing and not be
  // merged.
  const ObjectResult found{"s", "s", ObjectStatus::Coincident, Figure{figure::CoincidentSet{}}, std::nullopt, {"l", "l"}};
  EXPECT_EQ(written(found),
            R"({"dependencies":["l","l"],"diagnostic":null,"id":"s","label":"s","status":"coincident","value":{"kind":"coincidentSet"}})");
  EXPECT_EQ(written(std::vector<ObjectResult>{found, failed}),
            "[" + written(found) + "," + written(failed) + "]");
  EXPECT_EQ(written(std::optional<Diagnostic>{}), "null");

  // The words follow the numeric order of ObjectStatus, because the loop casts the index to the
  // enum: 0 must give "defined" and 7 "unavailable". Reordering the enumerators, or inserting one
  // among them, breaks this table.
  const std::vector<std::string_view> words = {"defined", "degenerate", "coincident", "absent",
                                               "missingInput", "invalid", "undefined", "unavailable"};
  for (std::size_t i = 0; i < words.size(); ++i) {
    ObjectResult r{"x", "x", static_cast<ObjectStatus>(i), std::nullopt, std::nullopt, {}};
    EXPECT_EQ(json::to_value(r)["status"], words[i]);
  }
}

}  // namespace
}  // namespace lumaro::geometry
