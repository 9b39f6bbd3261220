// The functions-and-geometry operations as the page meets them: the readers of
// exact inputs, domains and bounds, value records, construction evaluation
// and its rendering, function curves, the operation envelope and the read
// models, and read models computed again on a restored captured view.
#include <gtest/gtest.h>

#include "app/foundation/geometry/operations.hpp"
#include "app/foundation/records/geometry/parts.hpp"
#include "core/functions/parser.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry {
namespace {

using namespace testing;
namespace ct = connected::testing;
using lumaro::geometry::Constructor;

// The result is dereferenced unchecked, so the text must be one that parses.
FExpr parsed(const std::string& text) { return *functions::parser::parse(text); }
// Version ids follow the fixture's habit of adding "v" to the item's id, so "f" gives "fv". A test
// that wants another version has to write the reference out itself.
json::Value item_ref(const std::string& item) { return json::Value{{"itemId", item}, {"versionId", item + "v"}}; }
json::Value construction_ref(const std::string& id) {
  return json::Value{{"constructionId", id}, {"versionId", id + "v"}};
}

// Code and message are joined by one space, so a test can compare the whole text or cut off the
// code with substr.
std::string failure(const app::Result<json::Value>& answer) {
  return answer ? std::string("ok") : answer.error().code + " " + answer.error().message;
}

TEST(GeometryInputs, ExactDomainAndBounds) {
  auto budget = testing::budget();
  // Text is parsed and folded to a single number, here 1.
  EXPECT_EQ(*operations::exact("1/2 + 1/2", budget), n(1));
  // A stored expression with a measurement comes back unchanged: the sum is not worked out, so the
  // uncertainty is not lost.
  const FExpr measured = parsed("approx(0.5, 0.01) + 1");
  EXPECT_EQ(*operations::exact(json::to_value(measured), budget), measured);
  EXPECT_EQ(operations::exact(nullptr, budget).error().code, "invalid_data");
  // A text of 9,000 digits is refused for its length, with another code than a tree that is too
  // large.
  EXPECT_EQ(operations::exact(std::string(9000, '1'), budget).error().code, "input_limit");
  FExpr big = n(1);
  // Seventy different symbols are added to 1, so no terms can be combined and the tree really
  // grows past the limit.
  for (int i = 0; i < 70; ++i) big = FExpr::plus(std::move(big), s("y" + std::to_string(i)));
  EXPECT_EQ(operations::exact(json::to_value(big), budget).error().code, "expression_limit");

  EXPECT_TRUE(operations::real_domain("[-pi/2, pi/2]", budget));
  EXPECT_EQ(operations::real_domain(nullptr, budget).error().code, "invalid_data");
  // The record is well formed but runs from 1 down to 0, so it fails as a domain and not as data.
  EXPECT_EQ(operations::real_domain(json::to_value(functions::domain::RealDomain::interval(n(1), n(0), true, true)), budget)
                .error()
                .code,
            "invalid_domain");

  // Without a bounds key the default window is used.
  EXPECT_EQ(*operations::bounds(json::Value::object()), (std::array<double, 4>{-6, 6, -4, 4}));
  // The first pair is reversed and still comes back as given: the reader checks the shape, not the
  // order.
  EXPECT_EQ(*operations::bounds(json::Value{{"bounds", {6, -6, -4, 4}}}), (std::array<double, 4>{6, -6, -4, 4}));
  // A null under the key is refused, unlike a missing key. Three numbers, or a text among four
  // values, are refused as well.
  for (const json::Value& wrong : {json::Value(nullptr), json::Value{1, 2, 3}, json::Value{"a", 1, 2, 3}})
    EXPECT_EQ(operations::bounds(json::Value{{"bounds", wrong}}).error().code, "invalid_data") << wrong.dump();
}

TEST(GeometryInputs, ResultLimitIsInclusive) {
  // Written as JSON, a text of plain letters gains two quotes. So kMaxResultBytes - 2 letters land
  // exactly on the limit, and one letter more passes it.
  const json::Value fits(std::string(operations::kMaxResultBytes - 2, 'a'));
  EXPECT_TRUE(operations::checked(fits));
  const json::Value over(std::string(operations::kMaxResultBytes - 1, 'a'));
  EXPECT_EQ(operations::checked(over).error().message, "This result exceeds the 256 KiB response limit.");
}

TEST(GeometryInputs, ValueRecords) {
  auto budget = testing::budget();
  // r(x) = √x on [0, ∞) with the reals as codomain, so 4 lies inside the domain and -1 outside.
  functions::FunctionSpec root;
  root.name = "r";
  root.argument = "r:argument:x";
  root.body = FExpr::call("sqrt", s("r:argument:x"));
  root.domain = functions::domain::RealDomain::interval(n(0), std::nullopt, true, false);
  root.codomain = functions::domain::RealDomain::all();

  // √4 is exactly 2. The record still carries a number for display, and marks it as a rendering so
  // that it is not taken for the exact value.
  json::Value exact = *operations::value_result(root, n(4), {}, budget);
  EXPECT_EQ(exact.at("status"), "exact");
  EXPECT_EQ(exact.at("value").at("exact"), json::to_value(n(2)));
  EXPECT_EQ(exact.at("value").at("approximationKind"), "numerical-rendering");

  // An input outside the domain gives a record and not an error. It keeps the input and a
  // diagnostic, and has no value field.
  json::Value outside = *operations::value_result(root, n(-1), {}, budget);
  EXPECT_EQ(outside.at("status"), "outsideDomain");
  EXPECT_EQ(outside.at("diagnostic").at("code"), "outside_domain");
  EXPECT_EQ(outside.at("input").at("exact"), json::to_value(n(-1)));
  EXPECT_FALSE(outside.contains("value"));

  // The measurement is judged by its centre, -1, and the message says so. Its input record has a
  // single field.
  json::Value nominal_outside = *operations::value_result(root, parsed("approx(-1, 0.1)"), {}, budget);
  EXPECT_EQ(nominal_outside.at("status"), "outsideDomain");
  EXPECT_EQ(nominal_outside.at("diagnostic").at("message"), "The nominal input is outside the declared domain.");
  EXPECT_EQ(nominal_outside.at("input").size(), 1u);

  // A measured shared value sends even an exact input down the approximate path.
  functions::FunctionSpec scaled = root;
  scaled.body = FExpr::times(s("g:a"), s("r:argument:x"));
  // a·x at a = 1 ± 0.1 and x = 2 is computed from the centre: 1·2 = 2, shown with ten decimals
  // behind an approximation sign.
  json::Value approximate = *operations::value_result(scaled, n(2), {{"g:a", parsed("approx(1, 0.1)")}}, budget);
  EXPECT_EQ(approximate.at("status"), "approximate");
  EXPECT_EQ(approximate.at("value").at("latex"), "\\approx 2.0000000000");
  EXPECT_EQ(approximate.at("input").at("approximation"), 2.0);

  // Unavailable numbers show as null; a spent budget ends the record.
  EXPECT_TRUE(operations::display(FExpr::over(n(1), n(0))).at("approximation").is_null());
  auto spent = testing::budget();
  spent.cancel->store(true);
  EXPECT_EQ(operations::value_result(scaled, n(2), {{"g:a", parsed("approx(1, 0.1)")}}, spent).error().code, "canceled");
}

TEST(GeometryEvaluation, NominalConstructionsAndRendering) {
  auto budget = testing::budget();
  // A depends on a shared value, B on constants only, and C on a symbol that is given no value.
  const std::vector<lumaro::geometry::Object> objects = {
      {"A", "A", point(s("g:a"), n(0))}, {"B", "B", point(n(1), n(1))}, {"C", "C", point(s("g:missing"), n(0))}};
  auto exact = *operations::construction_evaluation(objects, {{"g:a", n(2)}}, {}, budget);
  EXPECT_FALSE(exact.approximate);
  // With the flag false, tagging adds nothing: the output is the plain JSON of the results.
  EXPECT_EQ(*operations::tag_evaluation(exact.results, false), json::to_value(exact.results));

  // The figures are computed at the centre of the measurement, so A lies at x = 2. Tagging then
  // moves each computed figure to nominalValue and sets value to null, so a reader cannot mistake
  // it for an exact one.
  auto nominal = *operations::construction_evaluation(objects, {{"g:a", parsed("approx(2, 0.1)")}}, {}, budget);
  ASSERT_TRUE(nominal.approximate);
  const json::Value tagged = *operations::tag_evaluation(nominal.results, true);
  for (int i : {0, 1}) {  // B does not depend on the measurement, and is nominal all the same
    EXPECT_TRUE(tagged[i].at("value").is_null());
    EXPECT_EQ(tagged[i].at("status"), "approximate");
    EXPECT_EQ(tagged[i].at("diagnostic").at("code"), "approximate_inputs");
    EXPECT_EQ(tagged[i].at("nominalValue").at("kind"), "point");
  }
  // C has no figure to move, so it keeps its own status and gets no nominalValue.
  EXPECT_EQ(tagged[2].at("status"), "missingInput");
  EXPECT_FALSE(tagged[2].contains("nominalValue"));
  EXPECT_EQ(tagged[0].at("nominalValue").at("point").at("x"), json::to_value(n(2)));

  // A measurement only inside a followed function's body makes it nominal too.
  functions::FunctionSpec f;
  f.name = "f";
  f.argument = "f:argument:x";
  f.body = FExpr::plus(s("f:argument:x"), parsed("approx(1, 0.1)"));
  f.domain = functions::domain::RealDomain::all();
  f.codomain = f.domain;
  // The shared value is exact here and the objects are three points that do not use f. Having f
  // among the functions is enough to make the evaluation approximate.
  EXPECT_TRUE(operations::construction_evaluation(objects, {{"g:a", n(2)}}, {{"f", f}}, budget)->approximate);

  // Rendering turns exact coordinates into plain numbers, so A at (2, 0) becomes 2.0 and 0.0.
  const json::Value rendered = *operations::rendering(exact.results);
  EXPECT_EQ(rendered[0].at("value"), (json::Value{{"kind", "point"}, {"point", {{"x", 2.0}, {"y", 0.0}}}}));
  // 1/0 has no number to show and becomes null instead of failing.
  EXPECT_EQ(operations::render::convert(json::to_value(FExpr::over(n(1), n(0)))), nullptr);
  // Conversion walks through a record and replaces the expressions inside it. The kind, and a list
  // mixing a number and a text, pass unchanged.
  EXPECT_EQ(operations::render::convert(json::Value{{"kind", "segment"}, {"from", json::to_value(n(1))}, {"n", {1, "a"}}}),
            (json::Value{{"kind", "segment"}, {"from", 1.0}, {"n", {1, "a"}}}));
}

// A construction "k" with a parameter t = 1, the points P (t, 0) and Q (1, 1),
// the line PQ, the circle about P through radius 1, the curve of f(x) = x² and
// a function m measuring P's x.
struct Operations : ::testing::Test {
  Notebook book;
  algebra::Budget budget = testing::budget();
  // The function f is created before the curve G, which needs the reference that call returns. The
  // function m comes last, after the construction and the point P that its measurement names.
  void SetUp() override {
    book.construction("k");
    book.parameter("k", "t", n(1));
    const ItemRef f = book.function("f", "f", FExpr::pow(s("f:argument:x"), 2));
    book.object("k", "P", point(s("k:parameter:t"), n(0)));
    book.object("k", "Q", point(n(1), n(1)));
    book.object("k", "L", Constructor::Line{"P", "Q"});
    book.object("k", "O", Constructor::Circle{"P", n(1)});
    book.object("k", "G", Constructor::FunctionCurve{"f"}, f);
    // The body given is 0, but it is not what the read model shows. P's x is t, and t is the
    // measurement's argument, so the specification reads m(x) = x.
    book.function("m", "m", n(0), Measurement{book.find("k").reference(), ItemRef{"P", "Pv"}, "x", "k:parameter:t", std::nullopt});
  }
  // The default for more is null, which is turned into an object before keys are set. Item and
  // operation are written last and win over the same keys in more.
  app::Result<json::Value> on_function(const std::string& item, const std::string& operation, json::Value more = {}) {
    json::Value payload = more.is_object() ? more : json::Value::object();
    payload["item"] = item_ref(item);
    payload["operation"] = operation;
    return operations::operation(book.snapshot, payload, budget);
  }
  // Names the construction where on_function names an item; that is what sends the request to the
  // construction operations.
  app::Result<json::Value> on_construction(const std::string& operation, json::Value more = {}) {
    json::Value payload = more.is_object() ? more : json::Value::object();
    payload["constructionRef"] = construction_ref("k");
    payload["operation"] = operation;
    return operations::operation(book.snapshot, payload, budget);
  }
};

TEST_F(Operations, FunctionEnvelopes) {
  // The profile and requestId sent here do not appear among the arguments, while the unknown key
  // "extra" does. The envelope's profile is its own and not the "p" from the request.
  const json::Value evaluated = *on_function("f", "evaluate", {{"input", "3"}, {"profile", "p"}, {"requestId", "r"}, {"extra", 1}});
  EXPECT_EQ(evaluated.at("status"), "established");
  EXPECT_EQ(evaluated.at("resultKind"), "exact");
  EXPECT_EQ(evaluated.at("result").at("value").at("exact"), json::to_value(n(9)));
  EXPECT_EQ(evaluated.at("arguments"), (json::Value{{"extra", 1}, {"input", "3"}}));
  EXPECT_EQ(evaluated.at("family"), function_family());
  EXPECT_EQ(evaluated.at("profile"), (json::Value{{"id", "real-functions-v1"}, {"version", 1}}));
  EXPECT_EQ(evaluated.at("procedure"), (json::Value{{"id", "evaluate"}, {"version", 1}}));
  // The envelope's inputs are the same capture that can be taken separately for this item.
  EXPECT_EQ(evaluated.at("inputs"), *operations::capture(book.snapshot, json::Value{{"item", item_ref("f")}}, budget));

  // "range" gives the same result as "analyse".
  EXPECT_EQ(on_function("f", "range")->at("result"), on_function("f", "analyse")->at("result"));
  EXPECT_EQ(on_function("f", "analyse")->at("operation"), "analyse");
  // No bounds are sent, so the plot uses the default window. A plot is approximate even for an
  // exact function.
  const json::Value plot = *on_function("f", "plot");
  EXPECT_EQ(plot.at("status"), "approximate");
  EXPECT_EQ(plot.at("result").at("bounds"), (json::Value{-6.0, 6.0, -4.0, 4.0}));

  // An empty table is a valid, established answer and not a missing input.
  const json::Value none = *on_function("f", "table", {{"rows", json::Value::array()}});
  EXPECT_EQ(none.at("result"), (json::Value{{"rows", json::Value::array()}}));
  EXPECT_EQ(none.at("status"), "established");
  // Thirty-two rows are still accepted; the next check shows the thirty-third being refused.
  EXPECT_TRUE(on_function("f", "table", {{"rows", json::Value(std::vector<std::string>(32, "1"))}}));
  EXPECT_EQ(failure(on_function("f", "table", {{"rows", json::Value(std::vector<std::string>(33, "1"))}})),
            "invalid_request Use at most 32 table rows.");
  for (const json::Value& rows : {json::Value::object(), json::Value("1")})
    EXPECT_EQ(failure(on_function("f", "table", {{"rows", rows}})), "invalid_request Enter the table's exact inputs.");
  // One measured row makes the whole table approximate, although the row for 1 is exact.
  EXPECT_EQ(on_function("f", "table", {{"rows", {"1", "approx(2, 0.1)"}}})->at("resultKind"), "approximate");
  EXPECT_EQ(failure(on_function("f", "table", {{"rows", {"1", nullptr}}})),
            "invalid_data The notebook command or stored record is invalid.");

  // x² is not injective on R: the inverse is refused, "yes" reads as false.
  EXPECT_EQ(failure(on_function("f", "inverse", {{"ontoDeclaredCodomain", "yes"}})).substr(0, 19), "inverse_unavailable");
  // h(x) = 2x + 1 takes each value once, so its inverse exists even with the onto flag read as
  // false.
  book.function("h", "h", FExpr::plus(FExpr::times(n(2), s("h:argument:x")), n(1)));
  const json::Value inverse = *on_function("h", "inverse", {{"ontoDeclaredCodomain", "yes"}});
  EXPECT_EQ(inverse.at("result").at("specification").at("name"), "h_inverse");

  // x² = 4 has the roots -2 and 2 in this window, and -2 is listed first.
  const json::Value roots = *on_function("f", "levelRoots", {{"level", "4"}, {"window", "[-10, 10]"}});
  EXPECT_EQ(roots.at("status"), "established");
  ASSERT_EQ(roots.at("result").at("formattedValues").size(), 2u);
  EXPECT_EQ(roots.at("result").at("formattedValues")[0].at("latex"), "-2");
  // The window has no default: without it the request is refused as invalid data.
  EXPECT_EQ(failure(on_function("f", "levelRoots", {{"level", "4"}})),
            "invalid_data The notebook command or stored record is invalid.");

  // "measure" belongs to constructions, so it is no function operation. Names also match by case,
  // as "Plot" shows.
  EXPECT_EQ(failure(on_function("f", "measure")), "invalid_request Choose a function operation.");
  EXPECT_EQ(failure(on_function("f", "Plot")), "invalid_request Choose a function operation.");
  EXPECT_EQ(failure(operations::operation(book.snapshot, json::Value{{"item", item_ref("f")}}, budget)),
            "invalid_request Missing operation.");
}

// Given the length of the inputs' text, the envelope's size check counts the
// rest and adds it: the same envelopes and the same refusals as counting it
// all, at the bound and one byte past it.
TEST_F(Operations, TheSizeCheckTakesTheInputsTextLengthWhenGiven) {
  const json::Value payload = {{"item", item_ref("f")}, {"operation", "evaluate"}, {"input", "3"}};
  const json::Value inputs = *operations::capture(book.snapshot, payload, budget);
  // Runs the operation once without the length and once with it, and expects the same outcome. The
  // envelopes are compared only when both runs succeed, because a failed result holds nothing to
  // write. The text of the counted run is returned for the caller to check.
  const auto both = [&](const json::Value& given) {
    auto counted = operations::operation(book.snapshot, payload, budget, given);
    // The length has to be that of the inputs as json::write puts them, since it stands in for
    // counting them.
    auto known = operations::operation(book.snapshot, payload, budget, given, json::write(given).size());
    EXPECT_EQ(failure(known), failure(counted));
    if (counted && known) {
      EXPECT_EQ(json::write(*known), json::write(*counted));
    }
    return failure(counted);
  };
  EXPECT_EQ(both(inputs), "ok");
  // Inputs of one long text, sized so that the envelope is exactly at the bound.
  const std::size_t rest = json::write(*operations::operation(book.snapshot, payload, budget, json::Value(""))).size() - 2;
  // The two subtracted on the line above are the quotes of the empty text, so rest is the envelope
  // without its inputs. A text of this length plus its own quotes fills the remaining bytes
  // exactly: rest + 2 + longest = kMaxResultBytes.
  const std::size_t longest = operations::kMaxResultBytes - rest - 2;
  EXPECT_EQ(both(json::Value(std::string(longest, 'a'))), "ok");
  EXPECT_EQ(both(json::Value(std::string(longest + 1, 'a'))),
            "result_limit This result exceeds the 256 KiB response limit.");
  // Here the inputs alone are over the limit, before the rest of the envelope is added.
  EXPECT_EQ(both(json::Value(std::string(operations::kMaxResultBytes + 10, 'a'))),
            "result_limit This result exceeds the 256 KiB response limit.");
}

TEST_F(Operations, NumericalRootsWhenExactRootsAreUnavailable) {
  // x³ + x - 1 has no rational root, and its only real root lies near 0.682. The answer therefore
  // consists of numerical candidates, without formatted exact values.
  book.function("c", "c", FExpr::plus(FExpr::pow(s("c:argument:x"), 3), FExpr::plus(s("c:argument:x"), n(-1))));
  const json::Value roots = *on_function("c", "levelRoots", {{"level", "0"}, {"window", "[-2, 2]"}});
  EXPECT_EQ(roots.at("result").at("kind"), "numericalCandidates");
  EXPECT_EQ(roots.at("resultKind"), "approximate");
  EXPECT_EQ(roots.at("status"), "approximate");
  EXPECT_FALSE(roots.at("result").contains("formattedValues"));
}

TEST_F(Operations, ConstructionEnvelopes) {
  // At t = 1, P's x is 1. The second object is given as a number instead of text and is ignored,
  // since selector x needs one object only.
  const json::Value measured = *on_construction("measure", {{"objectId", "P"}, {"secondObjectId", 3}, {"selector", "x"}});
  EXPECT_EQ(measured.at("result").at("exact"), json::to_value(n(1)));
  EXPECT_EQ(measured.at("status"), "established");
  EXPECT_EQ(measured.at("family"), geometry_family());
  // P is (1, 0) and Q is (1, 1), so the distance is exactly 1.
  const json::Value distance = *on_construction("measure", {{"objectId", "P"}, {"secondObjectId", "Q"}, {"selector", "distance"}});
  EXPECT_EQ(distance.at("result").at("exact"), json::to_value(n(1)));
  // With both names missing from the request, objectId would be reported first; the next check has
  // the object and misses only the selector.
  EXPECT_EQ(failure(on_construction("measure", {{"selector", "x"}})), "invalid_request Missing objectId.");
  EXPECT_EQ(failure(on_construction("measure", {{"objectId", "P"}})), "invalid_request Missing selector.");
  EXPECT_EQ(failure(on_construction("measure", {{"objectId", "nobody"}, {"selector", "x"}})),
            "undefined_geometry This object has no defined figure at these inputs.");

  // The line PQ is x = 1 and the circle has centre (1, 0) and radius 1, so they meet at (1, 1) and
  // (1, -1). Without a branch one point is returned, and asking for "upper" must give a different
  // result.
  const json::Value met = *on_construction("intersect", {{"first", "L"}, {"second", "O"}});
  EXPECT_EQ(met.at("result").at("kind"), "point");
  EXPECT_EQ(met.at("arguments"), (json::Value{{"first", "L"}, {"second", "O"}}));
  EXPECT_NE(met.at("result"), on_construction("intersect", {{"first", "L"}, {"second", "O"}, {"branch", "upper"}})->at("result"));
  EXPECT_EQ(failure(on_construction("intersect", {{"first", "L"}})), "invalid_request Missing second.");

  const json::Value drawn = *on_construction("evaluate");
  EXPECT_EQ(drawn.at("result").at("status"), "exact");
  EXPECT_EQ(drawn.at("status"), "established");
  // G is the only function curve among the five objects, so one curve is drawn.
  EXPECT_EQ(drawn.at("result").at("curves").size(), 1u);
  EXPECT_EQ(drawn.at("result").at("curves")[0].at("objectId"), "G");
  // "construction" and "evaluate" give the same result.
  EXPECT_EQ(drawn.at("result"), on_construction("construction")->at("result"));
  EXPECT_TRUE(on_construction("connections")->at("result").contains("edges"));
  EXPECT_EQ(failure(on_construction("plot")), "invalid_request Choose a construction operation.");
  EXPECT_EQ(failure(operations::operation(book.snapshot, json::Value{{"item", nullptr}, {"operation", "evaluate"}}, budget)),
            "invalid_data The notebook command or stored record is invalid.");

  // Measured inputs: numbers for measurements, no exact intersections.
  book.find("k").current_values.insert_or_assign("k:parameter:t", parsed("approx(1, 0.1)"));
  // With t measured as 1 ± 0.1 the measurement has a number and a status but no exact field.
  const json::Value nominal = *on_construction("measure", {{"objectId", "P"}, {"selector", "x"}});
  EXPECT_EQ(nominal.at("result"), (json::Value{{"approximation", 1.0}, {"status", "approximate"}}));
  EXPECT_EQ(nominal.at("status"), "approximate");
  EXPECT_EQ(failure(on_construction("intersect", {{"first", "L"}, {"second", "O"}})),
            "approximate_inputs Exact intersection relations require exact inputs. Inspect the numerical construction.");
  // An unknown object is reported as undefined even though the inputs are approximate, so the
  // figures are looked up before exactness is checked.
  EXPECT_EQ(failure(on_construction("intersect", {{"first", "L"}, {"second", "nobody"}})).substr(0, 18),
            "undefined_geometry");
  EXPECT_EQ(on_construction("evaluate")->at("resultKind"), "approximate");
}

TEST_F(Operations, FigureOfTheFirstResult) {
  std::vector<lumaro::geometry::ObjectResult> results(2);
  // Two results share one id on purpose: the first one must be found.
  results[0].id = results[1].id = "A";
  results[0].value = lumaro::geometry::Figure(lumaro::geometry::figure::Point{{n(1), n(2)}});
  results[1].value = lumaro::geometry::Figure(lumaro::geometry::figure::Point{{n(3), n(4)}});
  EXPECT_EQ(**operations::figure_of(results, "A"), *results[0].value);
  // With its figure gone, the first result still decides. The search does not move on to the
  // second result, which has one.
  results[0].value.reset();
  EXPECT_EQ(operations::figure_of(results, "A").error().code, "undefined_geometry");
}

TEST_F(Operations, Curves) {
  const Construction& k = book.find("k");
  // The bounds are sent as whole numbers and come back as floating-point values.
  EXPECT_EQ(operations::curves(book.snapshot, k, json::Value{{"bounds", {-1, 1, -1, 1}}}, budget)->at(0).at("plot").at("bounds"),
            (json::Value{-1.0, 1.0, -1.0, 1.0}));
  // A curve of a function the construction does not follow is left out.
  book.object("k", "U", Constructor::FunctionCurve{"unknown"});
  EXPECT_EQ(operations::curves(book.snapshot, book.find("k"), {}, budget)->size(), 1u);
  // With G and U this makes five curve objects. Only four of them follow a known function, yet the
  // request is refused, so U counts towards the limit although it would not be drawn.
  for (const char* more : {"V", "W", "X"}) book.object("k", more, Constructor::FunctionCurve{"f"}, ItemRef{"f", "fv"});
  EXPECT_EQ(operations::curves(book.snapshot, book.find("k"), {}, budget).error().message,
            "Show at most four function curves.");
  book.construction("e");
  // A null bounds value is refused when it is read. This construction has no curves, so the answer
  // is an empty list and the bounds do not matter.
  EXPECT_EQ(*operations::curves(book.snapshot, book.find("e"), json::Value{{"bounds", nullptr}}, budget), json::Value::array());
}

TEST_F(Operations, ReadModels) {
  // The function m measures a figure, so its captured input includes the construction version
  // "kv".
  const json::Value function = *operations::read(book.snapshot, json::Value{{"item", item_ref("m")}});
  EXPECT_EQ(function.at("capabilities"), (json::Value{{"state", "ready"}}));
  EXPECT_EQ(function.at("dependenciesCurrent"), true);
  EXPECT_EQ(function.at("input").at("construction").at("id"), "kv");
  EXPECT_EQ(function.at("specification").at("body"), json::to_value(s("m:argument:x")));
  EXPECT_EQ(function.at("input"), *operations::capture(book.snapshot, json::Value{{"item", item_ref("m")}}, budget));

  // A null item does not hide the construction reference beside it: the construction is read.
  const json::Value drawn = *operations::read(book.snapshot, json::Value{{"item", nullptr}, {"constructionRef", construction_ref("k")}});
  EXPECT_EQ(drawn.at("dependenciesCurrent"), true);
  EXPECT_EQ(drawn.at("objects").size(), 5u);
  EXPECT_EQ(drawn.at("values").at("k:parameter:t"), json::to_value(n(1)));
  EXPECT_EQ(drawn.at("evaluation"), on_construction("evaluate")->at("result").at("evaluation"));

  // An earlier version is read as it was, not current; so is everything
  // without a document.
  Item older = book.item("f");
  // The content is the same and only the version id differs, so being out of date follows from the
  // document listing "fv" and not "f0".
  older.id = "f0";
  book.snapshot.items.push_back(older);
  EXPECT_EQ(operations::read(book.snapshot, json::Value{{"item", {{"itemId", "f"}, {"versionId", "f0"}}}})->at("dependenciesCurrent"),
            false);

  // A function whose definition cannot be resolved is read as unavailable.
  book.item("m").meaning->at("payload")["measurement"]["objectRef"] = item_ref("gone");
  // The measured object now points at an item that does not exist. The read still succeeds and
  // gives a record with its usual places: the notation stays, the value is an empty object and the
  // range is null.
  const json::Value lost = *operations::read(book.snapshot, json::Value{{"item", item_ref("m")}});
  EXPECT_EQ(lost.at("capabilities").at("state"), "unavailable");
  EXPECT_EQ(lost.at("notation"), "m(x)");
  EXPECT_EQ(lost.at("value"), json::Value::object());
  EXPECT_TRUE(lost.at("analysis").at("range").is_null());
  // The same message appears in both places, so a reader of the analysis alone still learns the
  // reason.
  EXPECT_EQ(lost.at("analysis").at("totality").at("detail"), lost.at("capabilities").at("diagnostic").at("message"));
  EXPECT_EQ(lost.at("dependenciesCurrent"), false);
}

// A computation repeated on the state it was first made on: the read models
// of a restored view equal the originals, whole.
TEST_F(Operations, RestoredViewsGiveTheSameReadModels) {
  book.snapshot.source_revision_id = "src";
  // The construction has to come last. Its turn takes m out of the document for good, and the
  // first payload needs m listed there.
  for (const json::Value& payload : {json::Value{{"item", item_ref("m")}}, json::Value{{"item", item_ref("f")}},
                                     json::Value{{"constructionRef", construction_ref("k")}}}) {
    // The dependency graph covers the whole document, so the construction is
    // read in a document its closure covers.
    if (payload.contains("constructionRef"))
      std::erase_if(book.document().items, [](const ItemRef& listed) { return listed.item_id == "m"; });
    // The view is captured and restored, then read with the same payload. The originals are read
    // after the document was trimmed, so both sides start from the same state.
    const json::Value view = *operations::capture(book.snapshot, payload, budget);
    const app::Result<Snapshot> restored = operations::restore(view);
    ASSERT_TRUE(restored) << restored.error().message;
    EXPECT_EQ(*operations::read(*restored, payload), *operations::read(book.snapshot, payload)) << payload.dump();
  }
}

// A construction staged again within one change keeps one version, in its place.
TEST(GeometryPrepared, OneVersionPerConstruction) {
  Notebook book;
  GeometryPrepared part;
  EXPECT_TRUE(part.constructions.empty());
  EXPECT_FALSE(part.selection);
  Construction first = book.construction("a", false), other = book.construction("b", false);
  part.stage(first);
  part.stage(other);
  // Only the version id changes, so staging must match by the construction and not by the version.
  // a2 then takes index 0 and b stays at index 1.
  first.id = "a2";
  part.stage(first);
  ASSERT_EQ(part.constructions.size(), 2u);
  EXPECT_EQ(part.constructions[0].id, "a2");
  EXPECT_EQ(part.constructions[1].id, "bv");
}

}  // namespace
}  // namespace lumaro::foundation::geometry
