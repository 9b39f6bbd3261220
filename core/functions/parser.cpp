/*
 * Turns typed or LaTeX-style text into a validated expression tree. parse limits the length,
 * rewrites the notation into a plain form, cuts it into tokens and hands them to a
 * recursive-descent reader whose rules run from sums through products, signs and powers down to
 * atoms. The order of these steps matters, because the tokeniser knows no backslashes or braces.
 * The reader's rules share a token list, a position and a depth count, and a closing End token
 * lets them look at the current token without a bounds test. A name such as log_2 leads back into
 * parse for its base.
 */
#include "core/functions/parser.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/evaluate.hpp"
#include "core/functions/validate.hpp"
#include "core/scalar/text.hpp"
#include "core/support/text.hpp"

namespace lumaro::functions::parser {
namespace notation {

constexpr std::string_view kInvalid = "invalid_expression";
constexpr std::string_view kLimit = "expression_limit";

std::unexpected<MathError> refuse(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

// The rewriting table, applied in this order on the whole text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kRewrites{{
    {"\u2212", "-"},
    {"\u2013", "-"},
    {"\u03C0", "pi"},
    {"\u00B2", "^2"},
    {"\u00B3", "^3"},
    {"\u00D7", "*"},
    {"\u00B7", "*"},
    {"\\left", ""},
    {"\\right", ""},
    {"\\cdot", "*"},
    {"\\times", "*"},
    {"\\pi", "pi"},
    {"\\,", " "},
    {"\\!", ""},
    {"\\mathrm{e}", "e"},
    {"\\operatorname", ""},
}};

// The names that lose their backslash, in this order.
constexpr std::array<std::string_view, 13> kCommandNames{"sqrt", "sin", "cos",    "tan",     "asin", "acos", "atan",
                                                         "approx", "degrees", "exp", "log", "ln", "abs"};

// Names that must be applied to an argument in parentheses.
bool is_function_name(std::string_view name) {
  // Used to refuse "sin x": without this test the name would become a symbol and the text a
  // product of two symbols.
  static constexpr std::array<std::string_view, 13> kNames{"ln",   "abs",  "exp",  "log",    "sin",    "cos",    "tan",
                                                           "sqrt", "asin", "acos", "atan", "approx", "degrees"};
  for (std::string_view known : kNames)
    if (known == name) return true;
  return false;
}

// Degree is a postfix sign handled in power, and Comma is accepted only between the two arguments
// of a call.
enum class Kind : std::uint8_t { Number, Name, Plus, Minus, Star, Slash, Caret, Open, Close, Comma, Degree, End };

struct Token {
  Kind kind;
  std::string text;  // Number and Name only
};

// Makes one pass over decoded characters, so that a sign outside ASCII is one element and can be
// shown whole in a message.
core::Result<std::vector<Token>> tokenise(std::u32string_view chars) {
  std::vector<Token> tokens;
  const auto append = [&](Kind kind, std::string text = {}) -> core::Result<void> {
    // The End token is added without this test, so the list may hold one token more than
    // kMaxTokens.
    if (tokens.size() == kMaxTokens) return refuse(kLimit, "The expression exceeds its token limit.");
    tokens.push_back(Token{kind, std::move(text)});
    return {};
  };
  // The loop header does not advance i; each branch has to move past what it used, or the loop
  // would not end.
  for (std::size_t i = 0; i < chars.size();) {
    const char32_t c = chars[i];
    if (scalar::text::is_white_space(c)) {
      ++i;
      continue;
    }
    std::optional<Kind> sign;
    switch (c) {
      case U'(': sign = Kind::Open; break;
      case U')': sign = Kind::Close; break;
      case U'*': sign = Kind::Star; break;
      case U'+': sign = Kind::Plus; break;
      case U',': sign = Kind::Comma; break;
      case U'-': sign = Kind::Minus; break;
      case U'/': sign = Kind::Slash; break;
      case U'^': sign = Kind::Caret; break;
      case U'\u00B0': sign = Kind::Degree; break;
      default: break;
    }
    if (sign) {
      LUMARO_CHECK(append(*sign));
      ++i;
      continue;
    }
    // Reads digits and points only, with no exponent form: "2e3" becomes the number 2 and the name
    // "e3", hence a product. A lone "." also passes as a Number and is left to
    // Rational::parse_decimal.
    if (scalar::text::is_ascii_digit(c) || c == U'.') {
      std::string run;
      int points = 0;
      for (; i < chars.size() && (scalar::text::is_ascii_digit(chars[i]) || chars[i] == U'.'); ++i) {
        if (chars[i] == U'.') ++points;
        run.push_back(static_cast<char>(chars[i]));
      }
      if (points > 1) return refuse(kInvalid, "Use one decimal point per number.");
      LUMARO_CHECK(append(Kind::Number, std::move(run)));
      continue;
    }
    // Takes the longest run, so "xy" is one symbol and not x times y, and "log_2" arrives as one
    // name, which applied relies on.
    if (scalar::text::is_ascii_letter(c)) {
      std::string run;
      for (; i < chars.size() && (scalar::text::is_ascii_letter(chars[i]) || scalar::text::is_ascii_digit(chars[i]) ||
                                  chars[i] == U'_');
           ++i) {
        // Tested before a character is added, so a name of exactly kMaxNameLength characters still
        // passes.
        if (run.size() == kMaxNameLength) return refuse("invalid_symbol", "Names are limited to 32 characters.");
        run.push_back(static_cast<char>(chars[i]));
      }
      LUMARO_CHECK(append(Kind::Name, std::move(run)));
      continue;
    }
    std::string shown;
    scalar::text::append(shown, c);
    return refuse(kInvalid, "Unrecognised character " + shown + ".");
  }
  tokens.push_back(Token{Kind::End, {}});
  return tokens;
}

bool is_rational(const Expr& e) { return std::holds_alternative<Expr::Rational>(e); }

// Each rule reads from `position` and leaves it on the first token it did not
// use; `depth` counts the operand levels open.
class Reader {
 public:
  explicit Reader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Demands the End token after the sum; otherwise "2)" would be read as 2 and the rest silently
  // ignored.
  core::Result<Expr> whole() {
    Expr result = LUMARO_TRY(sum());
    if (current().kind != Kind::End) return refuse(kInvalid, "Unexpected trailing notation.");
    return result;
  }

 private:
  const Token& current() const { return tokens_[position_]; }
  // The End token is never passed, even by a failing rule that takes it.
  Token take() {
    Token taken = tokens_[position_];
    if (taken.kind != Kind::End) ++position_;
    return taken;
  }

  // Groups from the left and writes subtraction as the addition of a negation: 1 - 2 - 3 becomes
  // (1 + (-2)) + (-3).
  core::Result<Expr> sum() {
    Expr left = LUMARO_TRY(product());
    for (;;) {
      const Kind kind = current().kind;
      if (kind != Kind::Plus && kind != Kind::Minus) return left;
      take();
      Expr right = LUMARO_TRY(product());
      left = Expr::plus(std::move(left), kind == Kind::Plus ? std::move(right) : Expr::negative(std::move(right)));
    }
  }

  // Written and implied products and quotients share one rank and group from the left, so "1/2x"
  // is (1/2) * x and not 1 / (2 x).
  core::Result<Expr> product() {
    Expr left = LUMARO_TRY(unary());
    for (;;) {
      const Kind kind = current().kind;
      if (kind == Kind::Star || kind == Kind::Slash) {
        take();
        Expr right = LUMARO_TRY(unary());
        left = kind == Kind::Star ? Expr::times(std::move(left), std::move(right))
                                  : Expr::over(std::move(left), std::move(right));
      } else if (kind == Kind::Number || kind == Kind::Name || kind == Kind::Open) {
        Expr right = LUMARO_TRY(unary());
        left = Expr::times(std::move(left), std::move(right));
      } else {
        return left;
      }
    }
  }

  core::Result<Expr> unary() {
    // Parentheses, signs, exponents and arguments all come back through this rule, so one count
    // bounds the recursion of the reader. The result is held in a variable, not unwrapped by
    // LUMARO_TRY, so that the count also falls when the operand fails.
    if (++depth_ > kMaxLevels) return refuse(kLimit, "Notation is nested too deeply.");
    core::Result<Expr> result = signed_operand();
    --depth_;
    return result;
  }

  core::Result<Expr> signed_operand() {
    if (current().kind == Kind::Plus) {
      take();
      return unary();
    }
    if (current().kind == Kind::Minus) {
      take();
      // The sign takes the whole power that follows: -x^2 is -(x^2).
      return Expr::negative(LUMARO_TRY(unary()));
    }
    return power();
  }

  core::Result<Expr> power() {
    Expr value = LUMARO_TRY(atom());
    // The degree sign binds before the caret, so 30° ^2 squares the converted angle.
    if (current().kind == Kind::Degree) {
      take();
      value = degrees(std::move(value));
    }
    if (current().kind == Kind::Caret) {
      take();
      // Read as a signed operand, which allows x^-2 and groups towers from the right: x^2^3 is
      // x^(2^3).
      Expr exponent = LUMARO_TRY(unary());
      // Decided by how the exponent is written, without evaluating it. Thus x^(4/2) holds a
      // quotient and becomes a PositiveRealPower, which numerical evaluation accepts only for a
      // positive base.
      if (auto whole = integer_exponent(exponent)) return Expr::pow(std::move(value), *whole);
      return Expr::PositiveRealPower{std::move(value), std::move(exponent)};
    }
    return value;
  }

  // Converts to radians as an exact tree: 90 degrees becomes 90 * pi / 180, with no rounding.
  static Expr degrees(Expr value) {
    return Expr::over(Expr::times(std::move(value), Expr::Pi{}), Expr::rational(180, 1));
  }

  // A rational with denominator 1, or its negation, within 32 bits.
  static std::optional<std::int32_t> integer_exponent(const Expr& exponent) {
    const Expr* inner = &exponent;
    bool negated = false;
    if (const auto* n = std::get_if<Expr::Negate>(inner)) {
      inner = &*n->value;
      negated = true;
    }
    const auto* r = std::get_if<Expr::Rational>(inner);
    if (r == nullptr || !r->value.is_integer()) return std::nullopt;
    mpz_class whole = r->value.gmp_numerator();
    // Negated before the range test, so that -2147483648 is accepted although 2147483648 alone
    // does not fit.
    if (negated) whole = -whole;
    if (!whole.fits_sint_p()) return std::nullopt;
    return static_cast<std::int32_t>(whole.get_si());
  }

  core::Result<Expr> atom() {
    Token token = take();
    switch (token.kind) {
      case Kind::Number: return Expr::Rational{LUMARO_TRY(Rational::parse_decimal(token.text))};
      case Kind::Name: return named(std::move(token.text));
      case Kind::Open: {
        Expr inside = LUMARO_TRY(sum());
        // At the end of the text take returns End without moving, so a missing parenthesis is
        // reported here.
        if (take().kind != Kind::Close) return refuse(kInvalid, "Close the parenthesis.");
        return inside;
      }
      default: return refuse(kInvalid, "Enter a number, symbol or function argument.");
    }
  }

  core::Result<Expr> named(std::string name) {
    // The constants return before a parenthesis is looked for, so "e(x)" is left to product, which
    // reads it as e times x.
    if (name == "e") return Expr::E{};
    if (name == "pi") return Expr::Pi{};
    if (current().kind != Kind::Open) {
      if (is_function_name(name)) return refuse(kInvalid, "Put the function argument in parentheses.");
      return Expr::symbol(name);
    }
    take();
    Expr first = LUMARO_TRY(sum());
    std::optional<Expr> second;
    // At most one comma is taken; with a third argument the test for the closing parenthesis
    // fails.
    if (current().kind == Kind::Comma) {
      take();
      second = LUMARO_TRY(sum());
    }
    if (take().kind != Kind::Close) return refuse(kInvalid, "Close the function argument.");
    if (second) return applied_to_two(name, std::move(first), std::move(*second));
    return applied(name, std::move(first));
  }

  static core::Result<Expr> applied(std::string_view name, Expr a) {
    if (name.size() >= 4 && name.starts_with("log_")) {
      // The base is part of the name and goes through the full parser: log_2(8) becomes log(8) /
      // log(2). With nothing after the underscore the parser gets an empty text and refuses it.
      Expr base = LUMARO_TRY(parse(name.substr(4)));
      return Expr::over(Expr::call("log", std::move(a)), Expr::call("log", std::move(base)));
    }
    // The known names come before the general call at the end, which takes any name left over:
    // "x(y + 1)" is therefore a call of x, not a product.
    if (expression::is_elementary(name)) return Expr::call(name, std::move(a));
    if (name == "ln") return Expr::call("log", std::move(a));
    if (name == "degrees") return degrees(std::move(a));
    // Not elementary: the final validation refuses it by name.
    if (name == "approx") return Expr::call(name, std::move(a));
    return Expr::FunctionCall{std::string(name), std::move(a)};
  }

  static core::Result<Expr> applied_to_two(std::string_view name, Expr p, Expr q) {
    // The base comes first: log(2, 8) is log(8) / log(2).
    if (name == "log") return Expr::over(Expr::call("log", std::move(q)), Expr::call("log", std::move(p)));
    if (name == "approx") return measurement(p, q);
    return refuse(kInvalid, "Use log(base, value) or approx(value, absolute precision).");
  }

  // approx(value, precision): both arguments must come to exact rationals.
  static core::Result<Expr> measurement(const Expr& value, const Expr& precision) {
    // Evaluated under a budget of its own and without bindings, so a symbol in either argument
    // cannot come to a rational and the measurement is refused.
    algebra::Budget budget = algebra::Budget::default_();
    const expression::Bindings none;
    Expr v = LUMARO_TRY(expression::evaluate(value, none, budget));
    Expr p = LUMARO_TRY(expression::evaluate(precision, none, budget));
    if (!is_rational(v) || !is_rational(p))
      return refuse("invalid_measurement", "Enter a decimal or rational value and positive absolute precision.");
    Expr measured = Expr::Approximate{std::get<Expr::Rational>(std::move(v)).value,
                                      std::get<Expr::Rational>(std::move(p)).value};
    // Checked as a single node at once, before it becomes part of a larger tree.
    LUMARO_CHECK(expression::validate(measured, 1));
    return measured;
  }

  std::vector<Token> tokens_;
  // Stays within tokens_: take does not move past End, and the tokeniser always places End last.
  std::size_t position_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace notation

namespace normalise {

// Returns the text between the braces and the index just after the closing one, so calls can be
// chained: for "{a}{b}" from 0 it gives "a" and 3. Inner braces are counted and kept in the
// result.
core::Result<std::pair<std::string, std::size_t>> group(std::string_view text, std::size_t start) {
  std::size_t i = start;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\f' ||
                             text[i] == '\r'))
    ++i;
  if (i >= text.size() || text[i] != '{') return notation::refuse(notation::kInvalid, "Use braced LaTeX arguments.");
  const std::size_t open = i;
  std::size_t nesting = 1;
  for (++i; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++nesting;
    } else if (text[i] == '}' && --nesting == 0) {
      return std::pair{std::string(text.substr(open + 1, i - open - 1)), i + 1};
    }
  }
  return notation::refuse(notation::kInvalid, "Close the LaTeX group.");
}

// The order matters. The table runs while braces are still braces, as one entry contains them;
// fractions follow, since group looks for "{"; only then do the remaining braces become
// parentheses.
core::Result<std::string> text(std::string_view input) {
  std::string s(input);
  for (const auto& [find, put] : notation::kRewrites) core::replace_all(s, find, put);
  // Each expansion shortens the text, so this ends.
  for (std::size_t at = s.find("\\frac"); at != std::string::npos; at = s.find("\\frac")) {
    auto [numerator, after] = LUMARO_TRY(group(s, at + 5));
    auto [denominator, end] = LUMARO_TRY(group(s, after));
    // The outer pair keeps the fraction whole under a following power, the inner pairs keep sums
    // together: \\frac{1}{2}^2 becomes ((1)/(2))^2. A fraction inside the numerator or denominator
    // is copied as it is and expanded in a later round.
    s.replace(at, end - at, "((" + numerator + ")/(" + denominator + "))");
  }
  // The search includes the backslash, so "\\sin" does not match inside "\\asin". Commands that
  // are not listed keep their backslash and are refused by the tokeniser.
  for (std::string_view name : notation::kCommandNames) core::replace_all(s, "\\" + std::string(name), name);
  for (char& c : s) {
    // Makes a grouped exponent readable: x^{10} becomes x^(10).
    if (c == '{') c = '(';
    else if (c == '}') c = ')';
  }
  // White space, then "$" delimiters, off both ends.
  const std::u32string chars = scalar::text::decode(s);
  // A view into chars, which therefore has to live until encode has copied the result.
  std::u32string_view view = scalar::text::trim(chars);
  while (!view.empty() && view.front() == U'$') view.remove_prefix(1);
  while (!view.empty() && view.back() == U'$') view.remove_suffix(1);
  return scalar::text::encode(view);
}

}  // namespace normalise

core::Result<Expr> parse(std::string_view input) {
  // Measured in bytes on the raw input, before work is spent on rewriting it.
  if (input.size() > kMaxBytes) return notation::refuse("input_limit", "The expression exceeds 8 KiB.");
  const std::string plain = LUMARO_TRY(normalise::text(input));
  notation::Reader reader(LUMARO_TRY(notation::tokenise(scalar::text::decode(plain))));
  Expr result = LUMARO_TRY(reader.whole());
  // The reader checks only the notation, so this last step judges the finished tree, including
  // names that it passed through as calls.
  LUMARO_CHECK(expression::validate(result, kNodeCap));
  return result;
}

}  // namespace lumaro::functions::parser
