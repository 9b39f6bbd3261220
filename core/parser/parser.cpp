/*
 * Turns a text into an expanded polynomial by recursive descent, without building a syntax tree.
 * parse limits the length, rewrites LaTeX if there is a backslash, cuts the tokens and lets one
 * Parser read them with a single token of lookahead. The rules go from the loosest binding to the
 * tightest: expression, term, unary, power and primary, which returns to expression inside a
 * bracket. Each hands up a Parsed that is already multiplied out, with the expansion charged to
 * the caller's work counter. The node count is shared by all rules and, being raised before each
 * recursive step, also bounds the nesting.
 */
#include "core/parser/parser.hpp"

#include "core/parser/latex.hpp"
#include "core/support/result.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::parser {

namespace {

namespace text = scalar::text;
using Kind = Token::Kind;

MathError invalid(std::string message) { return MathError{"invalid_expression", std::move(message)}; }

std::unexpected<MathError> fail(std::string message) { return std::unexpected(invalid(std::move(message))); }

constexpr std::string_view kOperand = "Expected a number, x, c or a parenthesised expression.";
constexpr std::string_view kPowers = "Powers must be the integer 0, 1 or 2.";
constexpr std::string_view kDefinition = "A definition must begin with p(x) =.";
constexpr std::string_view kDivisor =
    "Divide only by a nonzero rational literal; variable or computed denominators are outside polynomial-v1.";
constexpr std::string_view kDivisionByZero = "Division by zero is undefined.";

// The ordinary digit of a superscript digit, or 0.
char superscript_digit(char32_t c) {
  switch (c) {
    case U'⁰': return '0';
    case U'¹': return '1';
    case U'²': return '2';
    case U'³': return '3';
    case U'⁴': return '4';
    case U'⁵': return '5';
    case U'⁶': return '6';
    case U'⁷': return '7';
    case U'⁸': return '8';
    case U'⁹': return '9';
    default: return 0;
  }
}

std::optional<Token> single(char32_t c) {
  switch (c) {
    case U'x': return Token{Kind::X};
    case U'c': return Token{Kind::C};
    case U'p': return Token{Kind::P};
    case U'+': return Token{Kind::Plus};
    case U'-':
    case U'–':
    case U'−': return Token{Kind::Minus};
    case U'*':
    case U'·':
    case U'×': return Token{Kind::Star};
    case U'/':
    case U'÷': return Token{Kind::Slash};
    case U'^': return Token{Kind::Caret};
    case U'(':
    case U'[':
    // The character stays in the token so that close can tell a round bracket from a square one or
    // a brace.
    case U'{': return Token{Kind::Open, {}, c};
    case U')':
    case U']':
    case U'}': return Token{Kind::Close, {}, c};
    case U'=': return Token{Kind::Equals};
    default: return std::nullopt;
  }
}

// The rules pass the bracket of an Open token, so the default case stands for a brace.
char32_t closing(char32_t open) {
  switch (open) {
    case U'(': return U')';
    case U'[': return U']';
    default: return U'}';
  }
}

std::string utf8(char32_t c) {
  std::string out;
  text::append(out, c);
  return out;
}

}  // namespace

core::Result<std::vector<Token>> tokens(std::u32string_view chars) {
  std::vector<Token> out;
  // This is an estimate, not a bound: a superscript yields two tokens, so x² has two characters
  // but ends as four tokens with End.
  out.reserve(chars.size() + 1);
  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (text::is_white_space(c)) {
      ++i;
    } else if (text::is_ascii_digit(c) || c == U'.') {
      std::string run;
      std::size_t points = 0;
      for (; i < chars.size() && (text::is_ascii_digit(chars[i]) || chars[i] == U'.'); ++i) {
        if (chars[i] == U'.') ++points;
        run.push_back(static_cast<char>(chars[i]));
      }
      // The second test refuses a run made of points alone. "1." and ".5" pass here, "." and
      // "1.2.3" do not.
      if (points > 1 || points == run.size()) return fail("Use a valid integer or terminating decimal.");
      out.push_back(Token{Kind::Number, std::move(run)});
    } else if (auto token = single(c)) {
      out.push_back(std::move(*token));
      ++i;
    } else if (superscript_digit(c) != 0) {
      // White space leaves no token, so "x ²" counts as a superscript directly after x. End stands
      // in for "nothing before" and is refused like an operator.
      const Kind last = out.empty() ? Kind::End : out.back().kind;
      if (last != Kind::Number && last != Kind::X && last != Kind::C && last != Kind::Close)
        return fail("A superscript exponent must follow an expression.");
      std::string digits;
      // Neighbouring superscripts form one number: x¹² becomes x, ^ and 12, which power refuses,
      // rather than x to the 1 followed by a 2.
      for (; i < chars.size() && superscript_digit(chars[i]) != 0; ++i) digits.push_back(superscript_digit(chars[i]));
      out.push_back(Token{Kind::Caret});
      out.push_back(Token{Kind::Number, std::move(digits)});
    } else {
      return fail("Unsupported symbol ‘" + utf8(c) +
                  "’. Polynomial-v1 uses x, c, rational numbers and polynomial operations.");
    }
  }
  out.push_back(Token{Kind::End});
  return out;
}

// Past the list this keeps answering End, so the rules need no bounds checks even after take has
// moved position_ beyond the last token.
const Token& Parser::peek() const {
  static const Token end{Kind::End};
  return position_ < tokens_.size() ? tokens_[position_] : end;
}

Token Parser::take() {
  Token token = peek();
  ++position_;
  return token;
}

core::Result<void> Parser::count_node() {
  // The test comes before the increment, so the 128th node is accepted and the 129th fails.
  if (nodes_ >= kMaxNodes) return fail("This expression exceeds the 128 syntax-node limit.");
  ++nodes_;
  return {};
}

core::Result<void> Parser::close(const Token& open) {
  const char32_t expected = closing(open.bracket);
  const Token token = take();
  if (token.kind == Kind::Close && token.bracket == expected) return {};
  // take has already moved on, so position_ is the one-based number of the offending token: in
  // "(x]" the message names token 3.
  return fail("Expected matching ‘" + utf8(expected) + "’ at token " + std::to_string(position_) + ".");
}

// The first token is dropped unchecked, so the caller must have seen a P with peek. Any matching
// pair of brackets will do, so p[x] = is accepted too.
core::Result<void> Parser::definition_prefix() {
  take();  // p
  const Token open = take();
  if (open.kind != Kind::Open) return fail(std::string(kDefinition));
  if (take().kind != Kind::X) return fail(std::string(kDefinition));
  LUMARO_CHECK(close(open));
  if (take().kind != Kind::Equals) return fail(std::string(kDefinition));
  return {};
}

// The loop folds from the left: 1-2+x goes from 1 to -1 and then to -1 + x. A subtraction negates
// the right operand and adds it, so it pays for that operand's terms twice.
core::Result<Parsed> Parser::expression() {
  Parsed out = LUMARO_TRY(term());
  while (peek().kind == Kind::Plus || peek().kind == Kind::Minus) {
    const bool minus = take().kind == Kind::Minus;
    Parsed right = LUMARO_TRY(term());
    LUMARO_CHECK(count_node());
    if (minus) right.polynomial = LUMARO_TRY(Polynomial::neg(std::move(right.polynomial), work_));
    LUMARO_CHECK(Polynomial::add_into(out.polynomial, right.polynomial, work_));
    // A sum does not count as a literal even if both sides were numbers, so x/(1+1) is refused as
    // a computed denominator.
    out.literal.reset();
  }
  return out;
}

// Divides the literal and the polynomial side by side, so that a quotient of literals can itself
// be a divisor: x/(1/2) is accepted, and 6/3/2 carries the literal through 6, 2 and 1.
core::Result<void> Parser::divide(Parsed& dividend, const Parsed& divisor) {
  if (!divisor.literal) return fail(std::string(kDivisor));
  const Rational& by = *divisor.literal;
  if (dividend.literal) {
    LUMARO_CHECK(charge(work_, 1));
    dividend.literal = LUMARO_TRY(dividend.literal->div(by));
  }
  LUMARO_CHECK(charge(work_, dividend.polynomial.terms.size()));
  // The loop below has nothing to divide when the dividend is the zero polynomial, so without this
  // test 0x/0 would pass as zero.
  if (by == Rational::zero()) return fail(std::string(kDivisionByZero));
  for (auto& [key, coefficient] : dividend.polynomial.terms) coefficient = LUMARO_TRY(coefficient.div(by));
  return {};
}

// Products and quotients have equal rank and are taken from the left, whether the star is written
// or not: 6/2x is 3x, not 3/x. Reading each factor through unary also admits a sign after the
// operator, as in 2*-x.
core::Result<Parsed> Parser::term() {
  Parsed out = LUMARO_TRY(unary());
  for (;;) {
    const Kind next = peek().kind;
    // A Number does not start an implied factor, so "x2" stops here with the 2 unread and parse
    // refuses it. A sign is left to expression, which makes "2 -x" a difference.
    if (next == Kind::Star || next == Kind::X || next == Kind::C || next == Kind::Open) {
      if (next == Kind::Star) take();
      const Parsed right = LUMARO_TRY(unary());
      LUMARO_CHECK(count_node());
      out.polynomial = LUMARO_TRY(Polynomial::mul(out.polynomial, right.polynomial, work_));
      // Even a product of two numbers loses its literal, so x/(2*3) is refused while x/2/3 is
      // accepted.
      out.literal.reset();
    } else if (next == Kind::Slash) {
      take();
      const Parsed right = LUMARO_TRY(unary());
      LUMARO_CHECK(count_node());
      LUMARO_CHECK(divide(out, right));
    } else {
      return out;
    }
  }
}

// The sign applies to a whole power, so -x^2 is -(x^2). The node is counted before the recursive
// call, which stops a long run of signs at the node limit.
core::Result<Parsed> Parser::unary() {
  const Kind next = peek().kind;
  if (next != Kind::Plus && next != Kind::Minus) return power();
  take();
  LUMARO_CHECK(count_node());
  Parsed out = LUMARO_TRY(unary());
  if (next == Kind::Minus) {
    out.polynomial = LUMARO_TRY(Polynomial::neg(std::move(out.polynomial), work_));
    if (out.literal) {
      LUMARO_CHECK(charge(work_, 1));
      out.literal = out.literal->neg();
    }
  }
  return out;
}

core::Result<Parsed> Parser::primary() {
  // Tokens are never read twice, and the list outlives the parse.
  const Token& token = peek();
  ++position_;
  switch (token.kind) {
    case Kind::Number: {
      LUMARO_CHECK(count_node());
      Parsed number;
      number.literal = LUMARO_TRY(Rational::parse_decimal(token.text));
      // For 0 the polynomial is empty but the literal is still set, which is how divide recognises
      // a zero divisor.
      number.polynomial = Polynomial::constant(*number.literal);
      return number;
    }
    case Kind::X:
      LUMARO_CHECK(count_node());
      return Parsed{Polynomial::monomial(1, 0), std::nullopt};
    case Kind::C:
      LUMARO_CHECK(count_node());
      return Parsed{Polynomial::monomial(0, 1), std::nullopt};
    case Kind::Open: {
      LUMARO_CHECK(count_node());
      // The literal passes through the brackets unchanged. This lets x/(2) work, and also lets a
      // rewritten fraction such as ((1)/(2)) serve as a divisor.
      Parsed inner = LUMARO_TRY(expression());
      LUMARO_CHECK(close(token));
      return inner;
    }
    default:
      return fail(std::string(kOperand));
  }
}

// Reads at most one exponent. In x^2^2 the second caret is left over and refused by whoever reads
// the next token.
core::Result<Parsed> Parser::power() {
  Parsed base = LUMARO_TRY(primary());
  if (peek().kind != Kind::Caret) return base;
  take();
  LUMARO_CHECK(count_node());
  Token exponent = take();
  if (exponent.kind == Kind::Open) {
    const Token open = exponent;
    exponent = take();
    if (exponent.kind != Kind::Number) return fail(std::string(kPowers));
    LUMARO_CHECK(close(open));
  }
  // The text is compared as written, not by value, so 02 and 2.0 are refused although they equal
  // 2.
  if (exponent.kind != Kind::Number || exponent.text.size() != 1) return fail(std::string(kPowers));
  switch (exponent.text[0]) {
    case '0':
      // The base is not looked at, so 0^0 gives 1.
      base.polynomial = Polynomial::constant(Rational::one());
      break;
    case '1':
      break;
    case '2':
      base.polynomial = LUMARO_TRY(Polynomial::mul(base.polynomial, base.polynomial, work_));
      break;
    default:
      return fail(std::string(kPowers));
  }
  // Any exponent ends the literal, even 1, so x/2^1 is refused.
  base.literal.reset();
  return base;
}

core::Result<Polynomial> parse(std::string_view source, std::uint64_t& work) {
  const std::u32string chars = text::decode(source);
  // The count is of decoded characters, not bytes, and is taken before the LaTeX rewriting, whose
  // result may be longer.
  if (chars.size() > kMaxCharacters) return fail("Use an expression of at most 1024 characters.");
  // Without a backslash there is no LaTeX to rewrite, and the text is its own normal form.
  const bool latex = chars.find(U'\\') != std::u32string::npos;
  const std::u32string normalised = latex ? LUMARO_TRY(normalize_latex(chars)) : std::u32string();
  Parser parser(LUMARO_TRY(tokens(latex ? std::u32string_view(normalised) : std::u32string_view(chars))), work);
  if (parser.peek().kind == Kind::P) LUMARO_CHECK(parser.definition_prefix());
  Parsed parsed = LUMARO_TRY(parser.expression());
  // The grammar stops quietly at a token it cannot use, so this test is what refuses "x)" or "x =
  // 2".
  if (parser.peek().kind != Kind::End)
    return fail("Unexpected notation after the expression. Use x, c and the polynomial operations.");
  // Cancelled terms are not stored and so do not count. The walk is in key order, which decides
  // the message: for x^2*x + c^2 the key (0, 2) comes before (3, 0), so the degree in c is
  // reported.
  for (const auto& [key, coefficient] : parsed.polynomial.terms) {
    if (key.x > 2) return fail("The expanded expression has degree greater than 2 in x.");
    if (key.c > 1) return fail("The expanded expression has degree greater than 1 in c.");
  }
  return std::move(parsed.polynomial);
}

}  // namespace lumaro::parser
