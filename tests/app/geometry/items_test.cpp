/*
 * Pins down how stored notebook records are read back into typed values. An item's family decides
 * whether it counts as a function or as geometry, its payload yields a specification, a
 * measurement or a construction reference, and a construction's member list becomes a row of
 * objects. The last test covers the conversion of scalar expressions into function expressions.
 * Most cases build a valid record first and then damage one part of its JSON, so the expected code
 * or message belongs to that one fault.
 */
#include "app/foundation/geometry/items.hpp"

#include <gtest/gtest.h>

#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry {
namespace {

using namespace testing;
namespace ct = connected::testing;

// Makes a bare item outside any notebook. The optional is moved in as it is, so an item with no
// meaning at all stays distinct from one whose meaning is odd JSON such as an array.
Item with_meaning(std::optional<json::Value> meaning) {
  Item item;
  item.id = "fv";
  item.item_id = "f";
  item.meaning = std::move(meaning);
  return item;
}

// The family must match as a complete value: key order is irrelevant, but one extra key is enough
// to fail. Version 3.0 is refused where the integer 3 is accepted, so plain numeric equality would
// not satisfy these rows.
TEST(GeometryItems, FamiliesAreWholeValues) {
  const auto parsed = [](std::string_view text) { return *json::parse(text); };
  struct Case {
    std::optional<json::Value> meaning;
    bool function;
    bool geometry;
  } cases[] = {
      {parsed(R"({"family":{"id":"scalar-v1","version":3},"payload":{}})"), true, false},
      {parsed(R"({"family":{"version":3,"id":"scalar-v1"}})"), true, false},
      {parsed(R"({"family":{"id":"plane-geometry-v1","version":1}})"), false, true},
      {parsed(R"({"family":{"id":"scalar-v1","version":3.0}})"), false, false},
      {parsed(R"({"family":{"id":"scalar-v1","version":2}})"), false, false},
      {parsed(R"({"family":{"id":"scalar-v1","version":3,"extra":true}})"), false, false},
      {parsed(R"({"payload":{}})"), false, false},
      {parsed(R"([1])"), false, false},
      {std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    const Item item = with_meaning(c.meaning);
    EXPECT_EQ(is_function(item), c.function) << (c.meaning ? c.meaning->dump() : "none");
    EXPECT_EQ(is_geometry(item), c.geometry) << (c.meaning ? c.meaning->dump() : "none");
  }
}

TEST(GeometryItems, SpecificationAndMeasurement) {
  Notebook book;
  book.function("f", "f", s("f:argument:x"));
  const Item& f = book.item("f");
  ASSERT_TRUE(specification(f));
  EXPECT_EQ(specification(f)->name, "f");
  // Two layers are read here: the outer result succeeded, and the optional inside it is empty.
  // Having no measurement is a valid answer, not an error.
  EXPECT_EQ(*measurement(f), std::nullopt);  // "measurement": null

  EXPECT_EQ(specification(with_meaning(std::nullopt)).error().message, "Choose a real function specification.");
  EXPECT_EQ(measurement(with_meaning(std::nullopt)).error().message, "Interpret the function.");
  // One payload, two outcomes: a name alone is too little for a specification, yet the missing
  // measurement key is still read successfully as none.
  const Item plain = with_meaning(json::Value{{"family", function_family()}, {"payload", {{"name", "f"}}}});
  EXPECT_EQ(specification(plain).error().code, "invalid_data");
  EXPECT_EQ(*measurement(plain), std::nullopt);  // absent
  // Once a measurement object is present it has to be complete; a selector alone is an error and
  // does not fall back to none.
  const Item broken =
      with_meaning(json::Value{{"family", function_family()}, {"payload", {{"measurement", {{"selector", "x"}}}}}});
  EXPECT_EQ(measurement(broken).error().code, "invalid_data");

  Measurement measured{ConstructionRef{"k", "kv"}, ItemRef{"a", "av"}, "x", "k:parameter:t", std::nullopt};
  Item& item = book.item("f");
  (*item.meaning)["payload"]["measurement"] = measured.to_value();
  // The record written by to_value must read back equal, including the empty last field.
  EXPECT_EQ(*measurement(item), measured);
}

TEST(GeometryItems, ConstructionLookup) {
  Notebook book;
  book.construction("k");
  const auto found = [&](const json::Value& payload) -> std::string {
    auto c = construction(book.snapshot, payload);
    return c ? (*c)->id : c.error().code + " " + c.error().message;
  };
  // The reference may sit under constructionRef or be the payload itself; both forms lead to the
  // same version.
  EXPECT_EQ(found(json::Value{{"constructionRef", {{"constructionId", "k"}, {"versionId", "kv"}}}}), "kv");
  EXPECT_EQ(found(json::Value{{"constructionId", "k"}, {"versionId", "kv"}}), "kv");
  // A well-formed reference to an unrecorded version is a bad request, while a reference that is
  // null or lacks its version is bad data.
  EXPECT_EQ(found(json::Value{{"constructionId", "k"}, {"versionId", "old"}}),
            "invalid_request Choose a recorded construction version.");
  EXPECT_EQ(found(json::Value{{"constructionRef", nullptr}}),
            "invalid_data The notebook command or stored record is invalid.");
  EXPECT_EQ(found(json::Value{{"constructionId", "k"}}), "invalid_data The notebook command or stored record is invalid.");
}

TEST(GeometryItems, ObjectsOfAConstruction) {
  Notebook book;
  book.construction("k");
  book.construction("m");
  book.object("k", "A", point(n(1), n(2)));
  book.object("k", "B", point(n(3), n(4)));
  auto built = objects(book.snapshot, book.find("k"));
  ASSERT_TRUE(built) << built.error().message;
  // Objects come out in member order, so A is at index 0 and B at index 1; the later label check
  // relies on this.
  ASSERT_EQ(built->size(), 2u);
  EXPECT_EQ((*built)[1].id, "B");
  EXPECT_EQ((*built)[1].label, "B");
  EXPECT_EQ((*built)[1].constructor, point(n(3), n(4)));

  // A number as label gives the authored text.
  Item& a = book.item("A");
  (*a.meaning)["payload"]["label"] = 7;
  a.authored_text = "A = (1, 2)";
  EXPECT_EQ((*objects(book.snapshot, book.find("k")))[0].label, "A = (1, 2)");

  // An object of another construction listed as a member.
  book.object("m", "C", point(n(0), n(0)));
  book.find("k").members.push_back(ItemRef{"C", "Cv"});
  EXPECT_EQ(objects(book.snapshot, book.find("k")).error().message, "The construction contains an invalid member.");
  // The foreign member is taken out again, otherwise it could still cause the refusals expected
  // below.
  book.find("k").members.pop_back();

  // An unreadable constructor, and a member version that is absent.
  (*book.item("B").meaning)["payload"]["constructor"] = {{"kind", "nothing"}};
  EXPECT_EQ(objects(book.snapshot, book.find("k")).error().code, "invalid_data");
  // Replacing the whole list also drops B with its unreadable constructor, so the stale_item code
  // can only come from A's unknown version.
  book.find("k").members = {ItemRef{"A", "gone"}};
  EXPECT_EQ(objects(book.snapshot, book.find("k")).error().code, "stale_item");
  book.find("k").members.clear();
  // A construction without members succeeds with an empty list.
  EXPECT_TRUE(objects(book.snapshot, book.find("k"))->empty());
}

// Sums are folded from the left starting at zero, so x + 1 becomes (0 + x) + 1, but a sum or
// product of one term returns that term bare. An empty sum gives zero and an empty product gives
// one. A called name gains the group prefix, f becoming g:f, while a symbol that already reads g:x
// is kept.
TEST(GeometryItems, FromScalar) {
  using ct::add;
  using ct::num;
  using SE = scalar::Expr;
  const SE x = SE::Symbol{"g:x"};
  const auto one_x = FExpr::symbol("g:x");
  struct Case {
    SE in;
    std::string out;  // the converted tree's text, or the refusal message
  } cases[] = {
      {add({x}), json::to_text(one_x)},
      {add({}), json::to_text(FExpr::zero())},
      {SE::Multiply{{}}, json::to_text(FExpr::one())},
      {SE::Multiply{{x}}, json::to_text(one_x)},
      {add({x, num(1)}), json::to_text(FExpr::plus(FExpr::plus(FExpr::zero(), one_x), n(1)))},
      {SE::Negate{num(2)}, json::to_text(FExpr::negative(n(2)))},
      {ct::divide(x, num(3)), json::to_text(FExpr::over(one_x, n(3)))},
      {ct::power(x, -2), json::to_text(FExpr::pow(one_x, -2))},
      {ct::call("f", add({x, num(1)})),
       json::to_text(fcall("g:f", FExpr::plus(FExpr::plus(FExpr::zero(), one_x), n(1))))},
      {SE::Multiply{{x, SE::Root{num(2)}}}, "A square root is read by the step checker only."},
      {SE::Common{true, {num(2)}}, "mmc and mdc are read by the step checker only."},
      {SE::Absolute{x}, "An absolute value is read by the step checker only."},
      {SE::Trig{"sen", x}, "A function of an angle is read by the step checker only."},
      {SE::Constant{"pi"}, "This notation is read by the step checker only."},
      {SE::Factorial{num(3)}, "This notation is read by the step checker only."},
      // The numerator's refusal comes first.
      {ct::divide(SE::Absolute{x}, SE::Root{x}), "An absolute value is read by the step checker only."},
  };
  // Each row holds either a converted tree's text or a refusal message in the same field, so one
  // comparison serves both. A refusal nested inside a product or quotient must surface as the
  // result of the whole conversion.
  for (const Case& c : cases) {
    auto converted = from_scalar(c.in);
    EXPECT_EQ(converted ? json::to_text(*converted) : converted.error().message, c.out) << c.out;
    if (!converted) {
      EXPECT_EQ(converted.error().code, "invalid_request");
    }
  }
}

}  // namespace
}  // namespace lumaro::foundation::geometry
