// Lines, planes, products and cases: a drawn line judged as a graph or through
// two points (against a notebook played by the test), a product put in factor
// by factor, and the pure readings the judges share: case splits, relations of
// the plane, a kept positive root, written intervals, stated values,
// differentials, and the searches of the claim reader's threads.
#include <gtest/gtest.h>

#include "app/marker/claims.hpp"
#include "app/marker/plane.hpp"
#include "core/interpret/interpret.hpp"
#include "tests/app/marker/fake_notebook.hpp"

namespace lumaro::service::marker {
namespace plane_test {
namespace {

using testing::FakeNotebook;
using testing::now;
using testing::Sent;

const notation::Notation& pt() { return notation::Notation::portuguese(); }
const notation::Notation& en() { return *notation::Notation::row("en"); }

// Takes the texts by value so that each can be moved into its line.
std::vector<LineIn> lines_of(std::vector<std::string> texts) {
  std::vector<LineIn> out;
  for (std::string& text : texts) out.push_back(LineIn{std::move(text)});
  return out;
}

json::Value item(const std::string& id) { return FakeNotebook::item(id); }

Thread searchable_thread(std::size_t line) {
  Thread thread;
  thread.premise = item("i" + std::to_string(line));
  thread.alternative = thread.premise;
  thread.against = thread.alternative_line = thread.id = line;
  thread.searchable = true;
  return thread;
}

const json::Value kWitness = {{"value", 0}, {"targetSymbolId", "s:x"}};

// ---- a drawn line ----------------------------------------------------------------

TEST(JudgeLine, ADrawnLineIsTheGraphOfTheFunctionAboveOrNot) {
  // The notebook does not calculate; it plays back the outcome set for it. That is why the same
  // two lines, with intercepts 3 and 1, can be run both as established and as refuted.
  for (const std::string outcome : {"established", "refuted"}) {
    const auto lines = lines_of({"y = 2x + 3", "y = 2x + 1"});
    // The number is how many items the notebook already holds. Here that is one, "i0", the premise
    // of the thread started below.
    FakeNotebook notebook(1);
    notebook.check("i0", "y = 2x + 1", outcome, {{"witness", kWitness}}, "graph");
    notebook.slips[{"i0", "y = 2x + 1"}] = {{"kind", "intercept"}};
    Claims claims;
    claims.start(searchable_thread(0), 0);
    Engine engine = notebook.engine();
    std::vector<Mark> marks(2);
    app::Result<bool> judged = now(judge_line(engine, lines, marks, "y = 2x + 1", claims, 1, std::nullopt));
    ASSERT_TRUE(judged.has_value()) << outcome;
    EXPECT_TRUE(*judged);
    const Mark& mark = marks[1];
    EXPECT_EQ(mark.against, 0U);
    EXPECT_EQ(mark.thread, 0U);
    EXPECT_FALSE(mark.problem.has_value());
    // One step is all it takes to judge a graph, and the line after this expects the first message
    // sent to be that step, asking for the relation "graph".
    EXPECT_EQ(notebook.count("append_working_step"), 1U);
    EXPECT_EQ(notebook.sent.front().args["arguments"]["relation"], "graph");
    if (outcome == "established") {
      EXPECT_EQ(mark.verdict, Verdict::Ok);
      EXPECT_FALSE(mark.witness.has_value());
    } else {
      EXPECT_EQ(mark.verdict, Verdict::Wrong);
      EXPECT_TRUE(mark.witness.has_value());
      // The slip was set up for the same pair of premise and line, and a refuted graph carries it
      // on the mark along with the witness.
      EXPECT_EQ(mark.slip, (json::Value{{"kind", "intercept"}}));
    }
  }
}

// The premise comes from the statement and not from a line of the page. So the mark has nothing in
// "against", and its thread is 1, the judged line's own number.
TEST(JudgeLine, WithNoFunctionAboveTheStatementsFunctionIsThePremise) {
  for (const std::string outcome : {"established", "refuted"}) {
    const auto lines = lines_of({"x = 3", "y = 2x + 1"});
    FakeNotebook notebook(2);
    notebook.check("i1", "y = 2x + 1", outcome, {}, "graph");
    // A thread above that is no relation of the plane (x alone is, but t is not).
    Claims claims;
    Thread other = searchable_thread(0);
    // "x = 3" would pass as a relation of the plane, so clearing this flag is what keeps the
    // thread from being taken as the function above.
    other.searchable = false;
    claims.start(other, 0);
    Engine engine = notebook.engine();
    std::vector<Mark> marks(2);
    app::Result<bool> judged = now(judge_line(engine, lines, marks, "y = 2x + 1", claims, 1, item("i1")));
    ASSERT_TRUE(judged.has_value());
    EXPECT_TRUE(*judged);
    EXPECT_FALSE(marks[1].against.has_value());
    EXPECT_EQ(marks[1].thread, 1U);
    // The field is optional, and an empty optional never equals false. The refuted pass therefore
    // demands that false was really written, not merely that nothing was.
    EXPECT_EQ(marks[1].problem, outcome == "established");
  }
}

TEST(JudgeLine, WithNoPremiseTheLastTwoPointsAreAsked) {
  const auto lines = lines_of({"(0; 1)", "(1; 3)", "(2; 5)", "y = 2x + 1"});
  FakeNotebook notebook;
  // The points go in as g0 (line 1) and g1 (line 2).
  notebook.check("g0", "y = 2x + 1", "established", {}, "through");
  notebook.check("g1", "y = 2x + 1", "established", {}, "through");
  Claims claims;
  claims.points = {0, 1, 2};
  std::vector<Mark> marks(4);
  marks[1].thread = 1;
  marks[2].thread = 2;
  Engine engine = notebook.engine();
  app::Result<bool> judged = now(judge_line(engine, lines, marks, "y = 2x + 1", claims, 3, std::nullopt));
  ASSERT_TRUE(judged.has_value());
  EXPECT_TRUE(*judged);
  EXPECT_EQ(notebook.given(), (std::vector<std::string>{"x = 1 ∧ y = 3", "x = 2 ∧ y = 5"}));
  EXPECT_EQ(marks[3].verdict, Verdict::Ok);
  EXPECT_EQ(marks[3].against, 2U);
  EXPECT_EQ(marks[3].thread, 2U);
  EXPECT_FALSE(marks[3].carried);
  // When the line passes through both points no working step is added; the next test sees one when
  // a point is refuted.
  EXPECT_EQ(notebook.count("append_working_step"), 0U);

  // Through a point that was itself wrong: carried, on that point's thread.
  FakeNotebook again;
  again.check("g0", "y = 2x + 1", "established", {}, "through");
  again.check("g1", "y = 2x + 1", "established", {}, "through");
  std::vector<Mark> carried(4);
  // Thread 7 matches no line here, so finding it on the new mark proves it was read from the wrong
  // point's mark, not from a position. It also wins over thread 2 of the later point.
  carried[1].thread = 7;
  carried[1].verdict = Verdict::Wrong;
  carried[2].thread = 2;
  Engine engine_again = again.engine();
  ASSERT_TRUE(now(judge_line(engine_again, lines, carried, "y = 2x + 1", claims, 3, std::nullopt)).value());
  EXPECT_TRUE(carried[3].carried);
  EXPECT_EQ(carried[3].thread, 7U);
}

// At x = 2 the line gives 2·2 + 1 = 5, not 6, so the second point is the one refuted and the one
// the mark refers to. The witness is kept, but no slip is searched for, unlike for a graph.
TEST(JudgeLine, APointOffTheLineMakesItWrong) {
  const auto lines = lines_of({"(1; 3)", "(2; 6)", "y = 2x + 1"});
  FakeNotebook notebook;
  notebook.check("g0", "y = 2x + 1", "established", {}, "through");
  notebook.check("g1", "y = 2x + 1", "refuted", {{"witness", kWitness}}, "through");
  Claims claims;
  claims.points = {0, 1};
  std::vector<Mark> marks(3);
  Engine engine = notebook.engine();
  ASSERT_TRUE(now(judge_line(engine, lines, marks, "y = 2x + 1", claims, 2, std::nullopt)).value());
  EXPECT_EQ(marks[2].verdict, Verdict::Wrong);
  EXPECT_EQ(marks[2].against, 1U);
  EXPECT_EQ(marks[2].thread, 1U);  // the point's own position: its mark has no thread
  EXPECT_TRUE(marks[2].witness.has_value());
  EXPECT_EQ(notebook.count("run_math_operation", "find_slip"), 0U);
  ASSERT_EQ(notebook.count("append_working_step"), 1U);
}

// "Not judged" is a successful result holding false, separate from an error. The caller can then
// go on with other ways to judge, and the mark must still equal a fresh one, with no field half
// filled.
TEST(JudgeLine, NothingToJudgeItAgainstLeavesTheMarkAlone) {
  struct Case {
    std::string what;
    std::vector<std::size_t> points;
    std::string outcome;
    std::vector<std::string> unread;
  };
  // One point does not fix a line, so a single one is not asked about at all. In the last row the
  // refused text is how (1; 3) is put in.
  const std::vector<Case> table = {
      {"one point", {0}, "established", {}},
      {"no answer about the point", {0, 1}, "unavailable", {}},
      {"a point the notebook does not take", {0, 1}, "established", {"x = 1 ∧ y = 3"}},
  };
  for (const Case& c : table) {
    const auto lines = lines_of({"(1; 3)", "(2; 5)", "y = 2x + 1"});
    FakeNotebook notebook;
    for (const std::string& text : c.unread) notebook.unread.insert(text);
    notebook.check("g0", "y = 2x + 1", c.outcome, {}, "through");
    Claims claims;
    claims.points = c.points;
    std::vector<Mark> marks(3);
    Engine engine = notebook.engine();
    app::Result<bool> judged = now(judge_line(engine, lines, marks, "y = 2x + 1", claims, 2, std::nullopt));
    ASSERT_TRUE(judged.has_value()) << c.what;
    EXPECT_FALSE(*judged) << c.what;
    EXPECT_EQ(marks[2], Mark()) << c.what;
  }
}

// ---- products -----------------------------------------------------------------

TEST(ProductOf, PutsInOneEquationPerFactorOrNothing) {
  // Three items are held already, so what is put in next is named from "g3" on. The expected
  // factors g3 and g4 follow from this number.
  FakeNotebook notebook(3);
  Engine engine = notebook.engine();
  app::Result<std::optional<Product>> product = now(product_of(engine, "(x − 1)(x + 2) = 0", 4, item("i2"), 2));
  ASSERT_TRUE(product.has_value());
  ASSERT_TRUE(product->has_value());
  // Each factor goes in as its own equation with zero, in its brackets but with the spaces taken
  // out.
  EXPECT_EQ(notebook.given(), (std::vector<std::string>{"(x−1)=0", "(x+2)=0"}));
  EXPECT_EQ((*product)->factors, (std::vector<json::Value>{item("g3"), item("g4")}));
  EXPECT_EQ((*product)->item, item("i2"));
  EXPECT_EQ((*product)->line, 4U);
  EXPECT_EQ((*product)->thread, 2U);

  // A factor the notebook does not take is left out.
  FakeNotebook partly;
  // Only the second factor is refused. The product is still made, with the one item that went in.
  partly.unread.insert("(x+2)=0");
  Engine engine_partly = partly.engine();
  product = now(product_of(engine_partly, "(x − 1)(x + 2) = 0", 0, item("i0"), 0));
  ASSERT_TRUE(product.has_value() && product->has_value());
  EXPECT_EQ((*product)->factors, (std::vector<json::Value>{item("g0")}));
}

// Room is checked for all the factors before the first is put in. With 99 items held, one factor
// would make 100 and fit, but two would make 101, so neither is sent.
TEST(ProductOf, NeverPutsAProductInPart) {
  struct Case {
    std::string what;
    std::size_t held;
    std::string line;
    std::vector<std::string> unread;
  };
  const std::vector<Case> table = {
      {"99 items leave room for one factor only", 99, "(x − 1)(x + 2) = 0", {}},
      {"no product", 0, "x + 1 = 0", {}},
      {"no factor taken", 0, "x(x − 1) = 0", {"x=0", "(x−1)=0"}},
  };
  for (const Case& c : table) {
    FakeNotebook notebook(c.held);
    for (const std::string& text : c.unread) notebook.unread.insert(text);
    Engine engine = notebook.engine();
    app::Result<std::optional<Product>> product = now(product_of(engine, c.line, 0, item("i0"), 0));
    ASSERT_TRUE(product.has_value()) << c.what;
    EXPECT_FALSE(product->has_value()) << c.what;
    // The row with refused factors is left out, because there the factors had to be sent before
    // they could be refused.
    if (c.unread.empty()) {
      EXPECT_TRUE(notebook.sent.empty()) << c.what;
    }
  }
}

// ---- readings ------------------------------------------------------------------

TEST(CasesOf, DescribesASplitIntoCases) {
  const json::Value none;
  // Builds one step of the expected description. Its list of parts is empty in all the rows below.
  const auto link = [](std::string does, json::Value value, std::string line) {
    return json::Value{{"does", does}, {"value", value}, {"parts", json::Value::array()}, {"line", line}};
  };
  const auto cases = [](std::string rule, json::Value links) {
    return json::Value{{"way", "cases"}, {"rule", rule}, {"links", links}};
  };
  struct Case {
    std::string premise, judged;
    const notation::Notation* row;
    // Empty when the pair is not read as a split into cases.
    std::optional<json::Value> described;
  };
  // A judged line that states the factors themselves gives a single link and keeps its own
  // spacing. One that states solved values gives two: the factors, rebuilt without spaces, and
  // then each one solved. The square is rewritten in the notation of the row, so 2.25 becomes
  // "2,25" in Portuguese. The rows without a description turn on small things: only one case, a
  // case with no relation or with two, "∨" without spaces around it, a square with a term added,
  // and a space before the power.
  const std::vector<Case> table = {
      {"x² = 9", "x = 3 ∨ x = −3", &pt(),
       cases("two-roots", {link("roots", {{"square", "9"}}, "x = 3 ∨ x = −3")})},
      {"x^2 = 2.25", "x = 1,5 ∨ x = −1,5", &pt(),
       cases("two-roots", {link("roots", {{"square", "2,25"}}, "x = 1,5 ∨ x = −1,5")})},
      {"x^2 = 2.25", "x = 1.5 ∨ x = −1.5", &en(),
       cases("two-roots", {link("roots", {{"square", "2.25"}}, "x = 1.5 ∨ x = −1.5")})},
      {"(x − 1)(x + 2) = 0", "x − 1 = 0 ∨ x+2=0", &pt(),
       cases("zero-product", {link("factors", json::Value::object(), "x − 1 = 0 ∨ x+2=0")})},
      {"(x − 1)(x + 2) = 0", "x = 1 ∨ x = −2", &pt(),
       cases("zero-product", {link("factors", json::Value::object(), "x−1=0 ∨ x+2=0"),
                              link("each", json::Value::object(), "x = 1 ∨ x = −2")})},
      {"x(x − 1) = 0", "x = 0 ∨ x = 1", &pt(),
       cases("zero-product", {link("factors", json::Value::object(), "x=0 ∨ x−1=0"),
                              link("each", json::Value::object(), "x = 0 ∨ x = 1")})},
      {"x² = 9", "x = 3", &pt(), std::nullopt},
      {"x² = 9", "x = 3 ∨ x", &pt(), std::nullopt},
      {"x² = 9", "x = 3 ∨ x = −3 = y", &pt(), std::nullopt},
      {"x² = 9", "x = 3∨x = −3", &pt(), std::nullopt},
      {"x² + 1 = 10", "x = 3 ∨ x = −3", &pt(), std::nullopt},
      {"x ^2 = 9", "x = 3 ∨ x = −3", &pt(), std::nullopt},
  };
  for (const Case& c : table) EXPECT_EQ(cases_of(c.premise, c.judged, *c.row), c.described) << c.premise << " / " << c.judged;
  (void)none;
}

TEST(PlaneReadings, RelationsOfThePlaneAndKeptRoots) {
  // A relation in x alone belongs to the plane, and so does a written point. The decimal comma in
  // "2,5x" is read because the Portuguese notation is passed in.
  for (const char* plane : {"y = 2x + 1", "x = 3", "y = 2,5x", "(1; 2)"}) EXPECT_TRUE(in_plane(plane, pt())) << plane;
  // "y = 2t" fails although it contains y, as t is not of the plane. "2 = 2" has neither x nor y,
  // and the last two texts give no relation.
  for (const char* not_plane : {"t = 3", "2 = 2", "y = 2t", "x +", ""}) EXPECT_FALSE(in_plane(not_plane, pt())) << not_plane;

  const auto lost = [](json::Value lost_value, json::Value kept, std::string kind = "root-lost") {
    return json::Value{{"kind", kind}, {"values", {{"lost", lost_value}, {"kept", kept}}}};
  };
  // The lost value must be negative and the kept one must not be. Both the minus sign and the
  // plain hyphen count, also after spaces, and a blank kept value is accepted. Another kind of
  // slip, values given as numbers instead of text, or something that is no object all give false
  // without an error.
  EXPECT_TRUE(positive_root_kept(lost("−3", "3")));
  EXPECT_TRUE(positive_root_kept(lost("  -3", "3")));
  EXPECT_TRUE(positive_root_kept(lost("−3", " ")));
  EXPECT_FALSE(positive_root_kept(lost("−3", "-3")));
  EXPECT_FALSE(positive_root_kept(lost("3", "−3")));
  EXPECT_FALSE(positive_root_kept(lost("−3", "3", "sign")));
  EXPECT_FALSE(positive_root_kept(lost(-3, 3)));
  EXPECT_FALSE(positive_root_kept(json::Value("root-lost")));
}

TEST(PlaneReadings, AnIntervalWrittenAfterItsClaim) {
  using Pair = std::optional<std::pair<std::string, std::string>>;
  // The claim and the interval may be parted by a comma, a semicolon or "∧". The interval has a
  // comma of its own, so the cut has to fall before "x ∈" and not at the last comma in the line.
  EXPECT_EQ(interval_written("x = π/2 + kπ, x ∈ [0, 2π]"), (Pair{{"x = π/2 + kπ", "x ∈ [0, 2π]"}}));
  EXPECT_EQ(interval_written("x = 1; x \\in [0, \\pi]"), (Pair{{"x = 1", "x \\in [0, \\pi]"}}));
  EXPECT_EQ(interval_written("sen x = 1/2 ∧ x ∈ [0, π]"), (Pair{{"sen x = 1/2", "x ∈ [0, π]"}}));
  // What follows the separator must be an interval for a symbol; a second equation is not. The
  // next line shows that the claim before the separator may not be empty either.
  EXPECT_EQ(interval_written("x = 1, x = 2"), std::nullopt);
  EXPECT_EQ(interval_written(", x ∈ [0, 2]"), std::nullopt);
  EXPECT_EQ(interval_written("x = 1, x ∈ banana"), std::nullopt);
  EXPECT_EQ(interval_written("x = 1, x ∈ [0, 2]"), std::nullopt);  // angles in radians are multiples of π
  EXPECT_EQ(interval_written("x ∈ [0, 2]"), std::nullopt);
}

TEST(PlaneReadings, AValueStatedOfThePremisesSymbol) {
  using Stated = std::optional<std::pair<put_in::Key, std::string>>;
  const put_in::Key x = put_in::Key::symbol("x");
  // A premise that is just the symbol accepts a bare value. A premise listing several values
  // accepts one of them stated for the same symbol, and "±2" counts as such a list, with 2 among
  // its values.
  EXPECT_EQ(stated_value("x", "5"), (Stated{{x, "5"}}));
  EXPECT_EQ(stated_value("x = 2, 3", "x = 3"), (Stated{{x, "3"}}));
  EXPECT_EQ(stated_value("x = ±2", "x = 2"), (Stated{{x, "2"}}));
  EXPECT_EQ(stated_value("x = 2, 3", "x = 4"), std::nullopt);
  EXPECT_EQ(stated_value("x = 2", "x = 2"), std::nullopt);  // a single value is no choice
  EXPECT_EQ(stated_value("x = 2, 3", "y = 3"), std::nullopt);
  EXPECT_EQ(stated_value("x", "y"), std::nullopt);
  // The premise has to be the symbol alone: "2x" names no symbol that 5 could be the value of.
  EXPECT_EQ(stated_value("2x", "5"), std::nullopt);
}

TEST(PlaneReadings, ADifferentialIsATwoLetterSymbolBeginningWithD) {
  const auto expressions = [](std::string line) {
    std::vector<scalar::Expr> out;
    if (auto read = scalar::interpret(line, "s"))
      for (const scalar::Expr& e : read->item.expressions()) out.push_back(e);
    return out;
  };
  EXPECT_FALSE(has_differential(expressions("2x + 1")));
  EXPECT_FALSE(has_differential({}));
  // The name must be d and exactly one more letter after the prefix "s:". So "s:dx" and "s:dt"
  // count, while "s:dxy" is too long and "dx" lacks the prefix. One such symbol among several is
  // enough.
  EXPECT_TRUE(has_differential({scalar::Expr(scalar::Expr::Symbol{"s:dx"})}));
  EXPECT_TRUE(has_differential({scalar::Expr(scalar::Expr::Symbol{"s:x"}), scalar::Expr(scalar::Expr::Symbol{"s:dt"})}));
  EXPECT_FALSE(has_differential({scalar::Expr(scalar::Expr::Symbol{"s:dxy"})}));
  EXPECT_FALSE(has_differential({scalar::Expr(scalar::Expr::Symbol{"dx"})}));
}

// ---- the claim reader's threads ----------------------------------------------------

TEST(ClaimThreads, TheFunctionAboveAndTheThreadOfAPoint) {
  const auto lines = lines_of({"y = x + 1", "t = 2", "A = (1; 2)", "y = 3x"});
  Claims claims;
  for (std::size_t line = 0; line < lines.size(); ++line) claims.start(searchable_thread(line), line);
  // Most recent first: y = 3x.
  std::optional<Above> above = function_above(lines, claims, pt());
  ASSERT_TRUE(above.has_value());
  EXPECT_EQ(above->line, 3U);
  EXPECT_EQ(above->premise, item("i3"));
  // Using the point moves it last, but a written point is no function; t is no plane.
  claims.use(2, 2);
  claims.use(1, 1);
  claims.threads[3].searchable = false;
  above = function_above(lines, claims, pt());
  ASSERT_TRUE(above.has_value());
  EXPECT_EQ(above->line, 0U);
  // The point's search accepts a written point's line (it is a relation of x and y).
  EXPECT_EQ(thread_for_point(lines, claims.threads, claims.order, pt()), 2U);
  // The order passed in limits the search: with only the thread about t in it there is nothing to
  // find, although the point's thread still exists.
  EXPECT_EQ(thread_for_point(lines, claims.threads, {1}, pt()), std::nullopt);
}

TEST(ClaimThreads, AJoinedLineContinuesTheNearestThreadAboveIt) {
  std::vector<LineIn> lines = lines_of({"a", "b", "c", "d", "e"});
  for (std::size_t i : {2U, 3U, 4U}) lines[i].joined = true;
  const std::map<std::size_t, std::size_t> thread_of_line = {{0, 0}, {1, 5}};
  EXPECT_EQ(joined_thread(lines, thread_of_line, 0), std::nullopt);
  EXPECT_EQ(joined_thread(lines, thread_of_line, 1), std::nullopt);  // not joined
  EXPECT_EQ(joined_thread(lines, thread_of_line, 2), 5U);
  EXPECT_EQ(joined_thread(lines, thread_of_line, 4), 5U);  // through joined lines without a thread
  lines[2].joined = false;
  EXPECT_EQ(joined_thread(lines, thread_of_line, 4), std::nullopt);  // stops at an unjoined line without one
}

}  // namespace
}  // namespace plane_test
}  // namespace lumaro::service::marker
