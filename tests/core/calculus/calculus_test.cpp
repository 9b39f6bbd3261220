/*
 * Checks symbolic differentiation from text to answer: lines are interpreted, definitions are
 * learned from earlier lines, and the derivative or the refusal is compared with the expected one.
 * Answers whose shape may vary are compared by value through the line comparison, while tests of
 * the normal form and the builders use structural equality. The later tests pass whole claims such
 * as y' = 3x^2 to derived, which may give an error, nothing, a judged claim or a resolved line. A
 * Budget goes by reference through these calls and collects their work, so the tests about limits
 * prepare its state before the call under test.
 */
#include "core/calculus/calculus.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/algebra/rewrite.hpp"
#include "core/scalar/derivative_notation.hpp"
#include "core/interpret/interpret.hpp"
#include "tests/support/scalar_build.hpp"

namespace lumaro::calculus {
namespace {

using algebra::Budget;
using algebra::lines::Compared;
using namespace scalar::build;

constexpr std::string_view kUnavailable =
    "Lumaro takes this derivative in a later version: |x|, an angle in degrees, or more than the third.";
constexpr std::string_view kWriteLetter = "Write what the letter is above it: y = … or f(x) = …";
constexpr std::string_view kNameLetter = "Name the letter the derivative is taken by: d/dx.";
constexpr std::string_view kWriteFunction = "Write the function's definition above it: f(x) = …";

// A line as the claim-reading marker reads it: differentials marked first.
ScalarItem line(std::string_view text) {
  auto read = scalar::interpret(scalar::differentials(text), "s");
  EXPECT_TRUE(read.has_value()) << text << ": " << (read ? "" : read.error().debug());
  // A failed reading is recorded without ending the test, and an empty item is returned. Callers
  // therefore keep running on it and may report follow-up failures; the first message is the one
  // that names the text.
  return read ? read->item : ScalarItem{};
}

Expr expression(std::string_view text) {
  ScalarItem item = line(text);
  // Only a line without a relation sign has a single expression to hand out. A case that puts
  // something like y = 2 where an expression is expected is reported here, and an empty Expr
  // stands in for it.
  const auto* e = std::get_if<ScalarItem::Expression>(&item);
  EXPECT_NE(e, nullptr) << text;
  return e != nullptr ? e->value : Expr{};
}

Definitions learned(const std::vector<std::string>& lines) {
  Definitions d;
  // The lines go into one Definitions in the given order, so the order matters: after y = x^2 and
  // then y = x^3 the letter y stands for x^3. Lines that define nothing may be mixed in and leave
  // no entry.
  for (const std::string& l : lines) d.learn(line(l));
  return d;
}

// True when the line comparison finds the two expressions the same line. It
// leaves roots of letters open ("root_unavailable"); those are weighed in
// floating point at the comparison's own trial assignments instead.
bool same(const Expr& a, const Expr& b) {
  Budget budget = Budget::default_();
  const ScalarItem first = ScalarItem::Expression{a};
  const ScalarItem second = ScalarItem::Expression{b};
  auto c = algebra::lines::compare_lines(first, second, std::nullopt, Domain::Real, budget);
  // An error inside the comparison counts as not the same, so it shows up as a failed expectation
  // and cannot pass unnoticed.
  if (!c) return false;
  // This pointer looks into c, which the next statement may overwrite. It must not be read again
  // after that assignment.
  const auto* open = std::get_if<Compared::Unavailable>(&*c);
  if (open != nullptr && open->code == "root_unavailable")
    c = algebra::lines::reals(first, second, a, b, notation::Notation::portuguese(), budget);
  // Differs, a remaining Unavailable and an error of the second comparison all give false. An
  // expectation that same holds therefore needs a positive finding.
  return c && std::holds_alternative<Compared::Same>(*c);
}

core::Result<Expr> resolved(const Definitions& d, std::string_view text) {
  // A fresh budget for each call keeps the cases of a table independent: a costly case cannot use
  // up the room of the next one.
  Budget budget = Budget::default_();
  return resolve(expression(text), d, budget);
}

TEST(Calculus, DerivativesWithLearnedDefinitions) {
  struct Case {
    std::vector<std::string> definitions;
    std::string line;
    std::string expected;
  };
  // Some rows turn on what the definitions do. For f(x) = x^2, f(t) becomes t^2, which has no x,
  // so d/dx gives 0. With y = z and z = y, y is replaced once by z and not followed round the
  // circle, so d/dx again gives 0. Neither y = y + 1 nor y = 5 is learned, so y stays a constant
  // beside x and y + x gives 1.
  const std::vector<Case> cases = {
      {{"y = x^3"}, "y'", "3x^2"},
      {{"y = x^3"}, "y''", "6x"},
      {{"y = x^3"}, "y'''", "6"},
      {{"f(x) = x^2"}, "f'(2)", "4"},
      {{"f(x) = x^3 + x"}, "f''(x)", "6x"},
      {{"y = x^2 + 1"}, "d/dx y", "2x"},
      {{"f(x) = x^2"}, "d/dx f(t)", "0"},
      {{}, "d/dx 5", "0"},
      {{}, "(x^2)' + 1", "2x + 1"},
      {{}, "d/dx (x·5)", "5"},
      {{}, "d/dx (1/x)", "-1/x^2"},
      {{}, "d/dx (x/(x + 1))", "1/(x + 1)^2"},
      {{}, "d/dx sen x", "cos x"},
      {{}, "d/dx ((sen x)^2)", "2 (sen x)(cos x)"},
      {{}, "d/dx ln(x^2)", "2/x"},
      {{}, "d/dx √x", "1/(2√x)"},
      {{"y = z", "z = y"}, "d/dx y", "0"},
      {{"y = x^2", "y = x^3"}, "y'", "3x^2"},
      {{"y = y + 1", "y = 5"}, "d/dx (y + x)", "1"},
  };
  for (const Case& c : cases) {
    const Definitions d = learned(c.definitions);
    auto value = resolved(d, c.line);
    // This has to be an ASSERT, because the next line dereferences the value. An error would
    // otherwise be read as an expression.
    ASSERT_TRUE(value.has_value()) << c.line << ": " << value.error().debug();
    // The comparison is by value, so the expected text need not have the same tree as the result,
    // only the same meaning.
    EXPECT_TRUE(same(*value, expression(c.expected))) << c.line << " gave " << value->render();
  }
}

TEST(Calculus, NothingIsLearnedFromLinesThatDefineNothing) {
  // Five shapes that leave no entry: a letter given in terms of itself, a letter set to a plain
  // number, a right side that still holds a derivative, a left side that is not a lone letter, and
  // an inequality.
  const Definitions d = learned({"y = y + 1", "y = 5", "y = x'", "x + 1 = 2", "y < x"});
  EXPECT_TRUE(d.values.empty());
  EXPECT_TRUE(d.functions.empty());
  const Definitions later = learned({"y = x", "y = 2x", "f(x) = x", "f(x) = x^2"});
  // Identifiers carry the scope "s" that line passes to interpret, hence s:y and not y. A
  // function's entry is a pair whose second part is the body, and in both maps the later line has
  // replaced the earlier one.
  EXPECT_EQ(later.values.at("s:y"), expression("2x"));
  EXPECT_EQ(later.functions.at("s:f").second, expression("x^2"));
}

TEST(Calculus, RefusalsNameWhatIsMissing) {
  struct Case {
    std::vector<std::string> definitions;
    std::string line;
    std::string_view code;
    std::string_view message;
  };
  // A prime names no letter, so the expression has to supply exactly one: (x^2 + y)' offers two
  // and (5)' none. The same refusal comes for y = a*x^2, where a and x both appear once the
  // definition is put in. A bare y' with nothing learned asks for the definition instead.
  const std::vector<Case> cases = {
      {{}, "(|x|)'", "derivative_unavailable", kUnavailable},
      {{}, "d/dx (x + sen 30°)", "derivative_unavailable", kUnavailable},
      {{}, "d/dx (x!)", "derivative_unavailable", kUnavailable},
      {{}, "(x^2 + y)'", "needs_context", kNameLetter},
      {{}, "(5)'", "needs_context", kNameLetter},
      {{}, "y'", "needs_context", kWriteLetter},
      {{}, "d/dx y", "needs_context", kWriteLetter},
      {{"y = a*x^2"}, "y'", "needs_context", kNameLetter},
  };
  for (const Case& c : cases) {
    auto value = resolved(learned(c.definitions), c.line);
    ASSERT_FALSE(value.has_value()) << c.line << " gave " << value->render();
    EXPECT_EQ(value.error().code, c.code) << c.line;
    EXPECT_EQ(value.error().message, c.message) << c.line;
  }
  Budget budget = Budget::default_();
  // The call to g is built as a tree and resolved against empty definitions, so the refusal must
  // ask for the function's definition, not for a letter's.
  const Expr call = Expr::Derivative{Expr(Expr::Call{"s:g", var("x")}), "s:x", 1, std::nullopt};
  auto undefined = resolve(call, {}, budget);
  ASSERT_FALSE(undefined.has_value());
  EXPECT_EQ(undefined.error().message, kWriteFunction);
  // Orders 0 and 4 lie just outside the supported range of one to three. Both are refused with the
  // same error, even for an expression as simple as x.
  for (std::uint8_t order : {0, 4}) {
    auto refused = derivative(var("x"), "s:x", order, budget);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), unavailable());
  }
}

TEST(Calculus, NormalFormAndBuilders) {
  Budget budget = Budget::default_();
  // 1/x: the quotient rule's (0·x − 1·1)/x² brought to its normal form.
  auto inverse = derivative(div(num(1), var("x")), "s:x", 1, budget);
  ASSERT_TRUE(inverse.has_value());
  // Equality here is structural: the minus sign must sit in the numerator as the number -1, not as
  // a negation around the whole fraction.
  EXPECT_EQ(*inverse, div(num(-1), ipow(var("x"), 2)));
  // x·5: the zero term of the constant factor is skipped.
  auto first = first_as(mul({var("x"), num(5)}), "s:x", std::nullopt, budget);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, num(5));
  // The builders fold trivial parts away. An empty sum is 0, zero terms and factors of one are
  // dropped, and a single part that remains is returned itself: 0 + (x + y) + 0 gives x + y, not a
  // sum holding a sum. A zero factor turns the whole product into 0.
  EXPECT_EQ(sum({}), num(0));
  EXPECT_EQ(sum({num(0), add({var("x"), var("y")}), num(0)}), add({var("x"), var("y")}));
  EXPECT_EQ(product({num(1), mul({var("x"), var("y")}), num(1)}), mul({var("x"), var("y")}));
  EXPECT_EQ(product({var("x"), num(0)}), num(0));
  EXPECT_EQ(negate(neg(var("x"))), var("x"));
  EXPECT_EQ(negate(num(0)), num(0));
  EXPECT_EQ(divide(var("x"), num(1)), var("x"));
  // tidy leaves what has no polynomial form, and surds, as they are.
  const Expr with_sine = mul({num(2), real("sen", var("x"))});
  EXPECT_EQ(tidy(with_sine, budget), with_sine);
  const Expr with_surd = mul({root(num(2)), var("x")});
  EXPECT_EQ(tidy(with_surd, budget), with_surd);
}

TEST(Calculus, TotalDifferential) {
  // The d is placed right after the colon, so the scope before it is kept. Without a colon the
  // scope counts as empty: x gives :dx, and a bare dx is not taken for a differential.
  EXPECT_TRUE(is_differential("s:dx"));
  EXPECT_FALSE(is_differential("s:x"));
  EXPECT_FALSE(is_differential("dx"));
  EXPECT_EQ(differential_of("s:x"), "s:dx");
  EXPECT_EQ(differential_of("x"), ":dx");
  EXPECT_EQ(letter_of("s:dx"), "s:x");

  Budget budget = Budget::default_();
  // With no definitions both x and y are variables, and each contributes its partial derivative
  // times its own differential: 2xy dx from x and x^2 dy from y.
  auto d = total_differential(expression("x^2 y"), {}, budget);
  ASSERT_TRUE(d.has_value());
  EXPECT_TRUE(same(*d, expression("2x y dx + x^2 dy"))) << d->render();
  // A learned letter is put in one level deep: z = x² gives dz = 2x dx.
  const Definitions z = learned({"z = x^2"});
  // y has no definition here, so it stays a variable and contributes plain dy beside the 2x dx
  // that comes from z.
  auto of_z = resolved(z, "d(z + y)");
  ASSERT_TRUE(of_z.has_value());
  EXPECT_TRUE(same(*of_z, expression("2x dx + dy"))) << of_z->render();
}

TEST(Calculus, CancelledOrSpentBudgetStopsTheWork) {
  // The flag is already true before the work starts, so the call has to notice it on its own and
  // report a cancellation, not a limit.
  auto flag = std::make_shared<std::atomic<bool>>(true);
  Budget canceled = Budget::new_(flag);
  auto refused = derivative(expression("x^3 + x"), "s:x", 1, canceled);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "canceled");

  Budget spent = Budget::default_();
  // The counter is set to its limit by hand, so even a small derivative goes over it and no costly
  // input is needed to reach the refusal.
  spent.work = Budget::kWorkLimit;
  auto over = derivative(expression("x^3 + x"), "s:x", 1, spent);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, "computation_limit");
}

// --- Slips ---------------------------------------------------------------------

std::optional<std::string> slip_of(const std::vector<std::string>& definitions, std::string_view claim) {
  Budget budget = Budget::default_();
  auto result = derived(line(claim), learned(definitions), budget);
  EXPECT_TRUE(result.has_value()) << claim << ": " << (result ? "" : result.error().debug());
  // Nullopt stands for a judged claim without a named slip and also for a line to which derived
  // gives no answer. Only an error or an outcome other than Claimed is reported as a failure.
  if (!result || !*result) return std::nullopt;
  const auto* claimed = std::get_if<Derived::Claimed>(&(*result)->outcome);
  EXPECT_NE(claimed, nullptr) << claim;
  return claimed != nullptr ? claimed->slip : std::nullopt;
}

TEST(CalculusSlips, TheLearnersMistakeIsNamed) {
  struct Case {
    std::string function;
    std::string claim;
    std::optional<std::string> slip;
  };
  // For x/(x + 1) the right numerator is 1·(x + 1) - x·1 = 1. Swapped terms give -1 and a plus
  // sign gives 2x + 1, and both carry the same name. The nullopt rows are wrong claims that stay
  // unnamed: y'' = 6x^2 keeps the exponent in its second step, and f' = a*x loses the factor 2
  // beside a second letter, yet neither is given a slip.
  const std::vector<Case> cases = {
      {"y = x^3", "y' = 3x^3", "power-exponent-kept"},
      {"y = x^3", "y' = x^2", "power-coefficient-lost"},
      {"y = x^2 sen x", "y' = 2x cos x", "product-of-derivatives"},
      {"y = x/(x + 1)", "y' = -1/(x + 1)^2", "quotient-rule-order"},
      {"y = x/(x + 1)", "y' = (2x + 1)/(x + 1)^2", "quotient-rule-order"},
      {"y = (2x + 1)^3", "y' = 3(2x + 1)^2", "chain-factor-lost"},
      {"y = sen(2x)", "y' = cos(2x)", "chain-factor-lost"},
      {"y = x^2 + 5", "y' = 2x + 5", "constant-kept"},
      {"y = 2x", "y' = 2x", std::nullopt},
      {"y = x^3", "y' = 7x", std::nullopt},
      {"f(x) = x^3", "f'(t) = 3t^3", "power-exponent-kept"},
      {"y = x^3", "y'' = 6x^2", std::nullopt},
      {"f(x) = a*x^2", "f' = a*x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(slip_of({c.function}, c.claim), c.slip) << c.function << "; " << c.claim;
}

TEST(CalculusSlips, EachVariantChangesOnlyItsOwnRule) {
  // The index is the number first_as takes as its variant, so reordering the identifiers would
  // attach the wrong name to a slip. The first, the last used here and one between them are
  // pinned.
  EXPECT_EQ(slip_identifier(0), "power-exponent-kept");
  EXPECT_EQ(slip_identifier(4), "quotient-rule-order");
  EXPECT_EQ(slip_identifier(6), "constant-kept");
  // Under the constant slip the 1 inside (2x + 1)³ survives only where a sum is
  // derived; the power rule itself is right.
  Budget budget = Budget::default_();
  // With variant 6 the inner sum 2x + 1 derives to 2 + 1, the constant being kept as it stands,
  // where the right rule gives 2 + 0. The outer factor 3(2x + 1)^2 is unaffected.
  auto kept = first_as(expression("(2x + 1)^3"), "s:x", 6, budget);
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(same(*kept, expression("3(2x + 1)^2 (2 + 1)"))) << kept->render();
  // A failing trial is skipped: |x| refuses every variant, so nothing is named.
  EXPECT_EQ(slip(expression("|x| + x^2"), "s:x", expression("x"), expression("2x")), std::nullopt);
}

// --- Claims ----------------------------------------------------------------------

core::Result<std::optional<Derived>> derive_line(const std::vector<std::string>& definitions,
                                                 std::string_view text) {
  // The answer has two layers: the outer one fails when derived refuses, and the inner one is
  // empty when the line holds nothing to derive. Callers have to check both before they look at
  // the outcome.
  Budget budget = Budget::default_();
  return derived(line(text), learned(definitions), budget);
}

// "same", "differs", or "unavailable" and the code.
std::string verdict(const Compared& c) {
  if (std::holds_alternative<Compared::Same>(c)) return "same";
  if (std::holds_alternative<Compared::Differs>(c)) return "differs";
  // Whatever is neither Same nor Differs is taken to be Unavailable. If Compared gained another
  // alternative, std::get would throw here.
  return "unavailable " + std::string(std::get<Compared::Unavailable>(c).code);
}

TEST(CalculusClaims, ClaimsAreComparedWithTheComputedDerivative) {
  struct Case {
    std::vector<std::string> definitions;
    std::string line;
    std::string verdict;
  };
  const std::vector<Case> cases = {
      {{"y = x^3"}, "y' = 3x^2", "same"},
      {{"y = x^3"}, "y' = 3x", "differs"},
      {{"f(x) = x^2"}, "f'(x) = 2x", "same"},
      {{"y = sen x"}, "y' = cos x", "same"},
      {{"y = sen x"}, "y' = -cos x", "differs"},
      {{}, "d/dx (x^2) = 2x", "same"},
      {{"z = x^2 y"}, "dz = 2x y dx + x^2 dy", "same"},
      // Both sides name the same letters: the line comparison decides alone.
      {{"y = x^2"}, "dy = 2x dx", "same"},
      {{"y = x^2"}, "dy = 3x dx", "differs"},
      // No value learned for z: dz stands for itself, and the identity check
      // finds dz = 2 against 2·3·1 = 6 at the first trial.
      {{}, "dz = 2x dx", "differs"},
      // The line comparison leaves a root of a letter open, and so does the claim.
      {{"y = √x"}, "y' = 1/(2√x)", "unavailable root_unavailable"},
  };
  for (const Case& c : cases) {
    auto result = derive_line(c.definitions, c.line);
    ASSERT_TRUE(result.has_value() && result->has_value()) << c.line;
    // These lines must be judged as claims. A Resolved outcome would mean the derivative was only
    // put in and never compared.
    const auto* claimed = std::get_if<Derived::Claimed>(&(*result)->outcome);
    ASSERT_NE(claimed, nullptr) << c.line;
    EXPECT_EQ(verdict(claimed->compared), c.verdict) << c.line;
  }
}

TEST(CalculusClaims, AWrongDifferentialShowsItsWitness) {
  // The claim leaves out the term x^2 dy, so it is wrong wherever both x and dy are nonzero.
  auto result = derive_line({"z = x^2 y"}, "dz = 2x y dx");
  ASSERT_TRUE(result.has_value() && result->has_value());
  const auto& claimed = std::get<Derived::Claimed>((*result)->outcome);
  const auto* differs = std::get_if<Compared::Differs>(&claimed.compared);
  ASSERT_NE(differs, nullptr);
  const auto* at = std::get_if<algebra::lines::Shown::At>(&*differs->witness);
  ASSERT_NE(at, nullptr);
  // Letters in ascending identifier order take 1, 2, 3, 4 at the first trial.
  const std::vector<std::pair<std::string, Rational>> values = {
      {"s:dx", algebra::rational(1)}, {"s:dy", algebra::rational(2)},
      {"s:x", algebra::rational(3)},  {"s:y", algebra::rational(4)}};
  // The vectors are compared element by element, so the order of the letters is tested along with
  // their values.
  EXPECT_EQ(at->values, values);
  // The witness holds: 2·3·4·1 + 3²·2 = 42 expected, 2·3·4·1 = 24 written.
  EXPECT_TRUE(at->first_sides.defined);
  // The first side is the computed differential and the second the one the learner wrote. Swapping
  // them would exchange 42 and 24.
  EXPECT_EQ(at->first_sides.value, algebra::rational(42));
  EXPECT_TRUE(at->second_sides.defined);
  EXPECT_EQ(at->second_sides.value, algebra::rational(24));
  // The left side is kept as written, dz, and is not replaced by the computed differential. No
  // slip is named for this claim.
  EXPECT_EQ(claimed.written, Expr(Expr::Symbol{"s:dz"}));
  EXPECT_FALSE(claimed.slip.has_value());

  Budget budget = Budget::default_();
  // Equal sides yield no witness at any trial, and the answer must then be Same.
  auto undecided = identity(expression("x^2 y dx"), expression("x^2 y dx"), budget);
  ASSERT_TRUE(undecided.has_value());
  EXPECT_TRUE(std::holds_alternative<Compared::Same>(*undecided));
}

TEST(CalculusClaims, TheIdentityCheckTriesSixPoints) {
  struct Case {
    std::string expected;
    std::string written;
    std::string verdict;  // or the code of the failure
    std::vector<std::pair<std::string, Rational>> values;  // of a witness
  };
  // In the second row the sides at x = 2 are 1/(2 - 1) + 2 = 3 and 2, which is a witness. In the
  // third row the first trial has a = 1 and b = 2, so the denominator is 2 - 1 - 1 = 0. It is zero
  // at the later trials too, so no point can be weighed and the check stays open.
  const std::vector<Case> cases = {
      {"(x + 1)^2", "x^2 + 2x + 1", "same", {}},
      // Undefined at x = 1, the first trial; the witness is the second.
      {"1/(x - 1) + x", "x", "differs", {{"s:x", algebra::rational(2)}}},
      // b − a − 1 is zero at every trial point (a = i, b = i + 1).
      {"1/(b - a - 1)", "0", "unavailable check_unavailable", {}},
      // The difference has no polynomial form: its refusal is the answer.
      {"√x", "x", "root_unavailable", {}},
  };
  for (const Case& c : cases) {
    Budget budget = Budget::default_();
    auto result = identity(expression(c.expected), expression(c.written), budget);
    if (!result) {
      EXPECT_EQ(result.error().code, c.verdict) << c.expected;
      continue;
    }
    EXPECT_EQ(verdict(*result), c.verdict) << c.expected;
    if (const auto* differs = std::get_if<Compared::Differs>(&*result)) {
      const auto* at = std::get_if<algebra::lines::Shown::At>(&*differs->witness);
      ASSERT_NE(at, nullptr) << c.expected;
      EXPECT_EQ(at->values, c.values) << c.expected;
      // A side may lack a value at a point where it is undefined, so both are checked before they
      // are dereferenced.
      ASSERT_TRUE(at->first_sides.value && at->second_sides.value) << c.expected;
      EXPECT_NE(*at->first_sides.value, *at->second_sides.value) << c.expected;
    }
  }
  auto flag = std::make_shared<std::atomic<bool>>(true);
  Budget canceled = Budget::new_(flag);
  auto stopped = identity(expression("dz"), expression("2x dx"), canceled);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().code, "canceled");
}

TEST(CalculusClaims, LinesThatClaimNothingAreResolved) {
  struct Case {
    std::vector<std::string> definitions;
    std::string line;
    std::string left;
    std::optional<std::string> right;
  };
  // Here the derivative is put in and the line is handed on unjudged. With y = x^3, y' = 6 becomes
  // the equation 3x^2 = 6, and f'(2) = 4 becomes 4 = 4.
  const std::vector<Case> cases = {
      {{"f(x) = x^2"}, "f'(2) = 4", "4", "4"},
      {{"y = x^3"}, "y' = 6", "3x^2", "6"},
      {{}, "(x^2)' + 1", "2x + 1", std::nullopt},
  };
  for (const Case& c : cases) {
    auto result = derive_line(c.definitions, c.line);
    ASSERT_TRUE(result.has_value() && result->has_value()) << c.line;
    const auto* resolved_line = std::get_if<Derived::Resolved>(&(*result)->outcome);
    ASSERT_NE(resolved_line, nullptr) << c.line;
    // The elements are references into the resolved item, so result has to stay alive and
    // unchanged while they are used.
    const auto exprs = resolved_line->item.expressions();
    ASSERT_EQ(exprs.size(), c.right ? 2u : 1u) << c.line;
    EXPECT_TRUE(same(exprs[0], expression(c.left))) << c.line << " gave " << exprs[0].get().render();
    if (c.right) {
      EXPECT_TRUE(same(exprs[1], expression(*c.right))) << c.line;
    }
  }
  // The line holds no derivative or differential, so the call succeeds with an empty answer,
  // although y has a definition.
  auto nothing = derive_line({"y = x^3"}, "y = 2x + 1");
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());
  // A function definition whose body contains a derivative is an error, not an empty answer.
  auto definition = derive_line({}, "f(x) = (x^2)'");
  ASSERT_FALSE(definition.has_value());
  EXPECT_EQ(definition.error(), unavailable());
}

}  // namespace
}  // namespace lumaro::calculus
