// The formula parser: precedence climbing over the lexer's tokens.
#include "core/logic/syntax/parser.hpp"

#include <algorithm>

#include "core/logic/syntax/validate.hpp"

namespace lumaro::logic::syntax {
namespace {

// Turns formula or term text into trees whose names are already resolved to ids. parse_in() and
// parse_term() check the signature, lex the text, run one Parser over the tokens and refuse any
// token left over. expr() joins operands by binding strength, atom() picks the kind of operand
// from its first token, and the other readers call back into expr() or term() for nested parts.
// They share position, scope and the counters; an error returns at once and leaves these as they
// stand, so a Parser is not to be used after one.
constexpr std::size_t kMaxDepth = 32;

std::unexpected<LogicError> too_many_nodes() {
  return fail("logic_limit", "A formula admits at most 128 syntax nodes.");
}
std::unexpected<LogicError> expected_identifier() { return fail("invalid_formula", "Expected a declared identifier."); }

// Binding strength of a binary connective and the strength its right operand
// is parsed from; 0 for any other token.
std::pair<int, int> strength(Token::Kind kind) {
  // Equal numbers group to the right, a larger second number to the left. In p → q → r the right
  // operand is read from 2 and takes the second → itself, giving p → (q → r). In p ∧ q ∧ r it is
  // read from 5, so the second ∧ (4) stays with the outer loop, giving (p ∧ q) ∧ r.
  switch (kind) {
    case Token::Iff: return {1, 2};
    case Token::Implies: return {2, 2};
    case Token::Or: return {3, 4};
    case Token::And: return {4, 5};
    default: return {0, 0};
  }
}

Formula binary(Token::Kind kind, Formula left, Formula right) {
  switch (kind) {
    case Token::Iff: return Formula::Iff{std::move(left), std::move(right)};
    case Token::Implies: return Formula::Implies{std::move(left), std::move(right)};
    case Token::Or: return Formula::Or{std::move(left), std::move(right)};
    default: return Formula::And{std::move(left), std::move(right)};
  }
}

const Token kLeftParen{Token::LeftParen, {}};
const Token kRightParen{Token::RightParen, {}};
const Token kComma{Token::Comma, {}};
const Token kDot{Token::Dot, {}};
const Token kEqual{Token::Equal, {}};
const Token kNotEqual{Token::NotEqual, {}};

}  // namespace

// The notation and parameters are held by reference and the signature as a view, so the caller's
// objects must outlive the parser.
Parser::Parser(std::vector<Token> tokens_, const notation::Notation& notation_, std::span<const Symbol> signature_,
               const ParameterNames& parameters_, std::string prefix_)
    : tokens(std::move(tokens_)),
      notation(notation_),
      signature(signature_),
      parameters(parameters_),
      prefix(std::move(prefix_)) {}

bool Parser::take(const Token& token) {
  // On a mismatch or at the end position stays put, so callers can try one token after another.
  const Token* t = peek();
  if (t == nullptr || t->kind != token.kind || (token.kind == Token::Ident && t->text != token.text)) return false;
  ++position;
  return true;
}

Status Parser::count_node() {
  // atom() counts itself before it looks at its token, so parentheses cost a node too: for a bare
  // p, (p) is two nodes and p ∧ q three.
  if (++nodes > kMaxNodes) return too_many_nodes();
  return {};
}

Result<Formula> Parser::expr(int minimum) {
  if (++depth > kMaxDepth) return fail("logic_limit", "Formula nesting exceeds 32 levels.");
  Formula left = LUMARO_TRY(atom());
  for (const Token* t = peek(); t != nullptr; t = peek()) {
    const auto [binding, right_from] = strength(t->kind);
    // A connective weaker than minimum belongs to an enclosing call. Other tokens, such as ")" or
    // ",", have strength 0 and end the operand as well; the caller judges whether they may stand
    // there.
    if (binding == 0 || binding < minimum) break;
    const Token::Kind kind = t->kind;
    ++position;
    Formula right = LUMARO_TRY(expr(right_from));
    LUMARO_CHECK(count_node());
    left = binary(kind, std::move(left), std::move(right));
    // The right operand was read from 2 and so stopped before a second ↔. (p ↔ q) ↔ r passes,
    // since its first ↔ is consumed inside atom().
    if (kind == Token::Iff && peek() != nullptr && peek()->kind == Token::Iff)
      return fail("ambiguous_formula", "Parenthesise a chain of biconditionals.");
  }
  --depth;
  return left;
}

bool Parser::names_something(std::string_view word) const {
  if (std::any_of(signature.begin(), signature.end(), [&](const Symbol& s) { return s.name == word; })) return true;
  if (std::any_of(scope.begin(), scope.end(), [&](const auto& pair) { return pair.first == word; })) return true;
  if (parameters.contains(word)) return true;
  // Looks one token ahead, so position must still be on the word itself.
  return position + 1 < tokens.size() && tokens[position + 1].kind == Token::LeftParen;
}

Result<Formula> Parser::atom() {
  LUMARO_CHECK(count_node());
  const Token* t = peek();
  // At the end of the tokens, term() inside equality() reports the missing identifier; an empty
  // text ends up here too.
  if (t == nullptr) return equality();
  switch (t->kind) {
    case Token::Not: {
      ++position;
      // No connective binds at 5, so ¬p ∧ q is (¬p) ∧ q. Going through expr() makes each negation
      // use up a nesting level, which bounds a long run of them.
      Formula body = LUMARO_TRY(expr(5));
      return Formula::Not{std::move(body)};
    }
    case Token::Top: ++position; return Formula::Truth{};
    case Token::Bottom: ++position; return Formula::Falsity{};
    case Token::LeftParen: {
      ++position;
      Formula inner = LUMARO_TRY(expr(1));
      if (!take(kRightParen)) return fail("invalid_formula", "Close the formula's parentheses.");
      return inner;
    }
    case Token::Forall:
    case Token::Exists: return quantifier(t->kind);
    case Token::Ident: {
      const std::string& word = t->text;
      if (const auto truth = notation.truth_of(word); truth && !names_something(word)) {
        ++position;
        return *truth ? Formula(Formula::Truth{}) : Formula(Formula::Falsity{});
      }
      // Only the signature is searched, not scope: where a formula may stand, a predicate's name
      // means the predicate even under a quantifier binding that name.
      const auto predicate = std::find_if(signature.begin(), signature.end(), [&](const Symbol& s) {
        return s.name == word && s.role == Role::Predicate;
      });
      if (predicate != signature.end()) {
        ++position;
        std::vector<Term> arguments = LUMARO_TRY(args(predicate->arity));
        return Formula::Predicate{predicate->id, std::move(arguments)};
      }
      return equality();
    }
    default: return equality();
  }
}

Result<Formula> Parser::quantifier(Token::Kind kind) {
  ++position;
  const Token* name = peek();
  if (name == nullptr || name->kind != Token::Ident) return expected_identifier();
  std::string display = name->text;
  ++position;
  // Numbered before the body is read, so outer quantifiers come first: with prefix "p", ∀x ∃y
  // yields p:b0 and p:b1.
  std::string binder = prefix + ":b" + std::to_string(fresh++);
  scope.emplace_back(display, binder);
  // The result is ignored because the dot is optional: ∀x. P(x) and ∀x P(x) read alike.
  take(kDot);
  Formula body = LUMARO_TRY(expr(1));
  scope.pop_back();
  if (kind == Token::Forall) return Formula::Forall{std::move(binder), std::move(display), std::move(body)};
  return Formula::Exists{std::move(binder), std::move(display), std::move(body)};
}

Result<Formula> Parser::equality() {
  Term left = LUMARO_TRY(term(0));
  bool negated = false;
  if (take(kNotEqual))
    negated = true;
  else if (!take(kEqual))
    return fail("invalid_formula", "Use a declared predicate or an equality between terms.");
  Term right = LUMARO_TRY(term(0));
  Formula equal = Formula::Equal{std::move(left), std::move(right)};
  // There is no node for ≠: a ≠ b becomes ¬(a = b), and this added negation is not counted as a
  // node.
  if (negated) return Formula::Not{std::move(equal)};
  return equal;
}

Result<std::vector<Term>> Parser::args(std::size_t arity) {
  std::vector<Term> terms;
  // A predicate of arity 0 stands bare; in P() the "(" is left unread and the parse fails on it.
  if (arity == 0) return terms;
  if (!take(kLeftParen)) return fail("arity_mismatch", "Supply arguments in parentheses.");
  terms.push_back(LUMARO_TRY(term(0)));
  while (take(kComma)) {
    terms.push_back(LUMARO_TRY(term(0)));
    if (terms.size() >= 3) return fail("arity_mismatch", "This profile admits at most two arguments.");
  }
  if (!take(kRightParen) || terms.size() != arity)
    return fail("arity_mismatch", "Expected " + std::to_string(arity) + " arguments.");
  return terms;
}

Result<Term> Parser::term(std::size_t level) {
  LUMARO_CHECK(count_node());
  if (level > kMaxLevel) return fail("logic_limit", "Term nesting exceeds 32 levels.");
  const Token* t = peek();
  if (t == nullptr || t->kind != Token::Ident) return expected_identifier();
  const std::string& word = t->text;
  ++position;
  // Searched from the back so that the innermost binder wins: in ∀x ∀x P(x) the argument is the
  // second quantifier's variable.
  for (auto pair = scope.rbegin(); pair != scope.rend(); ++pair)
    if (pair->first == word) return Term::variable(pair->second);
  if (const auto parameter = parameters.find(word); parameter != parameters.end())
    return Term::parameter(parameter->second);
  const auto symbol = std::find_if(signature.begin(), signature.end(), [&](const Symbol& s) { return s.name == word; });
  if (symbol == signature.end())
    return fail("symbol_needs_declaration", "Declare the role and arity of " + word + ".");
  switch (symbol->role) {
    case Role::Predicate: return fail("invalid_term", "A predicate is a formula, not an object term.");
    case Role::Constant: return Term::constant(symbol->id);
    // Free and bound variables share one kind of term; only the id, here the symbol's, tells them
    // apart.
    case Role::FreeVariable: return Term::variable(symbol->id);
    case Role::Function: break;
  }
  if (!take(kLeftParen)) return fail("arity_mismatch", "Supply the function arguments.");
  std::vector<Term> arguments;
  arguments.push_back(LUMARO_TRY(term(level + 1)));
  while (arguments.size() < 3 && take(kComma)) arguments.push_back(LUMARO_TRY(term(level + 1)));
  // The loop stops at three arguments, so a fourth leaves a comma where ")" must stand and is
  // refused here.
  if (!take(kRightParen) || arguments.size() != symbol->arity)
    return fail("arity_mismatch", "The function's arity differs from its declaration.");
  return Term::apply(symbol->id, std::move(arguments));
}

Result<Formula> parse_in(std::string_view text, std::span<const Symbol> signature, const ParameterNames& parameters,
                         std::string_view prefix, const notation::Notation& notation) {
  LUMARO_CHECK(validate_signature(signature));
  std::vector<Token> tokens = LUMARO_TRY(lex(text));
  Parser parser(std::move(tokens), notation, signature, parameters, std::string(prefix));
  Formula formula = LUMARO_TRY(parser.expr(1));
  // expr() stops without an error at a token it cannot use: for "p q" it returns p, and only this
  // check refuses the q.
  if (!parser.at_end()) return fail("invalid_formula", "There is notation after the formula; review its grouping.");
  return formula;
}

Result<Formula> parse(std::string_view text, std::span<const Symbol> signature, const ParameterNames& parameters,
                      std::string_view prefix) {
  return parse_in(text, signature, parameters, prefix, notation::Notation::portuguese());
}

Result<Term> parse_term(std::string_view text, std::span<const Symbol> signature, const ParameterNames& parameters) {
  LUMARO_CHECK(validate_signature(signature));
  std::vector<Token> tokens = LUMARO_TRY(lex(text));
  // term() consults neither the notation nor the prefix, and scope stays empty, so names resolve
  // to parameters and symbols alone.
  Parser parser(std::move(tokens), notation::Notation::portuguese(), signature, parameters, "term");
  Term term = LUMARO_TRY(parser.term(0));
  if (!parser.at_end()) return fail("invalid_term", "Expected a single object term.");
  return term;
}

}  // namespace lumaro::logic::syntax
