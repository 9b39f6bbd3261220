/*
 * Reads a typed block of mathematics into one polynomial with optional assignments to c and x,
 * then evaluates it for review. parse_input strips the optional aligned environment, cuts the body
 * into statements and feeds them in order to read_statement, which fills one ParsedInput.
 * review_input evaluates that result and derives the value at x if one was given. Cutting works on
 * views into the caller's text, which become owned strings before statements are read. Refusals
 * are returned as errors, carrying the statement's index and text where one statement is to blame.
 */
#include "app/input/input.hpp"

#include <cstdint>

#include "app/base/text.hpp"
#include "core/reading/keyboard.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::input {
namespace {

constexpr std::string_view kCode = "invalid_expression";
// Counted in Unicode scalar values, not bytes, so a "−" of three UTF-8 bytes counts once. The
// number is repeated in the text of kTooLong, and the two must change together.
constexpr std::size_t kMaxCharacters = 1024;

constexpr std::string_view kTooLong = "Use an input of at most 1024 characters.";
constexpr std::string_view kPlainEnvironment = "Use one balanced outer aligned environment.";
constexpr std::string_view kNoOpeningBrace = "Use a balanced outer aligned environment.";
constexpr std::string_view kNameOpen = "Close the mathematical environment name.";
constexpr std::string_view kMalformedTag = "The mathematical environment is malformed.";
constexpr std::string_view kNested = "Nested mathematical environments require correction.";
constexpr std::string_view kNoEnd = "Close the outer aligned environment.";
constexpr std::string_view kAfterEnd = "Keep all statements inside one outer aligned block.";
constexpr std::string_view kUnbalanced = "Balance the braced groups in this block.";
constexpr std::string_view kUnclosed = "Close the braced groups in this block.";
constexpr std::string_view kGroupedMarker = "Keep alignment markers outside grouped mathematics.";
constexpr std::string_view kLiteralAmpersand = "A literal ampersand is outside polynomial-v1 notation.";
constexpr std::string_view kEmptyStatement = "Remove the empty statement from this block.";
constexpr std::string_view kSecondParameter = "Use one c assignment in this block.";
constexpr std::string_view kSecondArgument = "Use one x evaluation argument in this block.";
constexpr std::string_view kSecondPolynomial = "Use one polynomial in this block.";
constexpr std::string_view kNoPolynomial = "Write a polynomial alongside the assignments before using this block.";
// Also serves as a marker: parse_literal compares an error's message with this text to replace it
// by one naming the letter. Literal helpers must refuse with exactly this constant for that to
// work.
constexpr std::string_view kGenericLiteral = "Use an integer, a terminating decimal or a fraction of integers.";

model::AppError refusal(std::string_view message) { return model::AppError(kCode, std::string(message)); }

std::unexpected<model::AppError> refuse(std::string_view message) { return std::unexpected(refusal(message)); }

std::string_view trim(std::string_view text) { return base::trim_white_space(text); }

// `text` without its leading Unicode white space.
std::string_view trim_start(std::string_view text) {
  // The offset is the distance between the two data pointers, which holds because the trimmed text
  // is a view into `text`. An empty result is handled apart, since its pointer need not lie inside
  // `text`.
  const std::string_view trimmed = base::trim_white_space(text);
  if (trimmed.empty()) return text.substr(text.size());
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// Takes a leading sign ("-", "−" U+2212, "–" U+2013 or "+") off `text`;
// true when it made the value negative.
bool take_sign(std::string_view& text) {
  // At most one sign is taken, and the whole UTF-8 sequence is removed, since the two typographic
  // signs are longer than one byte.
  for (const std::string_view minus : {std::string_view("-"), std::string_view("\u2212"), std::string_view("\u2013")}) {
    if (text.starts_with(minus)) {
      text.remove_prefix(minus.size());
      return true;
    }
  }
  if (text.starts_with('+')) text.remove_prefix(1);
  return false;
}

// True for an empty text as well, so callers that need a digit must test for emptiness themselves.
bool all_digits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The numerator with the value's sign applied: two minus signs cancel.
std::string signed_by(std::string numerator, bool negative) {
  // For "-\frac{-3}{4}" the outer sign makes `negative` true and the numerator is "-3", so the
  // result is "3" and the value 3/4.
  if (!negative) return numerator;
  if (numerator.starts_with('-')) return numerator.substr(1);
  return "-" + numerator;
}

// Takes the outer sign first, then tries a LaTeX fraction, a slash, a decimal point and last a
// plain integer. The sign ends up on the numerator in each form.
app::Result<Rational> literal_value(std::string_view text) {
  text = trim(text);
  const bool negative = take_sign(text);
  text = trim_start(text);

  if (text.starts_with('\\')) {
    std::string_view rest;
    for (const std::string_view command : {"\\frac", "\\dfrac", "\\tfrac"}) {
      if (text.starts_with(command)) {
        rest = text.substr(command.size());
        break;
      }
    }
    // A null pointer means no fraction command matched. A command with nothing after it leaves an
    // empty but non-null view, which literal_group then refuses.
    if (rest.data() == nullptr) return refuse(kGenericLiteral);
    const auto [numerator_text, after_numerator] = LUMARO_TRY(literal_group(rest));
    const auto [denominator_text, after_denominator] = LUMARO_TRY(literal_group(after_numerator));
    if (!trim(after_denominator).empty()) return refuse(kGenericLiteral);
    const std::string numerator = signed_by(LUMARO_TRY(signed_integer(numerator_text)), negative);
    return rational(numerator, LUMARO_TRY(signed_integer(denominator_text)));
  }
  // The first slash divides, so "1/2/3" leaves "2/3" as the denominator, which signed_integer
  // refuses. The denominator may carry a sign of its own.
  if (const auto slash = text.find('/'); slash != std::string_view::npos) {
    const std::string numerator = signed_by(LUMARO_TRY(signed_integer(text.substr(0, slash))), negative);
    return rational(numerator, LUMARO_TRY(signed_integer(text.substr(slash + 1))));
  }
  if (const auto point = text.find('.'); point != std::string_view::npos) {
    std::string_view whole = text.substr(0, point);
    const std::string_view decimals = text.substr(point + 1);
    // One side of the point may be empty but not both: "2." and ".5" pass, "." does not. Signs and
    // spaces inside either part are refused, as the outer sign is already gone.
    if (!all_digits(whole) || !all_digits(decimals) || (whole.empty() && decimals.empty()))
      return refuse(kGenericLiteral);
    if (whole.empty()) whole = "0";
    // The point is dropped and the denominator gets one zero per decimal. For "-.25" the whole
    // part becomes "0", the numerator "-025" and the denominator "100".
    std::string numerator = negative ? "-" : "";
    numerator.append(whole).append(decimals);
    std::string denominator = "1";
    denominator.append(decimals.size(), '0');
    return rational(numerator, denominator);
  }
  return rational(signed_by(LUMARO_TRY(signed_integer(text)), negative), "1");
}

// A statement "<letter> = value": the value's text, trimmed; none for any
// other statement. `statement` is trimmed.
std::optional<std::string_view> assignment(std::string_view statement, char letter) {
  // The letter must be followed by "=" with nothing but white space between, so "x^2 = 1" is no
  // assignment. "c =" is one, with an empty value that the literal reader refuses later.
  if (statement.empty() || statement.front() != letter) return std::nullopt;
  const std::string_view rest = trim_start(statement.substr(1));
  if (!rest.starts_with('=')) return std::nullopt;
  return trim(rest.substr(1));
}

bool is_assignment(std::string_view line) {
  const std::string_view trimmed = trim(line);
  return assignment(trimmed, 'c').has_value() || assignment(trimmed, 'x').has_value();
}

// `body` is a view into the text given to shape_of, so that text must outlive the Shape.
struct Shape {
  bool aligned = false;
  std::string_view body;
};

app::Result<Shape> shape_of(std::string_view trimmed) {
  if (!trimmed.starts_with("\\begin")) {
    if (trimmed.find("\\begin") != std::string_view::npos || trimmed.find("\\end") != std::string_view::npos)
      return refuse(kPlainEnvironment);
    return Shape{false, trimmed};
  }
  const auto [name, rest] = LUMARO_TRY(environment_tag(trimmed, "\\begin"));
  // The search covers all that follows the opening tag, so a second environment placed after the
  // first one's end is also refused as nested.
  if (rest.find("\\begin") != std::string_view::npos) return refuse(kNested);
  const auto end = rest.find("\\end");
  if (end == std::string_view::npos) return refuse(kNoEnd);
  const auto [end_name, after] = LUMARO_TRY(environment_tag(rest.substr(end), "\\end"));
  if (!trim(after).empty()) return refuse(kAfterEnd);
  return Shape{true, rest.substr(0, end)};
}

// The pieces between "\\" at brace depth 0.
app::Result<std::vector<std::string_view>> pieces_of(std::string_view body) {
  std::vector<std::string_view> pieces;
  std::size_t depth = 0;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < body.size()) {
    // A pair of backslashes is consumed whole before braces are looked at, so its second backslash
    // cannot start another pair. Inside braces the pair is skipped without cutting, which keeps
    // row breaks of grouped mathematics within one statement.
    if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '\\') {
      if (depth == 0) {
        pieces.push_back(body.substr(start, i - start));
        start = i + 2;
      }
      i += 2;
      continue;
    }
    if (body[i] == '{') {
      ++depth;
    } else if (body[i] == '}') {
      // `depth` is unsigned, so the test for zero must come before the decrement or it would wrap
      // around.
      if (depth == 0) return refuse(kUnbalanced);
      --depth;
    }
    ++i;
  }
  if (depth > 0) return refuse(kUnclosed);
  // The last piece is added even when empty, so the result never is, and parse_input may call
  // front() on it. A trailing "\\" therefore yields an empty final statement, which read_statement
  // refuses.
  pieces.push_back(body.substr(start));
  return pieces;
}

// A plain block of one piece, read by lines: each assignment line is a
// statement; the first other non-blank line starts the polynomial statement,
// to which every later other line is appended after a line feed.
std::vector<std::string> lines_of(std::string_view body) {
  std::vector<std::string> statements;
  // An index rather than a pointer, because adding later statements can move the vector's strings.
  // For the lines "x^2", "c = 2", "+ 1" it is 0: the last line joins the first, giving "x^2", line
  // feed, "+ 1" as one statement and "c = 2" as the other.
  std::optional<std::size_t> polynomial;
  std::size_t start = 0;
  // With `<=` the empty line after a final line feed is still visited; the loop ends because
  // `start` then becomes one more than the size.
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    if (end < body.size() && line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;

    if (is_assignment(line)) {
      statements.emplace_back(line);
    } else if (polynomial) {
      // Blank lines after the polynomial has begun land here too, so its text keeps them.
      statements[*polynomial].append("\n").append(line);
    } else if (!trim(line).empty()) {
      polynomial = statements.size();
      statements.emplace_back(line);
    }
  }
  // A body of blank lines only is handed on as one statement, so that read_statement refuses it as
  // empty at index 0.
  if (statements.empty()) statements.emplace_back(body);
  return statements;
}

// Alignment markers of an aligned block's statement become spaces.
app::Result<std::string> without_markers(std::string_view statement) {
  std::string out(statement);
  // One counter serves all three bracket kinds and a surplus closing bracket is ignored, since
  // this pass only decides whether a marker lies inside a group.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth > 0) --depth;
    } else if (c == '&') {
      if (depth > 0) return refuse(kGroupedMarker);
      if (i > 0 && out[i - 1] == '\\') return refuse(kLiteralAmpersand);
      // One byte replaces one byte, so the length and the loop index stay valid. "c &= 3" becomes
      // "c  = 3", which is then recognized as an assignment.
      out[i] = ' ';
    }
  }
  return out;
}

// Reads one statement into `parsed`.
app::Status read_statement(std::string_view cut, bool aligned, ParsedInput& parsed, bool& has_polynomial) {
  // `marked` owns the characters that `statement` views and must stay in scope with it. The stored
  // statements keep `cut` as typed, markers included, while the polynomial's expression is the
  // trimmed text without them.
  const std::string marked = aligned ? LUMARO_TRY(without_markers(cut)) : std::string(cut);
  const std::string_view statement = trim(marked);
  if (statement.empty()) return refuse(kEmptyStatement);

  if (const auto value = assignment(statement, 'c')) {
    // Tested before the literal is parsed, so a second c assignment is reported as such even when
    // its value is malformed.
    if (parsed.parameter) return refuse(kSecondParameter);
    parsed.parameter = LUMARO_TRY(parse_literal(*value, "c"));
    parsed.statements.emplace_back(model::reviewed::Parameter{std::string(cut), "c", *parsed.parameter});
    return {};
  }
  if (const auto value = assignment(statement, 'x')) {
    if (parsed.evaluation_argument) return refuse(kSecondArgument);
    parsed.evaluation_argument = LUMARO_TRY(parse_literal(*value, "x"));
    parsed.statements.emplace_back(model::reviewed::Evaluation{std::string(cut), "x", *parsed.evaluation_argument});
    return {};
  }
  // Whatever is not an assignment counts as a polynomial, so a second such statement is refused
  // here without being compiled.
  if (has_polynomial) return refuse(kSecondPolynomial);
  core::Result<CompiledPolynomial> compiled = compile_expression(statement);
  if (!compiled) return std::unexpected(model::math_error(std::move(compiled.error())));
  parsed.expression = std::string(statement);
  parsed.compiled = std::move(*compiled);
  parsed.statements.emplace_back(model::reviewed::Polynomial{std::string(cut), parsed.expression});
  has_polynomial = true;
  return {};
}

// The index and text of the first statement of one kind.
template <class Kind>
std::optional<std::pair<std::uint64_t, std::string>> first_of(const std::vector<model::ReviewedStatement>& statements) {
  // The text is copied into the pair, so the position stays usable apart from the statements.
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (const auto* found = std::get_if<Kind>(&statements[i])) return std::pair{std::uint64_t{i}, found->text};
  }
  return std::nullopt;
}

// Without a position the error is returned unchanged.
model::AppError at_first_of_kind(model::AppError error, const std::optional<std::pair<std::uint64_t, std::string>>& at) {
  if (!at) return error;
  return model::AppError::at_statement(std::move(error), at->first, at->second);
}

}  // namespace

std::string decimal_points(std::string_view text) {
  std::string out(text);
  // A comma counts as decimal only with a digit directly on both sides: "1,5" becomes "1.5" but
  // "1, 5" stays. The loop leaves out the first and last characters, so both neighbors exist, and
  // `i + 1 < size` is also false for an empty text.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 1; i + 1 < out.size(); ++i)
    if (out[i] == ',' && digit(out[i - 1]) && digit(out[i + 1])) out[i] = '.';
  return out;
}

// Signs are read before commas are replaced, so decimal_points works on the text that results from
// that reading.
std::string typed_block(std::string_view text, bool decimal_comma) {
  std::string signs = marking::keyboard::signs_read(text, marking::keyboard::Doubtful::AsWritten);
  return decimal_comma ? decimal_points(signs) : signs;
}

app::Result<ParsedInput> parse_input(std::string_view text) {
  // The length is tested on the untrimmed text, so surrounding white space counts towards the
  // limit.
  if (core::utf8_scalar_count(text) > kMaxCharacters) return refuse(kTooLong);
  const Shape shape = LUMARO_TRY(shape_of(trim(text)));
  const std::vector<std::string_view> pieces = LUMARO_TRY(pieces_of(shape.body));

  std::vector<std::string> statements;
  // Only a plain block without "\\" at depth 0 is read by lines. In an aligned block, or once such
  // a break occurs, line feeds do not separate statements.
  if (shape.aligned || pieces.size() >= 2)
    statements.assign(pieces.begin(), pieces.end());
  else
    statements = lines_of(pieces.front());

  ParsedInput parsed;
  bool has_polynomial = false;
  for (std::size_t index = 0; index < statements.size(); ++index) {
    app::Status read = read_statement(statements[index], shape.aligned, parsed, has_polynomial);
    // Errors from reading a statement get its index and text here; those from the shape or the
    // cutting concern the whole block and carry no position.
    if (!read) return std::unexpected(model::AppError::at_statement(std::move(read.error()), index, statements[index]));
  }
  // Assignments alone are not enough: "c = 2" by itself reads without error and is refused here.
  if (!has_polynomial) return refuse(kNoPolynomial);
  return parsed;
}

app::Result<Rational> parse_literal(std::string_view text, std::string_view letter) {
  app::Result<Rational> value = literal_value(text);
  // Other errors, such as one that Rational::make reports, pass through with their own message.
  if (!value && value.error().message == kGenericLiteral)
    return refuse("Set " + std::string(letter) + " to an integer, a terminating decimal or a fraction of integers.");
  return value;
}

app::Result<std::pair<std::string, std::string_view>> environment_tag(std::string_view text, std::string_view tag) {
  if (!text.starts_with(tag)) return refuse(kMalformedTag);
  // White space is allowed before the brace and inside it, so "\begin { aligned }" is accepted.
  // The returned rest is a view into `text`, while the name is a copy.
  const std::string_view after_tag = trim_start(text.substr(tag.size()));
  if (!after_tag.starts_with('{')) return refuse(kNoOpeningBrace);
  const auto close = after_tag.find('}');
  if (close == std::string_view::npos) return refuse(kNameOpen);
  const std::string_view name = trim(after_tag.substr(1, close - 1));
  if (name != "aligned")
    return refuse("Unsupported mathematical environment \u2018" + std::string(name) + "\u2019. Use an outer aligned block.");
  return std::pair{std::string(name), after_tag.substr(close + 1)};
}

app::Result<std::pair<std::string_view, std::string_view>> literal_group(std::string_view text) {
  text = trim_start(text);
  if (!text.starts_with('{')) return refuse(kGenericLiteral);
  // The group ends at the first closing brace, so groups do not nest. "{3}{4}" gives "3" and the
  // rest "{4}", from which the next call takes the denominator.
  const auto close = text.find('}');
  if (close == std::string_view::npos) return refuse(kGenericLiteral);
  return std::pair{text.substr(1, close - 1), text.substr(close + 1)};
}

app::Result<std::string> signed_integer(std::string_view text) {
  text = trim(text);
  const bool negative = take_sign(text);
  text = trim_start(text);
  // The emptiness test is needed because all_digits accepts an empty text. "- 3" gives "-3" and
  // "+5" gives "5".
  if (text.empty() || !all_digits(text)) return refuse(kGenericLiteral);
  return (negative ? "-" : "") + std::string(text);
}

app::Result<Rational> rational(std::string_view numerator, std::string_view denominator) {
  core::Result<Rational> value = Rational::make(numerator, denominator);
  // Only the message of the core error is kept; it is reissued under this file's own error code.
  if (!value) return refuse(value.error().message);
  return std::move(*value);
}

app::Result<model::ReviewExpression> review_input(std::string_view text, const Rational& default_parameter,
                                                  Domain domain) {
  ParsedInput parsed = LUMARO_TRY(parse_input(text));
  // The default stands in only when the block sets no c, and `proposed_parameter` then stays
  // empty, so the two cases remain distinguishable in the review.
  core::Result<MathResult> result = parsed.compiled.evaluate(parsed.parameter.value_or(default_parameter), domain);
  // Evaluation concerns the polynomial, so its failure is placed at that statement, while a
  // failure to derive the value is placed at the x assignment.
  if (!result)
    return std::unexpected(at_first_of_kind(model::math_error(std::move(result.error())),
                                            first_of<model::reviewed::Polynomial>(parsed.statements)));
  app::Result<std::optional<model::Evaluation>> evaluation = derive_evaluation(*result, parsed.evaluation_argument);
  if (!evaluation)
    return std::unexpected(at_first_of_kind(std::move(evaluation.error()),
                                            first_of<model::reviewed::Evaluation>(parsed.statements)));

  // `parsed` and `result` are moved from only here, after the last step that can fail, because the
  // error paths above still read the statements and derive_evaluation reads the result.
  model::ReviewExpression review;
  review.expression = std::move(parsed.expression);
  review.input_profile = std::string(kInputProfile);
  review.statements = std::move(parsed.statements);
  review.result = std::move(*result);
  review.proposed_parameter = std::move(parsed.parameter);
  review.proposed_evaluation_argument = std::move(parsed.evaluation_argument);
  review.evaluation = std::move(*evaluation);
  return review;
}

app::Result<std::optional<model::Evaluation>> derive_evaluation(const MathResult& result,
                                                                const std::optional<Rational>& x) {
  // No argument is a success with an empty optional, not an error, so a block without an x
  // assignment can still be reviewed.
  if (!x) return std::nullopt;
  const Coefficients& c = result.coefficients;
  core::Result<Rational> value = evaluate_at(c.a, c.b, c.constant, *x);
  if (!value) return refuse(value.error().message);
  return model::Evaluation{*x, std::move(*value)};
}

}  // namespace lumaro::input
