// Derivative claims over whole workings, against the real calculus engine:
// which lines claim a derivative and how each claim is judged, the «= …»
// lines that go on from a claim, the functions that earlier lines give later
// ones, the lines the engine writes out for the other judges, and the mark
// that each kind of claim gives its line.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/marker/derivatives.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

// A failing comparison shows each claim as the mark it gives.
[[maybe_unused]] static void PrintTo(const DerivativeClaim& claim, std::ostream* out) {
  *out << json::write(json::to_value(claim.mark()));
}

namespace derivatives_test {
namespace {

// A whole number in the exact form that values are compared in: both parts are strings, over 1.
// For −3 the numerator is "-3".
json::Value rational(long n) { return json::Value{{"denominator", "1"}, {"numerator", std::to_string(n)}}; }

// A side weighed at the tried value, or one with no value there.
Sides side(std::optional<long> value) {
  // The two fields go together: a value sets the residual and leaves `undefined` false, and no
  // value does the reverse.
  Sides sides;
  if (value) sides.residual = rational(*value);
  sides.undefined = !value;
  return sides;
}

// A witness that tried one value of x.
Witness at_x(long x, long right, long learner, std::string derived, std::string derivative) {
  // `above` takes what the right derivative is worth at x, `here` what the learner's line is
  // worth. For 3x^3 written in place of 3x^2, x = −1 gives 3 above and −3 here.
  Witness witness;
  witness.symbol = "x";
  witness.value = rational(x);
  witness.above = side(right);
  witness.here = side(learner);
  witness.derived = std::move(derived);
  witness.derivative = std::move(derivative);
  return witness;
}

// The value is taken without a check, so the texts passed must be valid JSON.
json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// One working with everything derivative_lines should say of it. The maps and the set are compared
// whole, so a line absent from `claims` is expected to claim nothing, and an extra claim fails
// just as a missing one does.
struct Case {
  const char* name;
  // The function known before the first line, or none when the lines must define it themselves.
  std::optional<std::string> practised;
  std::vector<std::string> lines;
  std::map<std::size_t, DerivativeClaim> claims;
  // Line position -> the text the line is handed on with; every other line
  // keeps its own.
  std::map<std::size_t, std::string> rewritten = {};
  // Not the same positions as in `rewritten`: f'(3) is handed on as 6 but is not among the stated
  // ones.
  std::set<std::size_t> stated = {};
};

// The tried values are ones that tell the two derivatives apart. Between 3x² and 3x³ neither 0 nor
// 1 does, since both sides give 0 and then 3, so the witness stands at −1. Between 3x² and x² the
// value 0 fails and 1 gives 3 against 1. Where 0 already works it is used: for 2x − 1 against 2x +
// 1 it gives −1 and 1.
std::vector<Case> cases() {
  const DerivativeClaim right = DerivativeClaim::Right{};
  // Two rules run through the table. A «= …» line is judged only while a claim carries down to it:
  // = 2(x + 2) is wrong under g'(x) = 2x + 2, but gets no claim once an unreadable line stands
  // between. And lines handed to the other judges have no claim here: from x² − 1, f'(2) = 4
  // becomes 4=4 and f'(x) = 2 becomes 2x=2.
  return {
      {"right derivative of the problem's function", "f(x) = x² + 3x", {"f'(x) = 2x + 3"}, {{0, right}}},
      {"wrong derivative, no slip named",
       "f(x) = x² + 3x",
       {"f'(x) = 2x"},
       {{0, DerivativeClaim::Wrong{std::nullopt, at_x(0, 3, 0, "x^2+3x", "2x+3")}}}},
      {"exponent kept",
       "f(x) = x³",
       {"f'(x) = 3x³"},
       {{0, DerivativeClaim::Wrong{
                parsed(R"({"kind":"power-exponent-kept","right":"3x^2",)"
                       R"("values":{"function":"x^3","right":"3x^2","wrong":"3x^3"}})"),
                at_x(-1, 3, -3, "x^3", "3x^2")}}}},
      {"coefficient lost",
       "f(x) = x³",
       {"f'(x) = x^2"},
       {{0, DerivativeClaim::Wrong{
                parsed(R"({"kind":"power-coefficient-lost","right":"3x^2",)"
                       R"("values":{"function":"x^3","right":"3x^2","wrong":"x^2"}})"),
                at_x(1, 3, 1, "x^3", "3x^2")}}}},
      {"a continuation is read under the claim above it",
       std::nullopt,
       {"g(x) = x² + 2x", "g'(x) = 2x + 2", "= 2(x + 1)", "= 2(x + 2)"},
       {{1, right}, {2, right}, {3, DerivativeClaim::Wrong{std::nullopt, at_x(0, 2, 4, "x^2+2x", "2x+2")}}}},
      {"a continuation under a line that is no claim is read as it stands",
       std::nullopt,
       {"g(x) = x² + 2x", "= 2(x + 1)"},
       {}},
      {"a line that does not read stops the carrying",
       std::nullopt,
       {"g(x) = x² + 2x", "g'(x) = 2x + 2", "@@ ((", "= 2(x + 2)"},
       {{1, right}}},
      {"|x| is not derived", std::nullopt, {"f(x) = |x|", "f'(x) = 1"},
       {{1, DerivativeClaim::Unjudged{"derivative_unavailable"}}}},
      {"a line without derivative gives its function to the lines below",
       std::nullopt,
       {"f(x) = x² − x", "f'(x) = 2x + 1", "h(x) = x³", "h'(x) = 3x²"},
       {{1, DerivativeClaim::Wrong{std::nullopt, at_x(0, -1, 1, "x^2-x", "2x-1")}}, {3, right}}},
      {"a later definition replaces the earlier one",
       "f(x) = x²",
       {"f(x) = x³", "f'(x) = 3x²"},
       {{1, right}}},
      {"derivatives stated with a number are written out for the other judges",
       std::nullopt,
       {"f(x) = x² − 1", "f'(2) = 4", "f'(x) = 2", "f'(3)"},
       {},
       {{1, "4=4"}, {2, "2x=2"}, {3, "6"}},
       {1, 2}},
      {"the comparison needs more than the line", std::nullopt, {"f(x) = x^2 y", "f'(x) = 2x"},
       {{1, DerivativeClaim::Unjudged{"needs_context"}}}},
      {"differentials: a written one is judged, a resolved one needs context",
       std::nullopt,
       {"y = x²", "dy = 2x dx", "2x dx = d(x^2)", "d(x^2) = 2x dx"},
       {{1, right}, {2, DerivativeClaim::Unjudged{"needs_context"}}, {3, right}}},
      {"no lines", "f(x) = x²", {}, {}},
  };
}

TEST(MarkerDerivatives, ClaimsOfWorkings) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<LineIn> lines;
    for (const std::string& text : c.lines) lines.push_back(LineIn{text, std::nullopt, true, false});
    const DerivativeLines out = derivative_lines(lines, c.practised, notation::Notation::portuguese());

    EXPECT_EQ(out.claims, c.claims);
    EXPECT_EQ(out.stated, c.stated);
    // Asserted before the loop, which indexes out.lines by the positions of the input.
    ASSERT_EQ(out.lines.size(), lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
      // The expectation starts from the input line itself, so a change to anything but the text
      // fails too, as does a text changed at a position the case does not name.
      LineIn expected = lines[j];
      if (auto it = c.rewritten.find(j); it != c.rewritten.end()) expected.text = it->second;
      EXPECT_EQ(out.lines[j], expected) << "line " << j;
    }
  }
}

// The full differential of x·y is y dx + x dy, so y dx alone is wrong. The witness keeps what was
// derived, written as z and not as x·y, and leaves the symbol, the value and both sides at their
// defaults.
TEST(MarkerDerivatives, WrongClaimWithoutOneTriedValueKeepsAnEmptyWitness) {
  // Both letters are tried at once, so no single value is named.
  const std::vector<LineIn> lines = {{"z = x·y"}, {"d(z) = y dx"}};
  const DerivativeLines out = derivative_lines(lines, std::nullopt, notation::Notation::portuguese());
  ASSERT_EQ(out.claims.size(), 1u);
  const auto* wrong = std::get_if<DerivativeClaim::Wrong>(&out.claims.at(1));
  // Asserted because the pointer is dereferenced below. It is null when the claim on the second
  // line is of another kind.
  ASSERT_NE(wrong, nullptr);
  EXPECT_EQ(wrong->witness.derived, "z");
  EXPECT_EQ(wrong->witness.symbol, "");
  EXPECT_TRUE(wrong->witness.value.is_null());
  EXPECT_EQ(wrong->witness.above, Sides{});
  EXPECT_EQ(wrong->witness.here, Sides{});
}

// Each expected mark is a blank one plus the few fields its claim should set, so a field filled by
// mistake fails the comparison as well.
TEST(MarkerDerivatives, MarksOfClaims) {
  const Mark right = DerivativeClaim{DerivativeClaim::Right{}}.mark();
  Mark expected = Mark::blank();
  expected.verdict = Verdict::Ok;
  expected.derivative = true;
  EXPECT_EQ(right, expected);

  const Witness witness = at_x(-1, 3, -3, "x^3", "3x^2");
  const json::Value slip = parsed(R"({"kind":"power-exponent-kept","right":"3x^2",)"
                                  R"("values":{"function":"x^3","right":"3x^2","wrong":"3x^3"}})");
  // Started again from blank, so that nothing set for the right claim remains.
  expected = Mark::blank();
  expected.verdict = Verdict::Wrong;
  expected.derivative = true;
  expected.witness = witness;
  expected.slip = slip;
  EXPECT_EQ((DerivativeClaim{DerivativeClaim::Wrong{slip, witness}}.mark()), expected);

  // Without a named slip the mark's slip is null, while the witness is kept whole.
  const Mark unnamed = DerivativeClaim{DerivativeClaim::Wrong{std::nullopt, witness}}.mark();
  EXPECT_TRUE(unnamed.slip.is_null());
  EXPECT_EQ(unnamed.witness, witness);
  const json::Value written = json::to_value(unnamed);
  // The written text is pinned exactly: keys in alphabetical order, `left` and `right` present as
  // null because at_x sets only the residual, and `undefined`, false here, not written at all.
  EXPECT_EQ(json::write(written["witness"]),
            R"({"above":{"left":null,"residual":{"denominator":"1","numerator":"3"},"right":null},)"
            R"("derivative":"3x^2","derived":"x^3",)"
            R"("here":{"left":null,"residual":{"denominator":"1","numerator":"-3"},"right":null},)"
            R"("symbol":"x","value":{"denominator":"1","numerator":"-1"}})");

  // An unjudged claim does not flag its line as a derivative: the mark is the plain blank one with
  // the code.
  const Mark unjudged = DerivativeClaim{DerivativeClaim::Unjudged{"derivative_unavailable"}}.mark();
  EXPECT_EQ(unjudged, Mark::blank("derivative_unavailable"));
  EXPECT_EQ(unjudged.verdict, Verdict::Unjudged);
  EXPECT_FALSE(unjudged.derivative);
}

}  // namespace
}  // namespace derivatives_test
}  // namespace lumaro::service::marker
