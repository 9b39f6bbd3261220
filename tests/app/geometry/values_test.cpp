/*
 * Checks which values the symbols of a group and the parameters of a construction end up with, and
 * how the group of a function item is read. Each test builds a notebook in memory, often altering
 * its records through references, and evaluates against its snapshot. Results and errors are both
 * flattened to text, so one comparison covers either outcome. The first test works on a group
 * alone; the second lays a construction's parameters over the group's values.
 */
#include "app/foundation/geometry/values.hpp"

#include <gtest/gtest.h>

#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry {
namespace {

using namespace testing;
namespace ct = connected::testing;

// The stored form of a value known to within 1/10. Cases read it back through from_value to build
// the text they expect.
json::Value approximate(std::int64_t value) {
  return json::Value{{"kind", "approximate"},
                     {"value", ct::rational(value)},
                     {"precision", {{"numerator", "1"}, {"denominator", "10"}}}};
}

// Entries follow the map's own order, and each ends in a semicolon. An empty map gives an empty
// string, so "" in a case means success without values.
std::string shown(const app::Result<GroupValues>& values) {
  if (!values) return values.error().code + " " + values.error().message;
  std::string out;
  for (const auto& [key, value] : *values) out += key + "=" + json::to_text(value) + ";";
  return out;
}

std::string r(std::int64_t n) { return json::to_text(FExpr::rational(n, 1)) ; }

TEST(GeometryValues, GivenValuesAndDefinitions) {
  using ct::add;
  using ct::define;
  using ct::num;
  using ct::sym;
  struct Case {
    std::string name;
    std::function<void(Notebook&)> build;
    std::string expected;
  } cases[] = {
      {"no members, no given values", [](Notebook&) {}, ""},
      {"given values, later replaces earlier, expressions evaluated",
       [](Notebook& b) {
         // "a" is given as 2 and then 5, and 5 remains; "b" is given as 1 + 2 and comes out as 3.
         b.give("a", ct::rational(2));
         b.give("a", ct::rational(5));
         b.give("b", json::to_value(FExpr::plus(n(1), n(2))));
       },
       "g:a=" + r(5) + ";g:b=" + r(3) + ";"},
      {"an approximate given value is kept as read",
       [](Notebook& b) { b.give("a", approximate(2)); }, "g:a=" + json::to_text(*json::from_value<FExpr>(approximate(2))) + ";"},
      {"definitions in reverse order settle one per pass",
       [](Notebook& b) {
         // Each line needs the one after it: the first pass settles only c = 1, the second b = 2,
         // the third a = 3.
         b.line("l1", define("a", add({sym("b"), num(1)})));
         b.line("l2", define("b", add({sym("c"), num(1)})));
         b.line("l3", define("c", num(1)));
       },
       "g:a=" + r(3) + ";g:b=" + r(2) + ";g:c=" + r(1) + ";"},
      {"a circle of definitions stays absent",
       [](Notebook& b) {
         // a and b wait for each other and are left out without an error, and c still gets its 4.
         b.line("l1", define("a", sym("b")));
         b.line("l2", define("b", sym("a")));
         b.line("l3", define("c", num(4)));
       },
       "g:c=" + r(4) + ";"},
      {"a given value wins over a definition; the earlier definition wins",
       [](Notebook& b) {
         // The given 9 keeps l1 from setting a to 1, and l2 sets b to 2 before l3 can make it 3.
         b.give("a", ct::rational(9));
         b.line("l1", define("a", num(1)));
         b.line("l2", define("b", num(2)));
         b.line("l3", define("b", num(3)));
       },
       "g:a=" + r(9) + ";g:b=" + r(2) + ";"},
      {"an approximate definition settles unevaluated once its symbols have values",
       [](Notebook& b) {
         // With m approximate, the sum stays a tree, (0 + m) + 1, where 0 is the start of the sum.
         // "zz" has no value, so c is absent.
         b.give("m", approximate(2));
         b.line("l1", define("a", add({sym("m"), num(1)})));
         b.line("l2", define("c", add({sym("m"), sym("zz")})));
       },
       "g:a=" + json::to_text(FExpr::plus(FExpr::plus(FExpr::zero(), *json::from_value<FExpr>(approximate(2))), n(1))) +
           ";g:m=" + json::to_text(*json::from_value<FExpr>(approximate(2))) + ";"},
      {"a member that is no connected line is skipped",
       [](Notebook& b) {
         b.line("l1", define("a", num(1)));
         // The line stays listed but now has the function family, so its definition of a is not
         // read.
         b.item("l1").meaning = json::Value{{"family", function_family()}};
       },
       ""},
      {"a definition the step checker alone reads is refused",
       [](Notebook& b) { b.line("l1", define("a", scalar::Expr::Root{num(4)})); },
       "invalid_request A square root is read by the step checker only."},
      {"a given value of neither form",
       [](Notebook& b) { b.give("a", "seven"); }, "invalid_data The notebook command or stored record is invalid."},
      {"a given value without symbol",
       [](Notebook& b) { b.context().given_values.push_back(json::Value{{"value", ct::rational(1)}}); },
       "invalid_request Missing symbolId."},
      {"a group without its context",
       [](Notebook& b) { b.context().scope_id = "other"; }, "invalid_request The group context is unavailable."},
      {"an exact given value that is undefined",
       [](Notebook& b) { b.give("a", json::to_value(FExpr::over(n(1), n(0)))); },
       "undefined_expression Division by zero is undefined."},
  };
  for (const Case& c : cases) {
    Notebook book;
    c.build(book);
    auto budget = testing::budget();
    EXPECT_EQ(shown(scope_values(book.snapshot, book.scope().reference(), budget)), c.expected) << c.name;
  }
  Notebook book;
  auto budget = testing::budget();
  // The group "g" exists, but not in the version "old": the lookup needs both to match.
  EXPECT_EQ(shown(scope_values(book.snapshot, ScopeRef{"g", "old"}, budget)),
            "invalid_request This algebra group version is unavailable.");
}

TEST(GeometryValues, ConstructionValuesAndFunctionScope) {
  Notebook book;
  book.give("a", ct::rational(1));
  book.construction("k");
  book.parameter("k", "t", n(3));
  // A parameter without a current value gives no entry, so "u" is missing from the result below.
  book.parameter("k", "u", std::nullopt);
  Construction& k = book.find("k");
  k.parameters.push_back(Parameter{"g:a", "a", functions::domain::RealDomain::all()});
  k.current_values["g:a"] = n(7);      // a parameter whose id is a group symbol replaces it
  k.current_values["stray"] = n(8);    // a key that names no parameter is ignored
  auto budget = testing::budget();
  // The group's a = 1 is replaced by 7, t keeps its 3 under the construction's own prefix, and u
  // and "stray" leave no trace.
  EXPECT_EQ(shown(values(book.snapshot, k, budget)), "g:a=" + r(7) + ";k:parameter:t=" + r(3) + ";");

  book.function("f", "f", s("x"));
  EXPECT_EQ(*function_scope(book.item("f")), book.scope().reference());
  // The edits through this reference build on each other: a null group, then no group, then no
  // meaning. The reset has to come last, since the earlier ones reach into the meaning.
  Item& f = book.item("f");
  (*f.meaning)["payload"]["scopeRef"] = nullptr;
  EXPECT_EQ(function_scope(f).error().code, "invalid_data");
  (*f.meaning)["payload"].erase("scopeRef");
  EXPECT_EQ(function_scope(f).error().code, "invalid_data");
  f.meaning.reset();
  EXPECT_EQ(function_scope(f).error().message, "Interpret the function.");
}

}  // namespace
}  // namespace lumaro::foundation::geometry
