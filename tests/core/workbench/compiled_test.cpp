/*
 * Evaluates polynomials in x with a parameter c from their source text and pins the outcome: whole
 * JSON records for a few, selected fields for many more. A work counter passed by reference runs
 * through the budget and read-back tests. It carries the charge so far, the callee raises it, and
 * a run that would pass parser::kWorkLimit fails. The last test compares two ways of confirming a
 * written form, parsing its LaTeX text and working straight from the numbers. They must agree in
 * result, error and charge, so a change to what the reader charges has to be matched in the direct
 * versions.
 */
#include "core/workbench/compiled.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/workbench/forms.hpp"
#include "core/json/record.hpp"
#include "core/parser/parser.hpp"

namespace lumaro {
namespace compiled_test {
namespace {

// Calls value() without a check, so the pieces must be ones that Rational::make accepts. A sign
// goes in the numerator, as in q("-5") or q("-1", "4").
Rational q(std::string_view numerator, std::string_view denominator = "1") {
  return Rational::make(numerator, denominator).value();
}

// A failed evaluation comes back as text too, so a comparison with the expected record then fails
// showing the error message.
std::string text_of(std::string_view source, const Rational& c, Domain domain) {
  const auto result = evaluate(source, c, domain);
  if (!result) return "error: " + result.error().message;
  return json::to_text(*result);
}

// The whole record, as the notebook store keeps it.
TEST(Evaluate, WritesTheFullRecordOfAQuadratic) {
  // The comparison is of exact text, so key order, the string form of integers and the ".0" on
  // whole doubles are all fixed here. The numbers follow from a = 1, b = -5, constant = 6: the
  // discriminant is 25 - 24 = 1, the roots are (5 - 1)/2 = 2 and (5 + 1)/2 = 3, and the vertex is
  // at x = 5/2, y = 25/4 - 25/2 + 6 = -1/4.
  EXPECT_EQ(text_of("x^2 - 5x + 6", q("0"), Domain::Real),
            R"~({"dependsOnC":false,"fragment":"polynomial-v1","expression":"x^2 - 5x + 6",)~"
            R"~("parameter":{"numerator":"0","denominator":"1"},"domain":"real","degree":2,)~"
            R"~("coefficients":{"a":{"numerator":"1","denominator":"1"},"b":{"numerator":"-5","denominator":"1"},)~"
            R"~("constant":{"numerator":"6","denominator":"1"}},)~"
            R"~("approximateCoefficients":{"a":1.0,"b":-5.0,"constant":6.0},)~"
            R"~("discriminant":{"numerator":"1","denominator":"1"},"rootSet":"finite",)~"
            R"~("roots":[{"exact":"2","real":2.0,"imaginary":0.0,"multiplicity":1},)~"
            R"~({"exact":"3","real":3.0,"imaginary":0.0,"multiplicity":1}],)~"
            R"~("vertex":{"x":{"numerator":"5","denominator":"2"},"y":{"numerator":"-1","denominator":"4"}},)~"
            R"~("forms":{"expanded":"x^{2} - 5x + 6",)~"
            R"~("completedSquare":"\\left(x - \\frac{5}{2}\\right)^{2} - \\frac{1}{4}",)~"
            R"~("factored":"\\left(x - \\left(2\\right)\\right)\\left(x - \\left(3\\right)\\right)"},)~"
            R"~("checks":[{"label":"Expanded coefficients","left":"x^2 - 5x + 6","right":"x^{2} - 5x + 6","verified":true},)~"
            R"~({"label":"Completed-square coefficients","left":"x^{2} - 5x + 6",)~"
            R"~("right":"\\left(x - \\frac{5}{2}\\right)^{2} - \\frac{1}{4}","verified":true},)~"
            R"~({"label":"Factored coefficients","left":"x^{2} - 5x + 6",)~"
            R"~("right":"\\left(x - \\left(2\\right)\\right)\\left(x - \\left(3\\right)\\right)","verified":true}]})~");
}

TEST(Evaluate, WritesTheRecordOfAParameterInBothDomains) {
  // The pieces shared by both records. Each but the checks ends in a comma, so they only form
  // valid JSON when joined in the order used below.
  constexpr std::string_view kHead =
      R"~({"dependsOnC":true,"fragment":"polynomial-v1","expression":"x^2 + c",)~"
      R"~("parameter":{"numerator":"4","denominator":"1"},)~";
  // With c = 4 the discriminant is 0 - 4·1·4 = -16. It does not depend on the domain, which
  // decides only whether the two roots are listed.
  constexpr std::string_view kMiddle =
      R"~("degree":2,)~"
      R"~("coefficients":{"a":{"numerator":"1","denominator":"1"},"b":{"numerator":"0","denominator":"1"},)~"
      R"~("constant":{"numerator":"4","denominator":"1"}},)~"
      R"~("approximateCoefficients":{"a":1.0,"b":0.0,"constant":4.0},)~"
      R"~("discriminant":{"numerator":"-16","denominator":"1"},)~";
  constexpr std::string_view kVertex =
      R"~("vertex":{"x":{"numerator":"0","denominator":"1"},"y":{"numerator":"4","denominator":"1"}},)~";
  // Left open, without its closing bracket, because the complex record adds a third check to the
  // same array.
  constexpr std::string_view kChecks =
      R"~("checks":[{"label":"Expanded coefficients","left":"x^2 + c","right":"x^{2} + 4","verified":true},)~"
      R"~({"label":"Completed-square coefficients","left":"x^{2} + 4","right":"x^{2} + 4","verified":true})~";

  // Over the reals a negative discriminant gives an empty root set and a null factored form, so no
  // factored check is written either.
  EXPECT_EQ(text_of("x^2 + c", q("4"), Domain::Real),
            std::string(kHead) + R"~("domain":"real",)~" + std::string(kMiddle) + R"~("rootSet":"empty","roots":[],)~" +
                std::string(kVertex) + R"~("forms":{"expanded":"x^{2} + 4","completedSquare":"x^{2} + 4","factored":null},)~" +
                std::string(kChecks) + "]}");

  // The same polynomial over the complex numbers has the roots -2i and 2i, and with them a
  // factored form and its check.
  EXPECT_EQ(text_of("x^2 + c", q("4"), Domain::Complex),
            std::string(kHead) + R"~("domain":"complex",)~" + std::string(kMiddle) + R"~("rootSet":"finite",)~" +
                R"~("roots":[{"exact":"-2i","real":0.0,"imaginary":-2.0,"multiplicity":1},)~"
                R"~({"exact":"2i","real":0.0,"imaginary":2.0,"multiplicity":1}],)~" +
                std::string(kVertex) +
                R"~("forms":{"expanded":"x^{2} + 4","completedSquare":"x^{2} + 4",)~"
                R"~("factored":"\\left(x - \\left(-2i\\right)\\right)\\left(x - \\left(2i\\right)\\right)"},)~" +
                std::string(kChecks) +
                R"~(,{"label":"Factored coefficients","left":"x^{2} + 4",)~"
                R"~("right":"\\left(x - \\left(-2i\\right)\\right)\\left(x - \\left(2i\\right)\\right)","verified":true}]})~");

  // Another value of c moves the roots onto the real line.
  const auto minus_four = evaluate("x^2 + c", q("-4"), Domain::Real).value();
  // Stops the test before the indexing below if a root is missing.
  ASSERT_EQ(minus_four.roots.size(), 2u);
  EXPECT_EQ(minus_four.roots[0].exact, "-2");
  EXPECT_EQ(minus_four.roots[1].exact, "2");
  // A negative rational root is folded into a plus sign, while a positive one stays in parentheses
  // after the minus: -2 gives x + 2, and 2 gives x - (2).
  EXPECT_EQ(minus_four.forms.factored, "\\left(x + 2\\right)\\left(x - \\left(2\\right)\\right)");
}

// Compares text with text: whatever the writer puts out must survive reading and writing again.
// The polynomial is x²/2 + x - 1 with discriminant 1 + 2 = 3, so the trip includes roots with a
// square root in them.
TEST(Evaluate, RecordReadsBackFromItsText) {
  const auto result = evaluate("\\frac{1}{2}x^{2} + cx - 1", q("1"), Domain::Complex).value();
  const std::string text = json::to_text(result);
  const auto back = json::from_text<MathResult>(text);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(json::to_text(*back), text);
}

// One row of the table below: an expression, the value of c, and what the real-domain record must
// hold.
struct Shape {
  std::string_view source;
  // Passed to q as a numerator alone, so it is a whole number.
  std::string_view c;
  // Empty for the zero polynomial, which has no degree and whose root set is "all".
  std::optional<int> degree;
  std::string_view root_set;
  // Concerns the collected coefficients rather than the spelling or the value of c: x + c - c is
  // false because c cancels, while c*x - c is true even at c = 0, where nothing is left of it.
  std::optional<bool> depends_on_c;
  std::string_view expanded;
  // Empty for a quadratic without real roots.
  std::optional<std::string_view> factored;
  std::vector<std::string_view> roots;
  std::vector<std::string_view> labels;  // of the checks, all verified
};

TEST(Evaluate, FinishesEachDegree) {
  constexpr std::string_view kE = "Expanded coefficients";
  constexpr std::string_view kF = "Factored coefficients";
  constexpr std::string_view kC = "Completed-square coefficients";
  // The degree is the one left after c is put in, so c x^2 + x at c = 0 is linear. Square roots
  // keep the discriminant as it stands: x^2 - 2 has discriminant 8 and 2a = 2, giving \sqrt{8}/2,
  // while x^2/2 - 1 has discriminant 2 and 2a = 1, giving \sqrt{2}. A double root is listed once.
  // Labels are in record order, with the completed square before the factored form.
  const Shape cases[] = {
      {"c*x + 1", "0", 0, "empty", true, "1", "1", {}, {kE}},
      {"c*x - c", "0", std::nullopt, "all", true, "0", "0", {}, {kE}},
      {"x + c - c", "5", 1, "finite", false, "x", "x", {"0"}, {kE, kF}},
      {"-3", "0", 0, "empty", false, "-3", "-3", {}, {kE}},
      {"2x - 6", "0", 1, "finite", false, "2x - 6", "2\\left(x - \\left(3\\right)\\right)", {"3"}, {kE, kF}},
      {"x + 3", "0", 1, "finite", false, "x + 3", "\\left(x + 3\\right)", {"-3"}, {kE, kF}},
      {"-x + 3", "0", 1, "finite", false, "-x + 3", "-\\left(x - \\left(3\\right)\\right)", {"3"}, {kE, kF}},
      {"3x", "0", 1, "finite", false, "3x", "3x", {"0"}, {kE, kF}},
      {"-x - \\frac{1}{2}", "0", 1, "finite", false, "-x - \\frac{1}{2}", "-\\left(x + \\frac{1}{2}\\right)",
       {"-\\frac{1}{2}"}, {kE, kF}},
      {"c x^2 + x", "0", 1, "finite", true, "x", "x", {"0"}, {kE, kF}},
      {"x^2 + 1", "0", 2, "empty", false, "x^{2} + 1", std::nullopt, {}, {kE, kC}},
      {"x^2 - 4x + 4", "0", 2, "finite", false, "x^{2} - 4x + 4", "\\left(x - \\left(2\\right)\\right)^{2}", {"2"},
       {kE, kC, kF}},
      {"x^2", "0", 2, "finite", false, "x^{2}", "x^{2}", {"0"}, {kE, kC, kF}},
      {"2x^2 + 4x + 2", "0", 2, "finite", false, "2x^{2} + 4x + 2", "2\\left(x + 1\\right)^{2}", {"-1"}, {kE, kC, kF}},
      {"x^2 + x + \\frac{1}{4}", "0", 2, "finite", false, "x^{2} + x + \\frac{1}{4}",
       "\\left(x + \\frac{1}{2}\\right)^{2}", {"-\\frac{1}{2}"}, {kE, kC, kF}},
      {"x^2 + 5x + 6", "0", 2, "finite", false, "x^{2} + 5x + 6", "\\left(x + 3\\right)\\left(x + 2\\right)",
       {"-3", "-2"}, {kE, kC, kF}},
      {"2x^2 - 2", "0", 2, "finite", false, "2x^{2} - 2", "2\\left(x + 1\\right)\\left(x - \\left(1\\right)\\right)",
       {"-1", "1"}, {kE, kC, kF}},
      {"x^2 - 3x + 1", "0", 2, "finite", false, "x^{2} - 3x + 1",
       "\\left(x - \\left(\\frac{3}{2} - \\frac{\\sqrt{5}}{2}\\right)\\right)"
       "\\left(x - \\left(\\frac{3}{2} + \\frac{\\sqrt{5}}{2}\\right)\\right)",
       {"\\frac{3}{2} - \\frac{\\sqrt{5}}{2}", "\\frac{3}{2} + \\frac{\\sqrt{5}}{2}"}, {kE, kC, kF}},
      {"x^2 - 2", "0", 2, "finite", false, "x^{2} - 2",
       "\\left(x - \\left(-\\frac{\\sqrt{8}}{2}\\right)\\right)\\left(x - \\left(\\frac{\\sqrt{8}}{2}\\right)\\right)",
       {"-\\frac{\\sqrt{8}}{2}", "\\frac{\\sqrt{8}}{2}"}, {kE, kC, kF}},
      {"\\frac{1}{2}x^2 - 1", "0", 2, "finite", false, "\\frac{1}{2}x^{2} - 1",
       "\\frac{1}{2}\\left(x - \\left(-\\sqrt{2}\\right)\\right)\\left(x - \\left(\\sqrt{2}\\right)\\right)",
       {"-\\sqrt{2}", "\\sqrt{2}"}, {kE, kC, kF}},
  };
  for (const Shape& s : cases) {
    SCOPED_TRACE(s.source);
    const auto got = evaluate(s.source, q(s.c), Domain::Real);
    // A failure here leaves the whole test, not just this row, so later rows are not tried.
    ASSERT_TRUE(got.has_value()) << got.error().debug();
    const MathResult& r = *got;
    EXPECT_EQ(r.expression, s.source);
    if (s.degree)
      EXPECT_EQ(r.degree, std::optional<std::uint8_t>(static_cast<std::uint8_t>(*s.degree)));
    else
      EXPECT_FALSE(r.degree.has_value());
    EXPECT_EQ(r.root_set, s.root_set);
    EXPECT_EQ(r.depends_on_c, s.depends_on_c);
    EXPECT_EQ(r.forms.expanded, s.expanded);
    EXPECT_EQ(r.forms.factored, s.factored ? std::optional<std::string>(*s.factored) : std::nullopt);
    // An empty degree compares unequal to 2, so the zero polynomial is also expected to have no
    // discriminant, vertex or completed square.
    EXPECT_EQ(r.discriminant.has_value(), s.degree == 2);
    EXPECT_EQ(r.vertex.has_value(), s.degree == 2);
    EXPECT_EQ(r.forms.completed_square.has_value(), s.degree == 2);
    // These views point into the strings of r, which outlives them within the loop body.
    std::vector<std::string_view> roots, labels;
    for (const Root& root : r.roots) roots.push_back(root.exact);
    for (const IdentityCheck& check : r.checks) {
      labels.push_back(check.label);
      EXPECT_TRUE(check.verified) << check.label;
    }
    EXPECT_EQ(roots, s.roots);
    EXPECT_EQ(labels, s.labels);
  }
}

TEST(Evaluate, ApproximatesRootsItCannotWriteExactly) {
  const auto sqrt2 = evaluate("x^2 - 2", q("0"), Domain::Real).value();
  // The root is irrational, so its double is compared within a tolerance. The lower root comes
  // first.
  EXPECT_NEAR(sqrt2.roots[0].real, -1.41421356, 1e-8);
  EXPECT_NEAR(sqrt2.roots[1].real, 1.41421356, 1e-8);
  EXPECT_EQ(sqrt2.roots[0].multiplicity, 1);
  const auto twice = evaluate("x^2 - 4x + 4", q("0"), Domain::Complex).value();
  // A double root is a single entry that carries its multiplicity, not two equal entries.
  EXPECT_EQ(twice.roots[0].multiplicity, 2);
  EXPECT_EQ(twice.roots[0].real, 2.0);
}

// For a negative discriminant D the centre is -b/2a and the part is \sqrt{-D}/2a. For x^2 + 2x +
// 5, D = 4 - 20 = -16, so the centre is -1 and the part 4/2 = 2. A centre of zero is left out, and
// a part of one is written as a bare i.
TEST(Evaluate, WritesComplexRootsAsCentrePlusOrMinusAPart) {
  struct Complex {
    std::string_view source;
    std::string_view first, second;
    // The imaginary part is that of the second root. The first root is its conjugate, so it is
    // expected with the sign turned.
    double real, imaginary;
  };
  const Complex cases[] = {
      {"x^2 + 1", "-i", "i", 0.0, 1.0},
      {"x^2 + 2x + 5", "-1 - 2i", "-1 + 2i", -1.0, 2.0},
      {"x^2 + x + 1", "-\\frac{1}{2} - \\frac{\\sqrt{3}}{2}i", "-\\frac{1}{2} + \\frac{\\sqrt{3}}{2}i", -0.5,
       0.8660254037844386},
      {"\\frac{1}{2}x^2 + 1", "-\\sqrt{2}i", "\\sqrt{2}i", 0.0, 1.4142135623730951},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const auto r = evaluate(c.source, q("0"), Domain::Complex).value();
    ASSERT_EQ(r.roots.size(), 2u);
    EXPECT_EQ(r.roots[0].exact, c.first);
    EXPECT_EQ(r.roots[1].exact, c.second);
    EXPECT_EQ(r.roots[0].real, c.real);
    EXPECT_EQ(r.roots[0].imaginary, -c.imaginary);
    EXPECT_EQ(r.roots[1].imaginary, c.imaginary);
    EXPECT_EQ(r.root_set, "finite");
    // The last check is the factored one, which here multiplies out factors with complex roots.
    EXPECT_TRUE(r.checks.back().verified);
  }
  EXPECT_EQ(evaluate("x^2 + 1", q("0"), Domain::Complex)->forms.factored,
            "\\left(x - \\left(-i\\right)\\right)\\left(x - \\left(i\\right)\\right)");
}

TEST(Evaluate, PassesParserFailuresOnUnchanged) {
  // The product has degree 3, so there is no record, and the parser's own message must arrive word
  // for word.
  const auto got = evaluate("x*x*x", q("0"), Domain::Real);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "The expanded expression has degree greater than 2 in x.");
}

TEST(WorkCounter, CompiledValuesChargeFromTheirParseEachTime) {
  const auto compiled = compile_expression("(x+1)^2 + c").value();
  EXPECT_EQ(compiled.source, "(x+1)^2 + c");
  EXPECT_GT(compiled.work, 0u);
  // Evaluating twice from one compiled value must give the same record, so the first run may leave
  // nothing behind that alters the second.
  const auto once = compiled.evaluate(q("2"), Domain::Real);
  const auto twice = compiled.evaluate(q("2"), Domain::Real);
  ASSERT_TRUE(once.has_value());
  EXPECT_EQ(json::to_text(*once), json::to_text(twice.value()));

  std::uint64_t work = 0;
  ASSERT_TRUE(evaluate_using_budget("(x+1)^2 + c", q("2"), Domain::Real, work).has_value());
  // Kept apart because the counter is set anew for each run below.
  const std::uint64_t spent = work;
  // The charge must cover more than the parse: the evaluation on top of it costs over 72 units.
  EXPECT_GT(spent, compiled.work + 8 + 64);
  // The same evaluation fits exactly at the limit and not one unit over it.
  work = parser::kWorkLimit - spent;
  EXPECT_TRUE(evaluate_using_budget("(x+1)^2 + c", q("2"), Domain::Real, work).has_value());
  EXPECT_EQ(work, parser::kWorkLimit);
  // One unit less room than the evaluation needs.
  work = parser::kWorkLimit - spent + 1;
  const auto over = evaluate_using_budget("(x+1)^2 + c", q("2"), Domain::Real, work);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), MathError::computation_limit());
  EXPECT_EQ(over.error().message, "This expression requires more symbolic expansion than the current notebook supports.");
  // At most, not equal: a refused run may stop short of the limit but must not carry the counter
  // past it.
  EXPECT_LE(work, parser::kWorkLimit);

  // A spent counter cannot pay for the record itself and stays where it was.
  work = parser::kWorkLimit;
  const auto spent_out = evaluate_using_budget("x", q("0"), Domain::Real, work);
  ASSERT_FALSE(spent_out.has_value());
  EXPECT_EQ(spent_out.error().code, "computation_limit");
  EXPECT_EQ(work, parser::kWorkLimit);
}

TEST(Coefficients, AtAValueOfCInTheOrderAThenBThenConstant) {
  const auto plain = compile_expression("x^{2} + 3x - 5").value();
  // The expression has no c, so the 7 changes nothing.
  EXPECT_EQ(plain.coefficients_at(q("7")).value(), (Coefficients{q("1"), q("3"), q("-5")}));
  const auto with_c = compile_expression("c*x^2 + 1").value();
  EXPECT_EQ(with_c.coefficients_at(q("2")).value(), (Coefficients{q("2"), q("0"), q("1")}));
}

TEST(EvaluateAt, UsesHornersRuleExactly) {
  // Horner's rule computes (a·x + b)·x + constant: here (1·2 + 0)·2 - 4 = 0, and in the next line
  // (1/2 · 1/3)·1/3 = 1/18.
  EXPECT_EQ(evaluate_at(q("1"), q("0"), q("-4"), q("2")).value(), q("0"));
  EXPECT_EQ(evaluate_at(q("1", "2"), q("0"), q("0"), q("1", "3")).value(), q("1", "18"));
  // Seventy nines fit in 256 bits, but their square needs about 465, so the first multiplication
  // already fails.
  const auto huge = Rational::make(std::string(70, '9'), "1").value();
  const auto over = evaluate_at(huge, q("0"), q("0"), huge);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "This operation exceeds the 256-bit exact integer limit.");
}


// The read-backs done without the text charge and fail exactly as reading the
// text does: compared at every starting count from just short of what the
// read needs up to the limit, where the reader fails part-way.
// "p" or "p/q".
Rational fraction(std::string_view text) {
  // "-3/4" is cut at index 2 into -3 and 4, so the sign stays with the numerator.
  const std::size_t slash = text.find('/');
  return slash == std::string_view::npos ? q(text) : q(text.substr(0, slash), text.substr(slash + 1));
}

// Runs the direct check many times, so it must depend on nothing but the counter it is given.
// Being a helper, a failed ASSERT ends only this comparison and the calling test goes on.
void expect_same_read(std::string_view text, const Coefficients& expected,
                      const std::function<core::Result<bool>(std::uint64_t&)>& direct) {
  // Starting from zero, the counter ends as the full charge of the read, which sets the range of
  // the loop below.
  std::uint64_t full = 0;
  const auto whole = reads_back_as(text, expected, full);
  std::uint64_t mine = 0;
  const auto same = direct(mine);
  ASSERT_EQ(whole.has_value(), same.has_value()) << text;
  if (whole) {
    EXPECT_EQ(*whole, *same) << text;
  }
  if (!whole) {
    EXPECT_EQ(whole.error(), same.error()) << text;
  }
  // The charges must agree even when both reads fail.
  EXPECT_EQ(full, mine) << text;
  // With a full charge of 10 the starts run from the limit minus 11, which leaves a unit over,
  // through the exact fit at minus 10, to the limit itself, where nothing can be paid. The min
  // keeps the unsigned subtraction from wrapping.
  for (std::uint64_t start = parser::kWorkLimit - std::min<std::uint64_t>(full + 1, parser::kWorkLimit);
       start <= parser::kWorkLimit; ++start) {
    std::uint64_t by_text = start;
    std::uint64_t by_form = start;
    const auto read = reads_back_as(text, expected, by_text);
    const auto formed = direct(by_form);
    ASSERT_EQ(read.has_value(), formed.has_value()) << text << " from " << start;
    if (!read) {
      EXPECT_EQ(read.error(), formed.error()) << text << " from " << start;
    }
    // Also compared after a refusal, so both ways must stop at the same count and not merely
    // report the same error.
    EXPECT_EQ(by_text, by_form) << text << " from " << start;
  }
}

TEST(ReadBack, WithoutTheTextChargesAndFailsAsReadingIt) {
  // Zero, units, whole numbers and fractions of both signs. Used for all three coefficients they
  // give 729 polynomials, which include constants and the zero polynomial.
  const std::vector<std::string_view> values = {"0", "1", "-1", "2", "-3", "1/2", "-3/4", "7/5", "-1/6"};
  int quadratics_with_double_root = 0;
  for (const std::string_view a : values) {
    for (const std::string_view b : values) {
      for (const std::string_view c : values) {
        const auto source = "(" + std::string(a) + ")*x^2 + (" + std::string(b) + ")*x + (" + std::string(c) + ")";
        const auto result = evaluate(source, q("0"), Domain::Real);
        ASSERT_TRUE(result.has_value()) << source;
        const Coefficients& k = result->coefficients;
        expect_same_read(result->forms.expanded, k, [&](std::uint64_t& work) { return expanded_reads_back(k, work); });
        if (result->degree == 1) {
          // Degree 1 means b is not zero, so the division is defined. For b = 2 and constant -3
          // the root is 3/2.
          const Rational root = k.constant.neg().div(k.b).value();
          expect_same_read(*result->forms.factored, k,
                           [&](std::uint64_t& work) { return linear_factored_reads_back(k.b, root, k, work); });
        }
      }
    }
    // a(x − h)² for each h, whose discriminant is zero.
    for (const std::string_view h : values) {
      // With a = 0 no square is left. The other 8 values of a with 9 values of h make the 72
      // counted at the end.
      if (a == "0") continue;
      const Rational ka = fraction(a);
      const Rational kh = fraction(h);
      // Expands a(x - h)² to a, -2ah and ah². For a = 2 and h = -3 that is 2, 12 and 18, with
      // discriminant 144 - 144 = 0.
      const Coefficients k{ka, ka.mul(kh.add(kh).value()).value().neg(), ka.mul(kh.mul(kh).value()).value()};
      const std::string text = coefficient_prefix(ka) + factor(kh.latex(), 0.0) + "^{2}";
      expect_same_read(text, k, [&](std::uint64_t& work) { return double_root_reads_back(ka, kh, k, work); });
      const auto source = "(" + std::string(a) + ")*(x - (" + std::string(h) + "))^2";
      const auto result = evaluate(source, q("0"), Domain::Real).value();
      // Ties the text built by hand above to the one evaluate writes, so the comparison covers the
      // form that records really hold.
      EXPECT_EQ(result.forms.factored, text);
      ++quadratics_with_double_root;
    }
  }
  EXPECT_EQ(quadratics_with_double_root, 72);

  // A double root whose square leaves the 256-bit bound: refused as the reader refuses it.
  const Rational big = q("1", "680564733841876926231163732566556426752");  // 2^-129
  // These are the first two coefficients of -(x - big)². The true constant, minus the square of
  // big, cannot be held, so zero stands in its place. The read ends in an error before a match
  // could be reported.
  const Coefficients k{q("-1"), big.add(big).value(), q("0")};
  expect_same_read("-" + factor(big.latex(), 0.0) + "^{2}", k,
                   [&](std::uint64_t& work) { return double_root_reads_back(q("-1"), big, k, work); });
  std::uint64_t work = 0;
  const auto refused = double_root_reads_back(q("-1"), big, k, work);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "This operation exceeds the 256-bit exact integer limit.");
  // A coefficient that does not match is reported, not refused.
  work = 0;
  // 2(x - 1) has the constant -2, not the expected 2, so the call succeeds and holds false.
  EXPECT_FALSE(linear_factored_reads_back(q("2"), q("1"), Coefficients{q("0"), q("2"), q("2")}, work).value());
}

}  // namespace
}  // namespace compiled_test
}  // namespace lumaro
