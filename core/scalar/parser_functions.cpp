// The parser's reading of what follows a trigonometric or named function, of
// degrees with minutes and seconds, and of function arguments.
//
// A trigonometric name has two readings. In degrees the angle is a number with
// its degree mark (and minutes and seconds), α or β, or a signed combination
// of such angles in brackets, and the node is a Trig. In radians the argument
// is a real number (it holds π or e, starts with \frac, or is an ordinary
// letter) and the node is a Real, like ln or exp. The choice looks ahead
// without consuming anything.
#include "core/support/result.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/item.hpp"
#include "core/scalar/parser.hpp"

namespace lumaro::scalar {
namespace {

using K = Token::Kind;

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(err(code, message));
}

bool is_angle_letter(const Token& t) { return t.kind == K::Letter && (t.letter == U'α' || t.letter == U'β'); }

}  // namespace

bool Parser::radians() const {
  std::size_t level = 0;
  bool constant = false;
  for (std::size_t i = position_; i < tokens_.size(); ++i) {
    const K k = tokens_[i].kind;
    if (k == K::Plus || k == K::Minus || k == K::Relation) {
      if (level == 0) break;
    } else if (k == K::Open) {
      ++level;
    } else if (k == K::Close) {
      if (level <= 1) break;
      --level;
    } else if (k == K::Degree) {
      return false;
    } else if (k == K::Constant) {
      constant = true;
    }
  }
  if (position_ >= tokens_.size()) return false;
  return constant || tokens_[position_].kind == K::Fraction;
}

bool Parser::radian_reading() const {
  if (radians()) return true;
  std::size_t i = position_;
  if (at(K::Open)) ++i;
  if (i < tokens_.size() && tokens_[i].kind == K::Number) {
    if (!(i + 1 < tokens_.size() && tokens_[i + 1].kind == K::Degree)) ++i;
  }
  return i < tokens_.size() && tokens_[i].kind == K::Letter && !is_angle_letter(tokens_[i]);
}

core::Result<Rational> Parser::minutes(Rational degrees) {
  static constexpr std::pair<K, std::string_view> kParts[] = {{K::Minutes, "60"}, {K::Seconds, "3600"}};
  for (const auto& [mark, divisor] : kParts) {
    if (!(at(K::Number) && at(mark, 1))) continue;
    const Rational value = LUMARO_TRY(Rational::parse_decimal(peek()->text));
    position_ += 2;
    const Rational part = LUMARO_TRY(value.div(LUMARO_TRY(Rational::make(divisor, "1"))));
    degrees = LUMARO_TRY(degrees.add(part));
  }
  return degrees;
}

core::Result<Expr> Parser::argument() {
  LUMARO_CHECK(open_level());
  Expr arg = LUMARO_TRY(atom());
  while (at(K::Letter) || at(K::Constant)) {
    Expr next = LUMARO_TRY(atom());
    arg = LUMARO_TRY(node(Expr::Multiply{{std::move(arg), std::move(next)}}));
  }
  close_level();
  return arg;
}

core::Result<Expr> Parser::one_angle() {
  const Token* t = peek();
  if (t != nullptr && t->kind == K::Number) {
    const std::string& digits = t->text;
    advance();
    if (!at(K::Degree)) return refuse("interpretation_needed", "Write the angle's degrees: sen 30°.");
    advance();
    Rational degrees = LUMARO_TRY(Rational::parse_decimal(digits));
    degrees = LUMARO_TRY(minutes(std::move(degrees)));
    return node(Expr::Rational{std::move(degrees)});
  }
  if (t != nullptr && is_angle_letter(*t)) {
    advance();
    return node(Expr::Symbol{sym(prefix_, t->letter)});
  }
  return refuse("interpretation_needed",
                "A function of an angle takes a number of degrees or an angle's letter, α or β: sen 30°, sen α.");
}

core::Result<Expr> Parser::trig(std::string_view name) {
  if (radian_reading()) {
    Expr arg = LUMARO_TRY(argument());
    return node(Expr::Real{std::string(name), std::move(arg)});
  }
  Expr angle;
  if (at(K::Open)) {
    std::size_t level = 0;
    bool sign = false;
    bool degree = false;
    for (std::size_t i = position_; i < tokens_.size(); ++i) {
      const K k = tokens_[i].kind;
      if (k == K::Open) {
        ++level;
      } else if (k == K::Close) {
        if (--level == 0) break;
      } else if (k == K::Degree) {
        degree = true;
      } else if ((k == K::Plus || k == K::Minus) && level == 1) {
        sign = true;
      }
    }
    advance();
    if (sign && degree) {
      // The brackets are the function's own: they open no nesting level.
      // The operand frames that reach here are still counted by atom.
      angle = LUMARO_TRY(sum());
      if (!at(K::Close)) return refuse("interpretation_needed", "Close each group in this expression.");
      advance();
    } else {
      angle = LUMARO_TRY(one_angle());
      LUMARO_CHECK(close());
    }
  } else {
    angle = LUMARO_TRY(one_angle());
  }
  return node(Expr::Trig{std::string(name), std::move(angle)});
}

core::Result<Expr> Parser::real_function(std::string_view name) {
  std::string_view base_name;
  if (name == "sec") base_name = "cos";
  else if (name == "cosec") base_name = "sen";
  else if (name == "cotg") base_name = "tg";
  if (!base_name.empty() && !radian_reading()) {
    Expr t = LUMARO_TRY(trig(base_name));
    Expr one = LUMARO_TRY(node(Expr::Rational{Rational::one()}));
    return divide(std::move(one), std::move(t));
  }
  if (name == "logb") {
    Expr base = LUMARO_TRY(atom());
    Expr arg = LUMARO_TRY(argument());
    Expr ln_arg = LUMARO_TRY(node(Expr::Real{"ln", std::move(arg)}));
    Expr ln_base = LUMARO_TRY(node(Expr::Real{"ln", std::move(base)}));
    return divide(std::move(ln_arg), std::move(ln_base));
  }
  Expr arg = LUMARO_TRY(argument());
  return node(Expr::Real{std::string(name), std::move(arg)});
}

core::Result<Expr> Parser::raised_to(Expr base, std::optional<Expr> power) {
  if (!power) return base;
  if (const auto* r = std::get_if<Expr::Rational>(&*power); r != nullptr && r->value.is_integer()) {
    const mpz_class& n = r->value.gmp_numerator();
    if (!n.fits_sint_p() || abs(n) > kMaxExponent)
      return refuse("syntax_limit", "Integer exponents are bounded at 1,024.");
    return node(Expr::IntegerPower{std::move(base), static_cast<std::int32_t>(n.get_si())});
  }
  return node(Expr::Power{std::move(base), std::move(*power)});
}

}  // namespace lumaro::scalar
