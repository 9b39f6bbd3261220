/*
 * Reads tokens by recursive descent: sum calls product, product calls unary, unary calls atom, and
 * operand goes back to sum for whatever stands inside brackets, bars or argument lists. All of
 * them move one shared position_, so each must leave it just past what it consumed. Nodes pass
 * through node() to be counted, recursion is held by depth_ and frames_, and divisions and
 * negative powers append to conditions_ on the way. A refusal returns at once and skips the
 * matching close_level, so depth_ stays raised and a parser that has refused cannot be resumed.
 */
#include "core/scalar/parser.hpp"

#include "core/support/result.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/item.hpp"
#include "core/scalar/polynomial.hpp"
#include "core/scalar/series.hpp"
#include "core/scalar/text.hpp"
#include "core/scalar/values.hpp"

namespace lumaro::scalar {
namespace {

using K = Token::Kind;

// Operands that may nest in one successful reading: each open one either
// holds a nesting level or makes at least one counted node when it completes.
constexpr std::size_t kMaxFrames = Parser::kMaxNodes + Parser::kMaxDepth;

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(err(code, message));
}
// The limits in these messages are plain text, here and in open_level, so a change to kMaxNodes,
// kMaxDepth or kMaxExponent has to be repeated in them.
std::unexpected<MathError> too_many_nodes() { return refuse("syntax_limit", "This item exceeds 128 syntax nodes."); }
std::unexpected<MathError> unclosed() { return refuse("interpretation_needed", "Close each group in this expression."); }
std::unexpected<MathError> exponent_limit() { return refuse("syntax_limit", "Integer exponents are bounded at 1,024."); }

// Number is absent, so in "x 2" the product ends after x and the number is left for the caller.
// Bar is absent because its meaning depends on bars_, which product() tests itself.
bool starts_juxtaposed_factor(K k) {
  switch (k) {
    case K::Letter: case K::Open: case K::Fraction: case K::Sqrt: case K::Trig: case K::Derivative:
    case K::Differential: case K::Constant: case K::Function: case K::Root: case K::Count:
      return true;
    default:
      return false;
  }
}

bool is_zero(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.sign() == 0;
}

// The magnitude of an exponent's digits, or none above 1,024.
std::optional<std::int32_t> bounded_exponent(std::string_view digits) {
  std::int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // Testing after each digit also rules out overflow: value is at most 1,024 before a step, so
    // it never passes 10,249 however long the digit string is. The caller must have excluded a
    // decimal point, since each character is taken as a digit.
    if (value > Parser::kMaxExponent) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

Parser::Parser(std::vector<Token> tokens, std::string_view prefix, std::size_t position)
    : tokens_(std::move(tokens)), prefix_(prefix), position_(position) {
  for (const Token& t : tokens_) ellipsis_ = ellipsis_ || t.is(K::Ellipsis);
}

// Gives null past the end, and at() then gives false, so lookahead may reach beyond the last token
// without a bounds check.
const Token* Parser::peek(std::size_t ahead) const {
  const std::size_t i = position_ + ahead;
  return i < tokens_.size() ? &tokens_[i] : nullptr;
}

bool Parser::at(K kind, std::size_t ahead) const {
  const Token* t = peek(ahead);
  return t != nullptr && t->kind == kind;
}

core::Result<void> Parser::count_node() {
  // Counts before comparing: the 128th node is accepted and the 129th refused.
  if (++nodes_ > kMaxNodes) return too_many_nodes();
  return {};
}

core::Result<Expr> Parser::node(Expr e) {
  LUMARO_CHECK(count_node());
  return e;
}

core::Result<void> Parser::open_level() {
  if (++depth_ > kMaxDepth) return refuse("syntax_limit", "Nesting exceeds 32 levels.");
  return {};
}

core::Result<void> Parser::close() {
  if (!at(K::Close)) return unclosed();
  advance();
  return {};
}

// A divisor without symbols is reduced to a polynomial, where an empty result means zero: 1/(2-2)
// is refused here. The codes real_value and root_unavailable do not stop the division; any other
// failure of the reduction becomes the refusal. The check uses a budget of its own, not the one
// given to watch(). A divisor with symbols is rendered before it is moved into the node, and
// repeats are kept, so 1/x + 1/x leaves "x \ne 0" twice.
core::Result<Expr> Parser::divide(Expr numerator, Expr denominator) {
  std::set<std::string> ids;
  denominator.symbols(ids);
  if (ids.empty()) {
    Budget budget;
    const auto reduced = polynomial(denominator, "", {}, budget);
    if (reduced) {
      if (reduced->empty()) return refuse("undefined_expression", "Division by zero is undefined.");
    } else if (reduced.error().code != "real_value" && reduced.error().code != "root_unavailable") {
      return std::unexpected(reduced.error());
    }
  } else {
    std::string condition = denominator.render(0);
    condition += " \\ne 0";
    conditions_.push_back(std::move(condition));
  }
  return node(Expr::Divide{std::move(numerator), std::move(denominator)});
}

core::Result<Expr> Parser::sum() {
  Expr first = LUMARO_TRY(product());
  std::vector<WrittenTerm> terms;
  bool ellipsis = false;
  while (at(K::Plus) || at(K::Minus)) {
    const bool negated = at(K::Minus);
    advance();
    if (at(K::Ellipsis)) {
      advance();
      // A term without an expression marks the place of the ellipsis for series().
      terms.emplace_back(negated, std::nullopt);
      ellipsis = true;
    } else {
      terms.emplace_back(negated, LUMARO_TRY(product()));
    }
  }
  if (ellipsis) {
    // The first term goes in as not negated, because a leading minus was already taken by unary()
    // and sits inside the expression.
    terms.insert(terms.begin(), WrittenTerm(false, std::move(first)));
    std::vector<Term> expanded = LUMARO_TRY(series(std::move(terms), budget_));
    // The flat node and the Negate nodes made here bypass node(), so expanded terms do not use up
    // the 128; the written ones were counted when they were read.
    Expr::Add add;
    add.terms.reserve(expanded.size());
    for (auto& [negated, term] : expanded)
      add.terms.push_back(negated ? Expr(Expr::Negate{std::move(term)}) : std::move(term));
    return Expr(std::move(add));
  }
  Expr acc = std::move(first);
  for (auto& [negated, term] : terms) {
    // Dereferencing is sound because a term without an expression sets `ellipsis`, which has
    // returned above. For a - b + c this loop builds Add(Add(a, Negate(b)), c): three symbols, one
    // Negate and two Adds, six nodes in all.
    Expr t = std::move(*term);
    if (negated) t = LUMARO_TRY(node(Expr::Negate{std::move(t)}));
    acc = LUMARO_TRY(node(Expr::Add{{std::move(acc), std::move(t)}}));
  }
  return acc;
}

core::Result<Expr> Parser::product() {
  Expr acc = LUMARO_TRY(unary());
  // The factors are kept apart only in case an ellipsis turns up (never when
  // the line holds none); a division anywhere in the product rules it out.
  std::vector<WrittenTerm> factors;
  bool valid = ellipsis_;
  if (valid) factors.emplace_back(false, acc);
  bool ellipsis = false;
  while (const Token* t = peek()) {
    bool multiply = true;
    Expr factor;
    // Inside an open absolute value a bar ends it and must not start a factor. Thus "2|x|"
    // multiplies, while in "|x|" the second bar stops the product and returns control to the Bar
    // case of operand().
    if (starts_juxtaposed_factor(t->kind) || (t->kind == K::Bar && bars_ == 0)) {
      // The test looks at the whole product so far. "xy" is refused because acc is still a bare
      // symbol; in "2xy" acc is already a Multiply when y arrives, so y is accepted.
      if (t->kind == K::Letter && std::holds_alternative<Expr::Symbol>(acc))
        return refuse("ambiguous_symbols", "Separate multiplied symbols with * to confirm their meaning.");
      factor = LUMARO_TRY(unary());
    } else if (t->kind == K::Times) {
      advance();
      if (at(K::Ellipsis)) {
        advance();
        if (valid) factors.emplace_back(false, std::nullopt);
        ellipsis = true;
        continue;
      }
      factor = LUMARO_TRY(unary());
    } else if (t->kind == K::Slash) {
      advance();
      factor = LUMARO_TRY(unary());
      multiply = false;
    } else if (t->kind == K::Divide) {
      advance();
      factor = LUMARO_TRY(unary());
      // Slashes after a Divide are gathered into the divisor first, so a fraction written with /
      // binds tighter than ÷: 6÷1/2 is 6÷(1/2) = 12. Without a ÷ they group from the left, and
      // 6/1/2 is (6/1)/2 = 3.
      while (at(K::Slash)) {
        advance();
        Expr next = LUMARO_TRY(unary());
        factor = LUMARO_TRY(divide(std::move(factor), std::move(next)));
      }
      multiply = false;
    } else {
      break;
    }
    if (multiply) {
      // The copy has to be taken before the next line moves `factor` into the node.
      if (valid) factors.emplace_back(false, factor);
      acc = LUMARO_TRY(node(Expr::Multiply{{std::move(acc), std::move(factor)}}));
    } else {
      // `valid` is never set back, so an ellipsis anywhere in a product with a division is refused
      // below, whichever comes first.
      valid = false;
      factors.clear();
      acc = LUMARO_TRY(divide(std::move(acc), std::move(factor)));
    }
  }
  if (!ellipsis) return acc;
  if (!valid || factors.empty())
    return refuse("ellipsis_step", "An ellipsis is read among factors that multiply, with no division between them.");
  std::vector<Term> expanded = LUMARO_TRY(series(std::move(factors), budget_));
  Expr::Multiply m;
  m.factors.reserve(expanded.size());
  for (auto& [flag, f] : expanded) m.factors.push_back(std::move(f));
  return Expr(std::move(m));
}

core::Result<Expr> Parser::unary() {
  if (at(K::Plus) || at(K::Minus)) {
    const bool minus = at(K::Minus);
    advance();
    // Each sign recurses, so each takes a nesting level and a long run of signs meets the depth
    // limit. The operand is read with its powers before the sign applies: -2^2 is -(2^2) = -4. A
    // plus leaves no node.
    LUMARO_CHECK(open_level());
    Expr operand = LUMARO_TRY(unary());
    close_level();
    if (!minus) return operand;
    return node(Expr::Negate{std::move(operand)});
  }
  Expr v = LUMARO_TRY(atom());
  if (const Token* t = peek(); t != nullptr && t->kind == K::Prime) {
    const std::uint8_t order = t->count;
    advance();
    if (order < 1 || order > 3) return refuse("derivative_unavailable", "Lumaro takes derivatives up to the third.");
    std::optional<Box<Expr>> point;
    // In f'(x) the letter is followed by a prime, so it was read as a symbol and the bracket here
    // is the point of evaluation. After anything else, as in (x^2)'(3), the bracket is left for
    // product() to take as a factor.
    if (std::holds_alternative<Expr::Symbol>(v) && at(K::Open)) point = Box<Expr>(LUMARO_TRY(atom()));
    v = LUMARO_TRY(node(Expr::Derivative{std::move(v), "", order, std::move(point)}));
  }
  for (;;) {
    if (at(K::Factorial)) {
      advance();
      v = LUMARO_TRY(node(Expr::Factorial{std::move(v)}));
      continue;
    }
    if (!at(K::Caret)) break;
    // Looks ahead without consuming, to tell an integer exponent from a general one. In 2^{-3} the
    // bracket is at offset 1, the minus at 2, the number at 3 and the closing bracket at 4, so the
    // loop ends and the block below reads it. 2^{3+1} has a plus where the closing bracket should
    // be, and becomes a Power with an expression as exponent.
    std::size_t j = 1;
    const bool open = at(K::Open, j);
    if (open) ++j;
    if (at(K::Minus, j)) ++j;
    const Token* number = peek(j);
    const bool integer = number != nullptr && number->kind == K::Number &&
                         number->text.find('.') == std::string::npos && (!open || at(K::Close, j + 1));
    if (integer) break;
    advance();
    Expr exponent = LUMARO_TRY(atom());
    return node(Expr::Power{std::move(v), std::move(exponent)});
  }
  if (at(K::Caret)) {
    advance();
    const bool open = at(K::Open);
    if (open) advance();
    const bool minus = at(K::Minus);
    if (minus) advance();
    // peek() cannot be null here: the loop above leaves a caret unread only after finding a number
    // in this place.
    const auto magnitude = bounded_exponent(peek()->text);
    if (!magnitude) return exponent_limit();
    advance();
    if (open) LUMARO_CHECK(close());
    const std::int32_t exponent = minus ? -*magnitude : *magnitude;
    // A literal 0 to the power 0 or to a negative power is refused, while 0^2 passes.
    if (is_zero(v) && exponent <= 0)
      return refuse("undefined_expression", "Zero to this power has no admitted meaning.");
    if (exponent < 0) {
      std::string condition = v.render(0);
      condition += " \\ne 0";
      conditions_.push_back(std::move(condition));
    }
    v = LUMARO_TRY(node(Expr::IntegerPower{std::move(v), exponent}));
  }
  while (at(K::Percent)) {
    advance();
    Expr hundred = LUMARO_TRY(node(Expr::Rational{Rational::make("100", "1").value()}));
    // Each % costs two counted nodes, the 100 and the division, and it applies after any integer
    // power: x^2% is (x^2)/100.
    v = LUMARO_TRY(divide(std::move(v), std::move(hundred)));
  }
  return v;
}

core::Result<Expr> Parser::atom() {
  if (position_ >= tokens_.size())
    return refuse("interpretation_needed", "Complete this mathematical statement.");
  // Some operands nest without taking a level or completing a node, for example a Fraction token
  // directly followed by another, and frames_ is what stops those. The result is held in a
  // variable so that frames_ is lowered on refusal too.
  if (frames_ >= kMaxFrames) return too_many_nodes();
  ++frames_;
  // The reference is used throughout operand() while position_ moves on, so tokens_ must not be
  // changed during a reading.
  const Token& t = tokens_[position_];
  advance();
  auto result = operand(t);
  --frames_;
  return result;
}

// The result is a bare number: whether a degree mark was present is not recorded in it. minutes()
// is entered with the position just past that mark.
core::Result<Rational> Parser::number_at_degrees(const Token& t) {
  Rational value = LUMARO_TRY(Rational::parse_decimal(t.text));
  if (at(K::Degree)) {
    advance();
    value = LUMARO_TRY(minutes(std::move(value)));
  }
  return value;
}

core::Result<Expr> Parser::operand(const Token& t) {
  switch (t.kind) {
    case K::Number: {
      Rational value = LUMARO_TRY(number_at_degrees(t));
      // A whole number written before \frac{a}{b} is a mixed number.
      if (position_ + 7 <= tokens_.size() && at(K::Fraction) && at(K::Open, 1) && at(K::Number, 2) &&
          at(K::Close, 3) && at(K::Open, 4) && at(K::Number, 5) && at(K::Close, 6)) {
        // 2\frac{1}{3} becomes the single number 2 + 1/3 = 7/3; left to product(), the fraction
        // would multiply and give 2/3. If any of the three numbers has a decimal point, that
        // multiplication is what happens.
        const std::string& a = peek(2)->text;
        const std::string& b = peek(5)->text;
        if (t.text.find('.') == std::string::npos && a.find('.') == std::string::npos &&
            b.find('.') == std::string::npos) {
          position_ += 7;
          const Rational fraction = LUMARO_TRY(Rational::make(a, b));
          value = LUMARO_TRY(value.add(fraction));
        }
      }
      return node(Expr::Rational{std::move(value)});
    }
    case K::Letter: {
      // Any letter directly before an opening bracket makes a Call, so x(y+1) is not read as a
      // product here, whereas x*(y+1) is.
      if (at(K::Open)) {
        advance();
        LUMARO_CHECK(open_level());
        Expr argument = LUMARO_TRY(sum());
        LUMARO_CHECK(close());
        close_level();
        return node(Expr::Call{sym(prefix_, t.letter), std::move(argument)});
      }
      return node(Expr::Symbol{sym(prefix_, t.letter)});
    }
    case K::Open: {
      LUMARO_CHECK(open_level());
      Expr inner = LUMARO_TRY(sum());
      LUMARO_CHECK(close());
      close_level();
      return inner;
    }
    case K::Fraction: {
      Expr numerator = LUMARO_TRY(atom());
      Expr denominator = LUMARO_TRY(atom());
      return divide(std::move(numerator), std::move(denominator));
    }
    case K::Sqrt: {
      LUMARO_CHECK(open_level());
      // The radicand is one operand without its postfix marks, so in √x^2 the power applies to the
      // root, as (√x)^2. The level is needed because √√√x recurses with no brackets.
      Expr radicand = LUMARO_TRY(atom());
      close_level();
      return node(Expr::Root{std::move(radicand)});
    }
    case K::Root: {
      Expr radicand = LUMARO_TRY(argument());
      return node(Expr::NthRoot{t.index, std::move(radicand)});
    }
    case K::Common: {
      if (!at(K::Open)) return std::unexpected(whole_numbers_only());
      advance();
      LUMARO_CHECK(open_level());
      std::vector<Expr> of;
      of.push_back(LUMARO_TRY(sum()));
      while (at(K::Separator)) {
        advance();
        of.push_back(LUMARO_TRY(sum()));
      }
      LUMARO_CHECK(close());
      close_level();
      // The length is checked after the list is closed: one argument alone is refused, two or more
      // are accepted.
      if (of.size() < 2) return std::unexpected(whole_numbers_only());
      return node(Expr::Common{t.greatest, std::move(of)});
    }
    case K::Bar: {
      LUMARO_CHECK(open_level());
      // Raised before the inner sum so that product() sees the closing bar as an end, and lowered
      // after it so that in |x||y| the third bar can start a new factor.
      ++bars_;
      Expr value = LUMARO_TRY(sum());
      if (!at(K::Bar)) return refuse("interpretation_needed", "Close each absolute value with its bar.");
      advance();
      close_level();
      --bars_;
      return node(Expr::Absolute{std::move(value)});
    }
    case K::Constant:
      return node(Expr::Constant{std::string(t.name)});
    case K::Count: {
      const auto badly_written = [] { return refuse("interpretation_needed", "Write ⁿCₖ as {}^{n}C_{k}."); };
      if (!at(K::Open)) return badly_written();
      advance();
      // Reads the form comb(n,k) that normalisation writes. No nesting level is opened for the two
      // arguments, so counts nested in counts are held back by frames_.
      Expr n = LUMARO_TRY(sum());
      if (!at(K::Separator)) return badly_written();
      advance();
      Expr k = LUMARO_TRY(sum());
      LUMARO_CHECK(close());
      return node(Expr::Count{std::string(t.name), std::move(n), std::move(k)});
    }
    case K::Derivative: {
      if (t.count < 1 || t.count > 3)
        return refuse("derivative_unavailable", "Lumaro takes derivatives up to the third.");
      LUMARO_CHECK(open_level());
      // A bracket after the operator is the complete operand: in d/dx (x+1)^2 the square applies
      // to the derivative. Without a bracket unary() takes the powers along, so d/dx x^2
      // differentiates x^2.
      Expr of = at(K::Open) ? LUMARO_TRY(atom()) : LUMARO_TRY(unary());
      close_level();
      return node(Expr::Derivative{std::move(of), sym(prefix_, t.letter), t.count, std::nullopt});
    }
    case K::Differential: {
      if (t.letter != 0) {
        std::string id(prefix_);
        id += ":d";
        text::append(id, t.letter);
        return node(Expr::Symbol{std::move(id)});
      }
      if (!at(K::Open)) return refuse("interpretation_needed", "Write a differential as d(…).");
      Expr group = LUMARO_TRY(atom());
      // Order 0 is what sets a differential apart from the derivatives, whose order is checked to
      // be from 1 to 3.
      return node(Expr::Derivative{std::move(group), "", 0, std::nullopt});
    }
    case K::Trig:
    case K::Function: {
      // In sen^2 x the exponent stands before the argument, so it is read first, kept aside and
      // applied to the finished function by raised_to().
      std::optional<Expr> power;
      if (at(K::Caret)) {
        advance();
        power = LUMARO_TRY(atom());
      }
      Expr base = t.kind == K::Trig ? LUMARO_TRY(trig(t.name)) : LUMARO_TRY(real_function(t.name));
      return raised_to(std::move(base), std::move(power));
    }
    default:
      return refuse("interpretation_needed", "Review the operators and operands in this statement.");
  }
}

}  // namespace lumaro::scalar
