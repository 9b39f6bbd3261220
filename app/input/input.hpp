// Typed polynomial blocks: what a learner types into the notebook's expression
// box, read into one polynomial with an optional value of its parameter c and
// an optional argument x at which to evaluate it.
//
// A block is either plain lines or one LaTeX "aligned" environment whose
// statements are separated by "\\". parse_input checks the block's shape, cuts
// it into statements, reads the two assignments as exact rationals and
// compiles the polynomial ("polynomial-v1" notation) with the workbench's
// compiler. Every refusal is "invalid_expression"; a refusal that belongs to
// one statement carries that statement's index (from 0) and its text as cut
// from the block.
//
// review_input builds what the learner sees before accepting a block (the
// statements as understood, the result record, the value at x);
// derive_evaluation computes that value and also serves the store's
// preparation and the service's revision computations. All of it is pure and
// runs on a computation worker.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/error.hpp"
#include "app/model/math.hpp"
#include "core/workbench/compiled.hpp"
#include "core/workbench/math_result.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::input {

// The input profile of a typed block.
inline constexpr std::string_view kInputProfile = "polynomial-notebook-v2";

struct ParsedInput {
  std::string expression;  // the polynomial statement, trimmed, alignment markers turned into spaces
  CompiledPolynomial compiled;
  std::vector<model::ReviewedStatement> statements;  // in block order
  std::optional<Rational> parameter;                 // the value the block gives c
  std::optional<Rational> evaluation_argument;       // the value the block gives x
};

app::Result<ParsedInput> parse_input(std::string_view text);

// A block typed where the decimal mark is a comma ("x^2 - 2,5x + 1",
// "c = 0,5"), as parse_input reads it: every comma between two digits made a
// point. The learner's own text is kept as they typed it.
std::string decimal_points(std::string_view text);

// A block as the learner typed it, as parse_input reads it: the keyboard's
// "+-", "+/-" and "!=" read as ± and ≠ where they are clear, and left as
// written where they can also be the two signs they are made of, by the rule
// every reader of typed lines uses (core/reading/keyboard.hpp), so that
// "x^2 +- 1" is refused as x² ± 1 is and never drawn as x² − 1; and, under a
// decimal comma, `decimal_points`. The review and the accept both read so.
std::string typed_block(std::string_view text, bool decimal_comma);

// The value on the right of "c =" or "x =": an integer, a terminating decimal
// or a fraction of integers (also \frac, \dfrac, \tfrac).
app::Result<Rational> parse_literal(std::string_view text, std::string_view letter);

// The name of an environment opened (tag "\begin") or closed ("\end") at the
// start of `text`, and the text after the name's closing brace.
app::Result<std::pair<std::string, std::string_view>> environment_tag(std::string_view text, std::string_view tag);

// The content of the brace group that leads `text` (braces do not nest) and
// the text after it.
app::Result<std::pair<std::string_view, std::string_view>> literal_group(std::string_view text);

// "-digits" or "digits" for a signed whole number.
app::Result<std::string> signed_integer(std::string_view text);

// The exact rational of a numerator and a denominator text.
app::Result<Rational> rational(std::string_view numerator, std::string_view denominator);

// The review of a block: the block's c when it gives one, else
// `default_parameter`, in `domain`.
app::Result<model::ReviewExpression> review_input(std::string_view text, const Rational& default_parameter,
                                                  Domain domain);

// The value of the result's quadratic at x; none without x.
app::Result<std::optional<model::Evaluation>> derive_evaluation(const MathResult& result,
                                                                const std::optional<Rational>& x);

}  // namespace lumaro::input
